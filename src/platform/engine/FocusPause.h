// Holds the game still while its window is in the background: game time stops (a time scale of 0, as
// the pause page does) and the sound goes quiet. Both come back with the focus, but only if this is
// still what holds them: a game the player paused, before or while away, stays paused, and a sound
// muted by someone else stays muted.
#pragma once

namespace kestrel {

class AudioSystem;
class Clock;

class FocusPause {
  public:
    void focusLost(Clock& clock, AudioSystem& audio);
    void focusGained(Clock& clock, AudioSystem& audio);
    /// Game time is stopped by the focus loss (and by nothing else since).
    bool holdsTime() const { return holdsTime_; }

  private:
    bool holdsTime_ = false;
    float savedTimeScale_ = 1.0f;
    unsigned long timeScaleChangesAtPause_ = 0;
    bool mutedAudio_ = false;
};

} // namespace kestrel
