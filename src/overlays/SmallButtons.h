// Small on-screen controls: the help popup that holds the game until its button is pressed, the
// more-games button that notes a press, the full-screen more-games banner with its close button,
// and ScreenButton, a screen picture that calls a named operation when pressed.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class helpnew : public Behaviour {
  public:
    SceneObject* helppopup = nullptr;
    /// Freezes the game while the popup is shown.
    void onStart() override;
    /// While the popup is shown, "Submit" (Enter, Space, gamepad A), "Cancel" and "Pause" (Escape)
    /// close it as its button does; the key is then taken, so it does not also pause the level.
    void onFrame() override;
    /// The popup's button: play on, hide the popup, and let the pause page work again (lvlhelp).
    void Helpbtn();
};

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class moregamesBtn : public Behaviour {
  public:
    void onFrame() override;
    /// Notes a press on the button's own picture.
    void downFun();
};

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class closemoregames : public Behaviour {
  public:
    void onStart() override;
    void onFrame() override;
    /// Shows the banner ("banner") and its close button ("webclose") again.
    void enableClose();
};

/// A press on this object calls `Operation` on every behaviour of `Target` (this object when unset)
/// that has it: a press on its screen picture, or one the host engine delivers (a picture that takes
/// presses, or a collider).
class ScreenButton : public Behaviour {
  public:
    SceneObject* Target = nullptr;
    std::string Operation;
    void onFrame() override;
    void onPressed() override;

  private:
    void fire();
};

} // namespace kestrel
