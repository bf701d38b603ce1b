// Game time: real frame durations clamped, scaled by the global time scale, and cut into fixed physics
// steps. A time scale of 0 freezes game time, and with it physics, scheduled calls, sequences and tweens.
#pragma once

namespace kestrel {

class Clock {
  public:
    /// Seconds of game time since start (scaled).
    float time() const { return static_cast<float>(inPhysicsStep_ ? fixedTime_ : time_); }
    double timePrecise() const { return time_; }
    /// Game seconds of this frame (scaled); inside a physics step, the fixed step.
    float deltaTime() const { return inPhysicsStep_ ? fixedDt_ : dt_; }
    /// Real seconds of this frame after the clamp, not scaled.
    float unscaledDeltaTime() const { return unscaledDt_; }
    float fixedDeltaTime() const { return fixedDt_; }
    void setFixedDeltaTime(float seconds);
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale);
    /// How many times the time scale has been set (a value equal to the old one counts too), so that
    /// whoever paused the game can tell whether anyone else has set it since.
    unsigned long timeScaleChanges() const { return timeScaleChanges_; }
    /// Longest real frame taken into account, so one slow frame cannot blow up the physics (seconds).
    float maximumDeltaTime() const { return maxDt_; }
    void setMaximumDeltaTime(float seconds);
    /// Real seconds since start (unscaled, unclamped sum of frame durations given to the clock).
    double realtimeSinceStartup() const { return realtime_; }
    long frameCount() const { return frameCount_; }
    bool inPhysicsStep() const { return inPhysicsStep_; }

    /// Starts a frame of `realDt` seconds; returns how many physics steps are due in it.
    int beginFrame(float realDt);
    void beginPhysicsStep();
    void endPhysicsStep();

  private:
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double accumulator_ = 0.0;
    double realtime_ = 0.0;
    float dt_ = 0.0f;
    float unscaledDt_ = 0.0f;
    float fixedDt_ = 0.02f;
    float timeScale_ = 1.0f;
    unsigned long timeScaleChanges_ = 0;
    float maxDt_ = 1.0f / 3.0f;
    long frameCount_ = 0;
    bool inPhysicsStep_ = false;
};

} // namespace kestrel
