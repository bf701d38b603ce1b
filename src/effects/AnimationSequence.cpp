/*
 * Update is the only method here that moves the frame index; a transition merely picks the
 * direction and interval and then calls it. A sequence that is switched off ignores Update
 * altogether.
 */
#include "effects/AnimationSequence.h"

#include "platform/time/Clock.h"

namespace kestrel {

void AnimationSequence::Update(double _dt) {
    if (!m_isAnimating) return;
    // Copied before the interval test, so the two indices differ only after a call that changed
    // the frame.
    m_prevAnimationIndex = m_currAnimationIndex;
    m_timeElapsed += _dt;
    if (m_timeElapsed < m_animationInterval) return;
    // The surplus is dropped: a long frame steps one frame, never several.
    m_timeElapsed = 0.0;
    const int last = m_numAnimationFrames - 1;
    if (m_isAnimatingForward) {
        if (m_currAnimationIndex != last) {
            ++m_currAnimationIndex;
            return;
        }
        if (m_isLooping) m_currAnimationIndex = 0;
        // The last frame also lasts a full interval before the run wraps or stops.
        m_isAnimating = m_isLooping;
    } else {
        if (m_currAnimationIndex != 0) {
            --m_currAnimationIndex;
            return;
        }
        if (m_isLooping) m_currAnimationIndex = last;
        m_isAnimating = m_isLooping;
    }
}

void AnimationTransition::TransitionForward(SceneObject* /*_obj*/, double _t, double _transitionTime) {
    AnimationSequence& seq = g_commonWallAniSeq;
    // Truncates: with 10 frames, progress 0.5 gives 4.5 and so frame 4, and frame 9 needs progress
    // 1.
    const int target = static_cast<int>(static_cast<double>(seq.m_numAnimationFrames - 1) * _t);
    if (target == seq.GetCurrAnimationIndex()) return;
    seq.SetAnimatingForward(seq.GetCurrAnimationIndex() <= target);
    seq.SetAnimationInterval(_transitionTime / seq.GetNumAnimationFrames());
    seq.Update(m_clock ? m_clock->deltaTime() : 0.0);
}

} // namespace kestrel
