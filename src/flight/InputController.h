// The input record every control of the aeroplane reads: an axis value in [-1, 1] and a button
// with press-edge detection, from one switchable source (the engine's named axes and buttons, a
// field of another behaviour read by name, values set by code, or on-screen pictures). Owners
// hold one by value, call attach(context()) before reading it, and read it from their hooks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/Input.h"

namespace kestrel {

class Behaviour;
class ScreenImage;
class SceneObject;
struct Context;
template <class S> class StructBuilder;

enum class InputSource : std::int32_t {
    InputManager = 0,
    Reflected = 1,
    Manual = 2,
    Mobile = 3,
};

struct InputController {
    InputSource Source = InputSource::InputManager;
    /// Negates the axis value and inverts the button state.
    bool Invert = false;
    /// The engine's named axis and button (source InputManager).
    std::string AxisName;
    std::string ButtonName;
    /// On-screen pictures (source Mobile): +1 while touched, -1 while touched, and the button.
    ScreenImage* PosMobileAxisName = nullptr;
    ScreenImage* NegMobileAxisName = nullptr;
    ScreenImage* MobileButtonName = nullptr;
    /// The behaviour whose field is read (source Reflected), and which component of a Vec2 or Vec3.
    Behaviour* ReflectedComponent = nullptr;
    int ReflectedFieldVector2Axis = 0;
    int ReflectedFieldVector3Axis = 0;
    std::string ReflectedFieldName;
    /// Axis value for source Manual, kept within [-1, 1].
    float ManualInput = 0.0f;
    bool ManualButtonPressed = false;
    /// Button state (after inversion) seen by the previous button read.
    bool ButtonPressedLastFrame = false;
    /// True when the latest button read saw a press begin.
    bool ButtonWasPressedThisFrame = false;

    // Setup aids with which a configuration tool picks the reflected behaviour and field; play
    // never reads them.
    SceneObject* ReflectedObject = nullptr;
    int ReflectedComponentIndex = 0;
    int ReflectedFieldIndex = 0;
    std::string ReflectedFieldType;

    /// The engine services the InputManager and Mobile sources read. Unattached, they read 0/false.
    void attach(const Context& context) { context_ = &context; }

    float GetAxisInput();
    bool GetButton();
    bool GetButtonPressed();
    void SetInputSource(InputSource newSource) { Source = newSource; }
    void SetManualInputMinusOneToOne(float input);
    void SetManualInputButtonPressed(bool isPressed) { ManualButtonPressed = isPressed; }

    static void reflect(StructBuilder<InputController>& b);

  private:
    float rawAxis();
    bool rawButton();
    bool pointerIn(const ScreenImage* image) const;
    float reflectedAxis();

    const Context* context_ = nullptr;
    bool reportedAxisIndex_ = false;
    // Where AxisName and ButtonName lie in the input settings, looked up once.
    Input::NameCache axisName_, buttonName_;
};

} // namespace kestrel
