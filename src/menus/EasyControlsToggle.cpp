/*
 * Flips the Easy controls setting on a press and writes its state to whichever of the two labels
 * is set.
 */
#include "menus/EasyControlsToggle.h"

#include "controls/EasyControls.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

std::string EasyControlsToggle::labelFor(bool on) {
    return on ? "EASY CONTROLS: ON" : "EASY CONTROLS: OFF";
}

void EasyControlsToggle::onStart() {
    refreshLabel();
}

void EasyControlsToggle::Toggle() {
    easycontrols::set(context(), !easycontrols::on(context()));
    refreshLabel();
}

// Reads the state back from the setting at each call, so this object keeps no copy that could fall
// out of step with it.
void EasyControlsToggle::refreshLabel() {
    const std::string text = labelFor(easycontrols::on(context()));
    if (label) label->setText(text);
    if (screenLabel) screenLabel->setText(text);
}

KESTREL_BEHAVIOUR(EasyControlsToggle, "EasyControlsToggle", [](auto& t) {
    t.field("label", &EasyControlsToggle::label);
    t.field("screenLabel", &EasyControlsToggle::screenLabel);
    t.op("Toggle", &EasyControlsToggle::Toggle);
});

} // namespace kestrel
