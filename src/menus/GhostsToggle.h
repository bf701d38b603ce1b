// The settings pages' switch for ghost flights: a press flips the saved "GhostsOff" setting and the
// label shows "GHOSTS: ON" or "GHOSTS: OFF".
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class WorldText;

class GhostsToggle : public Behaviour {
  public:
    WorldText* label = nullptr;

    void onStart() override { refreshLabel(); }
    void onPressed() override { Toggle(); }
    void Toggle();
    void refreshLabel();
};

} // namespace kestrel
