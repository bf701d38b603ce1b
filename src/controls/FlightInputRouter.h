// Lets one aeroplane fly from the on-screen buttons, the keyboard and a gamepad alike. At start it
// binds HUD pictures into the on-screen fields of every input controller in the scene that reads a
// named axis or button of the input settings (for example "Pitch" -> UpKey / DownKey); every frame
// it points each bound controller at the device the player used last for it: its pictures while the
// pointer holds one of them, the input settings (keyboard and gamepad, which combine there) while
// one of their inputs is deflected. A controller left alone keeps the source it had. A control that
// reads before the router in a frame sees a change of device one frame later. Controllers of an
// object that is not active (the aeroplanes not flown) are left alone until it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;
class ScreenImage;
struct InputController;
template <class S> class StructBuilder;

/// One named input of the input settings and the pictures that stand for it on screen.
struct MobileBinding {
    /// Name of an axis or button of the input settings ("Pitch", "Throttle", ...).
    std::string Input;
    /// +1 for an axis, and the button for a button.
    ScreenImage* Positive = nullptr;
    /// -1 for an axis; none for an input that only ever acts as a button.
    ScreenImage* Negative = nullptr;

    static void reflect(StructBuilder<MobileBinding>& b);
};

class FlightInputRouter : public Behaviour {
  public:
    std::vector<MobileBinding> Bindings;
    /// Follow the device used last; off, the controllers keep the sources scene data gave them.
    bool FollowLastDevice = true;

    void onStart() override;
    void onFrame() override;

    /// The controllers bound at start (the scene owns them).
    const std::vector<InputController*>& boundControllers() const { return bound_; }

    /// Every input controller of a behaviour of the flight model or the cockpit; none for other kinds.
    static std::vector<InputController*> controllersOf(Behaviour& behaviour);

  private:
    const MobileBinding* bindingFor(std::string_view input, bool axis) const;
    std::vector<InputController*> bound_;
    /// Per bound controller: the object that owns it and where its names lie in the input settings.
    struct Route {
        const SceneObject* owner = nullptr;
        Input::NameCache axis, button;
    };
    std::vector<Route> routes_;
};

} // namespace kestrel
