// The game state that passes from scene to scene: the chosen level and plane and the running scores.
// Plain class-wide fields, read and written directly by the pages and level behaviours; they live from
// process start to process end and no scene load touches them.
// A scene may also carry a MenuPage behaviour, which resets the state before its first frame.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class MenuPage : public Behaviour {
  public:
    /// Selected aeroplane, 1 to 5.
    static inline int planenumber = 1;
    /// Level being played or last played, 1 to 10; 11 once the last level has been won.
    static inline int currentLevel = 1;
    /// Score of the level in play: 100 points per coin.
    static inline int lvlscore = 0;
    /// Coins counted in the level in play (reported in the debug log only).
    static inline float lvlcoins = 0.0f;
    /// The saved total score as last read back by a result screen.
    static inline int totalscore = 0;

    /// Back to level 1, plane 1 and a zero level score.
    void onStart() override;
};

} // namespace kestrel
