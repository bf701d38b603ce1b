/*
 * Switches ghost flights on or off through a saved flag and shows the state on the label.
 */
#include "menus/GhostsToggle.h"

#include "gamestate/Ghosts.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Context.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {
bool ghostsOn(const Context& context) {
    // The key records "off", so the test is inverted: 1 means off, while any other value, or
    // having no store, means on.
    return !context.prefs || context.prefs->getInt(kGhostsOffKey) != 1;
}
} // namespace

void GhostsToggle::Toggle() {
    PrefsStore* prefs = context().prefs;
    // Without a store there is nowhere to keep the change, so a press does nothing.
    if (!prefs) return;
    const bool on = !ghostsOn(context());
    prefs->setInt(kGhostsOffKey, on ? 0 : 1);
    log::info(on ? "Ghost flights on" : "Ghost flights off");
    refreshLabel();
}

void GhostsToggle::refreshLabel() {
    if (label) label->setText(ghostsOn(context()) ? "GHOSTS: ON" : "GHOSTS: OFF");
}

KESTREL_BEHAVIOUR(GhostsToggle, "GhostsToggle", [](auto& t) {
    t.field("label", &GhostsToggle::label);
    t.op("Toggle", &GhostsToggle::Toggle);
});

} // namespace kestrel
