// The level's objective: a fixed number of targets (objects tagged "Coins") to fly through. At start
// it resets the shared counters and sets the target number for the level in play; every frame it
// checks whether the count has reached it and, once, schedules the result screen 0.25 s of game time
// later ("Gamewins" after level 10, "LevelComplete" otherwise); every GUI pass it writes the counter
// ("3/6"). The collectors (Newcoincollection, CoinCollection) raise TargetsFinished directly.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenText;

class LevelTargetmanager : public Behaviour {
  public:
    /// The level's manager, set when it starts.
    static inline LevelTargetmanager* instance = nullptr;
    /// Targets collected in the level in play.
    static inline int TargetsFinished = 0;
    /// Set once the end of the level has been scheduled.
    static inline bool LevelCompleted = false;

    /// Game seconds between the last target and the result screen. Not 0.2: the coin sound has
    /// time to start.
    static constexpr float kFinishDelay = 0.25f;

    /// Targets needed to finish the level; the scene value stays only for a level outside 1 to 10.
    int LevelTarget = 0;
    /// The on-screen counter; may be null.
    ScreenText* CounterText = nullptr;

    /// Targets needed for level 1 to 10 (0 for any other number).
    static int targetForLevel(int level);

    ~LevelTargetmanager() override;
    void onStart() override;
    void onFrame() override;
    void onGui() override;
    /// Loads the result screen; run by name after kFinishDelay.
    void FinishLevel();
};

} // namespace kestrel
