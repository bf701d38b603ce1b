// A frame counter for flip-book effects: steps a frame index through a fixed number of frames at a fixed
// interval, forward or backward, once or looping. A plain object owned by the behaviour that uses it.
#pragma once

namespace kestrel {

class AnimationSequence {
  public:
    /// Advances by `_dt` seconds: at most one frame per call, however large `_dt` is.
    void Update(double _dt);

    void SetAnimationInterval(double _animationInterval) { m_animationInterval = _animationInterval; }
    void SetNumAnimationFrames(int _numAnimationFrames) { m_numAnimationFrames = _numAnimationFrames; }
    void SetAnimating(bool _want) { m_isAnimating = _want; }
    void SetAnimatingForward(bool _want) { m_isAnimatingForward = _want; }
    void SetLooping(bool _want) { m_isLooping = _want; }
    void SetCurrAnimationIndex(int _currIndex) { m_currAnimationIndex = _currIndex; }

    double GetAnimationInterval() const { return m_animationInterval; }
    double GetTimeElapsed() const { return m_timeElapsed; }
    int GetNumAnimationFrames() const { return m_numAnimationFrames; }
    int GetCurrAnimationIndex() const { return m_currAnimationIndex; }
    int GetPrevAnimationIndex() const { return m_prevAnimationIndex; }
    bool IsAnimating() const { return m_isAnimating; }
    bool IsAnimatingForward() const { return m_isAnimatingForward; }
    bool IsLooping() const { return m_isLooping; }

    /// Seconds per frame. The decimal literal on purpose: it is not exactly 1/60.
    double m_animationInterval = 0.016666667;
    /// Seconds since the last frame change.
    double m_timeElapsed = 0.0;
    int m_numAnimationFrames = 1;
    int m_prevAnimationIndex = 0;
    /// 0 to m_numAnimationFrames - 1.
    int m_currAnimationIndex = 0;
    bool m_isAnimating = false;
    bool m_isAnimatingForward = true;
    bool m_isLooping = false;
};

/// Progress states of a transition.
enum TRANSITION_FLAGS { NONE = 0, T_FORWARD = 1, T_BACKWARD = 2 };

class SceneObject;
class Clock;

/// Maps a 0-to-1 progress value onto a frame sequence (a wall that opens as the progress grows).
class AnimationTransition {
  public:
    /// `clock` gives the frame's elapsed time to the updates; without one they advance by 0.
    explicit AnimationTransition(const Clock* clock = nullptr) : m_clock(clock) {}

    /// Aims the sequence at the frame for progress `_t` (0 to 1) so that the whole run takes
    /// `_transitionTime` seconds, then updates it by the frame's elapsed time. It does not switch the
    /// sequence on. `_obj` is not used.
    void TransitionForward(SceneObject* _obj, double _t, double _transitionTime);

    AnimationSequence g_commonWallAniSeq;
    double m_myCurrentTime = 0.0;
    TRANSITION_FLAGS m_myTransitionFlag = NONE;

  private:
    const Clock* m_clock;
};

} // namespace kestrel
