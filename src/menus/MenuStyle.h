// The front-end setting that chooses the title page: the flat "Menu" scene or the three-dimensional
// menu scene. It is saved with the other settings in the preference store under "menu3d" (1: the
// three-dimensional menu). The flat title page carries a MenuStyleSwitch, which forwards to the
// three-dimensional menu when the setting is on, so every way back to "Menu" (home buttons, the
// level-complete screen's next button) lands on the chosen style. A MenuStyleToggle button flips
// (or sets) the setting and shows its state on its label.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class WorldText;

namespace menustyle {
/// Preference key (int): 1 shows the three-dimensional menu instead of the flat title page.
inline constexpr const char* kKey = "menu3d";
/// Scene name of the three-dimensional menu.
inline constexpr const char* kScene = "Menu3D";
/// Scene name of the flat title page.
inline constexpr const char* kFlatScene = "Menu";
bool threeDimensional(const Context& context);
} // namespace menustyle

class MenuStyleSwitch : public Behaviour {
  public:
    void onLoad() override;
};

class MenuStyleToggle : public Behaviour {
  public:
    /// Shows "3D MENU: ON" or "3D MENU: OFF"; optional.
    WorldText* label = nullptr;
    /// -1 flips the setting; 0 or 1 sets it.
    int setTo = -1;
    /// Load the title page at once after the change (used inside the three-dimensional menu).
    bool reloadMenu = false;

    void onStart() override;
    void onPressed() override;
    void refreshLabel();
};

} // namespace kestrel
