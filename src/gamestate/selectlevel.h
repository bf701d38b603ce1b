// The level page's class-wide state that outlives its scene: the scene name of the chosen level
// ("LEVEL1" to "LEVEL10"), held while the player chooses a plane.
// The page's own behaviour (level buttons, locks, strip) builds on this class.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class selectlevel : public Behaviour {
  public:
    /// Scene name of the chosen level; empty at process start.
    static inline std::string kklevelname;
};

} // namespace kestrel
