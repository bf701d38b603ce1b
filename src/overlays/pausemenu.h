// The pause menu of a level made of ordinary buttons: "Pause" freezes the game and shows the overlay
// (with an ad at the "pause" moment), "Resume" hides it and plays on, "Retry" reloads the level,
// "Home" goes to the menu. Escape (the system back key on phones) toggles pause and play, with no ad.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class pausemenu : public Behaviour {
  public:
    /// The pause overlay (resume, retry and home buttons).
    SceneObject* ResumeMenuParent = nullptr;
    /// The in-play group holding the pause button.
    SceneObject* Pausemenu = nullptr;

    void onStart() override;
    void onFrame() override;
    /// Press handler of the overlay's buttons: "Pause", "Resume", "Retry" or "Home".
    void OnButtonClick(const std::string& ButtonName);
};

/// A screen picture that acts as a pause-menu button: a press on it calls the pause menu's
/// OnButtonClick with `ButtonName` (its object's name when empty).
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class pausemenuButton : public Behaviour {
  public:
    pausemenu* menu = nullptr;
    std::string ButtonName;
    void onFrame() override;
};

} // namespace kestrel
