/*
 * Polls the assigned pictures each frame and writes the result to Input as a virtual axis and
 * button. onFrame feeds the values, touched decides whether a picture counts as pressed, and
 * onDisable clears what onFrame last wrote.
 */
#include "platform/ui/ScreenControlInput.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

bool ScreenControlInput::touched(const ScreenImage* picture) const {
    // An unassigned or hidden picture counts as untouched, so each picture field may be left null.
    if (!picture || !picture->visible()) return false;
    const Input& in = context().input;
    if (in.pointerHeld() && picture->hitTest(in.pointerPosition())) return true;
    // Every finger counts, so that a thumb on the throttle does not block the other on the stick.
    for (const Input::Touch& t : in.touches())
        if (picture->hitTest(t.position)) return true;
    return false;
}

void ScreenControlInput::onFrame() {
    Input& in = context().input;
    if (!axisName.empty()) {
        // The positive picture wins where the two overlap.
        const float value = touched(positive) ? 1.0f : touched(negative) ? -1.0f : 0.0f;
        // Written even when it is 0, since that is what releases the axis once the finger lifts.
        in.setVirtualAxis(axisName, value);
    }
    if (!buttonName.empty()) in.setVirtualButton(buttonName, touched(button));
}

void ScreenControlInput::onDisable() {
    Input& in = context().input;
    if (!axisName.empty()) in.setVirtualAxis(axisName, 0.0f);
    if (!buttonName.empty()) in.setVirtualButton(buttonName, false);
}

KESTREL_BEHAVIOUR(ScreenControlInput, "ScreenControlInput", [](auto& t) {
    t.field("axisName", &ScreenControlInput::axisName);
    t.field("positive", &ScreenControlInput::positive);
    t.field("negative", &ScreenControlInput::negative);
    t.field("buttonName", &ScreenControlInput::buttonName);
    t.field("button", &ScreenControlInput::button);
});

} // namespace kestrel
