// The button that switches Easy controls (see controls/EasyControls.h) on or off and shows the state
// on its label, "EASY CONTROLS: ON" or "EASY CONTROLS: OFF". On a menu page it is a 3-D button
// pressed through its collider (label: a WorldText); on the level-1 help card it is a screen
// picture whose ScreenButton calls Toggle (label: a ScreenText).
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenText;
class WorldText;

class EasyControlsToggle : public Behaviour {
  public:
    WorldText* label = nullptr;
    ScreenText* screenLabel = nullptr;

    /// The label's text for a state.
    static std::string labelFor(bool on);

    void onStart() override;
    void onPressed() override { Toggle(); }
    /// Flips the saved setting and refreshes the label.
    void Toggle();
    void refreshLabel();
};

} // namespace kestrel
