// Timed moves, rotations, scales and scale punches of scene objects, advanced on game time.
#pragma once

namespace kestrel {

class TweenSystem {
public:
    /// Advances every running tween by `gameDt` seconds of game time.
    void advance(float gameDt);
};

} // namespace kestrel
