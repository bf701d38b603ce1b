/*
 * Reads an axis or a button from whichever source is selected. rawAxis and rawButton pick the
 * source; GetAxisInput and GetButton then apply what the sources share: range, inversion and press
 * edges. A source that is not set up reads as 0 or false before inversion. Axis reads leave the
 * button state alone, but each button read advances it, so an owner that needs the press edge
 * should make one button read per frame.
 */
#include "flight/InputController.h"

#include <cmath>

#include "math/MathUtil.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

KESTREL_ENUM(InputSource, {"InputManager", InputSource::InputManager}, {"Reflected", InputSource::Reflected},
             {"Manual", InputSource::Manual}, {"Mobile", InputSource::Mobile});

// The context pointer is not among these fields, so it has to come from attach(), as
// Engine::onStart does for its two controllers.
void InputController::reflect(StructBuilder<InputController>& b) {
    b.field("Source", &InputController::Source);
    b.field("Invert", &InputController::Invert);
    b.field("AxisName", &InputController::AxisName);
    b.field("ButtonName", &InputController::ButtonName);
    b.field("PosMobileAxisName", &InputController::PosMobileAxisName);
    b.field("NegMobileAxisName", &InputController::NegMobileAxisName);
    b.field("MobileButtonName", &InputController::MobileButtonName);
    b.field("ReflectedComponent", &InputController::ReflectedComponent);
    b.field("ReflectedFieldVector2Axis", &InputController::ReflectedFieldVector2Axis);
    b.field("ReflectedFieldVector3Axis", &InputController::ReflectedFieldVector3Axis);
    b.field("ReflectedFieldName", &InputController::ReflectedFieldName);
    b.field("ManualInput", &InputController::ManualInput);
    b.field("ManualButtonPressed", &InputController::ManualButtonPressed);
    b.field("ButtonPressedLastFrame", &InputController::ButtonPressedLastFrame);
    b.field("ButtonWasPressedThisFrame", &InputController::ButtonWasPressedThisFrame);
    b.field("ReflectedObject", &InputController::ReflectedObject);
    b.field("ReflectedComponentIndex", &InputController::ReflectedComponentIndex);
    b.field("ReflectedFieldIndex", &InputController::ReflectedFieldIndex);
    b.field("ReflectedFieldType", &InputController::ReflectedFieldType);
}

bool InputController::pointerIn(const ScreenImage* image) const {
    // Unattached, the picture's own context supplies the input. The image must not be null, which
    // the callers check first.
    const Input& input = context_ ? context_->input : image->context().input;
    if (!input.pointerHeld()) return false;
    return image->screenRect().contains(input.pointerPosition());
}

float InputController::reflectedAxis() {
    if (!ReflectedComponent || ReflectedFieldName.empty()) return 0.0f;
    const auto value = readField(*ReflectedComponent, ReflectedFieldName);
    if (!value) return 0.0f;
    if (const float* f = std::get_if<float>(&*value)) return *f;
    // Returns the index if the vector has it, else -1, which the code below turns into 0. The flag
    // keeps a wrong index from logging on every read and is shared by both vector kinds.
    auto component = [this](int index, int count) -> int {
        if (index >= 0 && index < count) return index;
        if (!reportedAxisIndex_) {
            reportedAxisIndex_ = true;
            log::warning("InputController - Reflected field \"" + ReflectedFieldName +
                         "\" has no component " + std::to_string(index) + "; reading 0.");
        }
        return -1;
    };
    if (const Vec2* v = std::get_if<Vec2>(&*value)) {
        const int i = component(ReflectedFieldVector2Axis, 2);
        return i < 0 ? 0.0f : (*v)[i];
    }
    if (const Vec3* v = std::get_if<Vec3>(&*value)) {
        const int i = component(ReflectedFieldVector3Axis, 3);
        return i < 0 ? 0.0f : (*v)[i];
    }
    return 0.0f;
}

float InputController::rawAxis() {
    switch (Source) {
    case InputSource::InputManager:
        if (AxisName.empty()) {
            log::warning("InputController - Trying to get input from InputManager with no axis defined.");
            return 0.0f;
        }
        return context_ ? context_->input.axis(AxisName, axisName_) : 0.0f;
    case InputSource::Reflected:
        return reflectedAxis();
    case InputSource::Manual:
        return ManualInput;
    case InputSource::Mobile:
        // Both pictures are needed: with one missing, the other reads as 0 too.
        if (!PosMobileAxisName || !NegMobileAxisName) {
            log::warning("InputController - Trying to get input from MobileManager with no axis defined.");
            return 0.0f;
        }
        // The positive picture wins where the two overlap.
        if (pointerIn(PosMobileAxisName)) return 1.0f;
        if (pointerIn(NegMobileAxisName)) return -1.0f;
        return 0.0f;
    }
    return 0.0f;
}

float InputController::GetAxisInput() {
    float v = rawAxis();
    // A reflected field or a device may hold a non-number; it reads as no input.
    if (!std::isfinite(v)) v = 0.0f;
    // The finite check has to come first: an infinity reads as 0 instead of full deflection, and a
    // non-number does not reach the clamp.
    v = clamp(v, -1.0f, 1.0f);
    return Invert ? -v : v;
}

bool InputController::rawButton() {
    switch (Source) {
    case InputSource::InputManager:
        if (ButtonName.empty()) {
            log::warning("InputController - Trying to get input from InputManager with no button defined.");
            return false;
        }
        return context_ && context_->input.button(ButtonName, buttonName_);
    case InputSource::Reflected: {
        if (!ReflectedComponent || ReflectedFieldName.empty()) return false;
        const auto value = readField(*ReflectedComponent, ReflectedFieldName);
        // Only a bool field counts as a button; a missing field or another type reads as not
        // pressed.
        const bool* b = value ? std::get_if<bool>(&*value) : nullptr;
        return b && *b;
    }
    case InputSource::Manual:
        return ManualButtonPressed;
    case InputSource::Mobile:
        return MobileButtonName && pointerIn(MobileButtonName);
    }
    return false;
}

bool InputController::GetButton() {
    const bool raw = rawButton();
    // Inversion also covers the fallbacks: an inverted controller with no button set up reads as
    // held.
    const bool pressed = Invert ? !raw : raw;
    // The edge is taken before the old state is overwritten. Reads of false, true, true give the
    // edges false, true, false, so a second read in the same frame would already lose the press.
    ButtonWasPressedThisFrame = pressed && !ButtonPressedLastFrame;
    ButtonPressedLastFrame = pressed;
    return pressed;
}

bool InputController::GetButtonPressed() {
    GetButton();
    return ButtonWasPressedThisFrame;
}

void InputController::SetManualInputMinusOneToOne(float input) {
    // The value is stored whatever the source, so it takes effect once Manual is selected; the
    // warning does not reject it.
    ManualInput = std::isfinite(input) ? clamp(input, -1.0f, 1.0f) : 0.0f;
    if (Source != InputSource::Manual)
        log::warning("InputController - Setting manual input when not in manual input mode.");
}

} // namespace kestrel
