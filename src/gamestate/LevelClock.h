// The level's clock for time trials: game seconds from the first frame the player can fly (the level
// runs; the help card of level 1 and the pause page freeze it) to the frame the last target is taken.
// Shown on the HUD beside the ring counter; the run that ended is kept for the result screens.
#pragma once

#include "gamestate/LevelRecords.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenText;

class LevelClock : public Behaviour {
  public:
    /// The last run timed in this process; `finished` only when its last target was taken.
    static inline records::Run lastRun{};

    /// Where the time shows ("1:23.4"); may be null.
    ScreenText* ClockText = nullptr;

    /// Game seconds counted so far in this level.
    double elapsed() const { return elapsed_; }
    bool running() const { return started_ && !stopped_; }

    void onStart() override;
    void onFrame() override;
    void onGui() override;

  private:
    double startTime_ = 0.0;
    double elapsed_ = 0.0;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace kestrel
