/*
 * One integer preference decides which title scene the player ends up on. MenuStyleToggle writes
 * it, and MenuStyleSwitch reads it as its scene loads.
 */
#include "menus/MenuStyle.h"

#include "menus/MenuShared.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

bool menustyle::threeDimensional(const Context& context) {
    return context.prefs && context.prefs->getInt(kKey) == 1;
}

void MenuStyleSwitch::onLoad() {
    if (menustyle::threeDimensional(context())) menus::loadScene(context(), menustyle::kScene);
}

void MenuStyleToggle::onStart() {
    refreshLabel();
}

void MenuStyleToggle::onPressed() {
    PrefsStore* prefs = context().prefs;
    if (!prefs) return;
    // Any negative setTo flips the current state. Otherwise only 1 means on, so a value such as 2
    // turns the setting off.
    const bool on = setTo < 0 ? !menustyle::threeDimensional(context()) : setTo == 1;
    prefs->setInt(menustyle::kKey, on ? 1 : 0);
    log::info(on ? "Front end: three-dimensional menu" : "Front end: flat menu");
    refreshLabel();
    // The flat scene is requested for both choices, because its MenuStyleSwitch forwards when the
    // setting is on. The new value must therefore be stored before this load.
    if (reloadMenu) menus::loadScene(context(), menustyle::kFlatScene);
}

void MenuStyleToggle::refreshLabel() {
    if (label) label->setText(menustyle::threeDimensional(context()) ? "3D MENU: ON" : "3D MENU: OFF");
}

KESTREL_BEHAVIOUR(MenuStyleSwitch, "MenuStyleSwitch", [](auto&) {});
KESTREL_BEHAVIOUR(MenuStyleToggle, "MenuStyleToggle", [](auto& t) {
    t.field("label", &MenuStyleToggle::label);
    t.field("setTo", &MenuStyleToggle::setTo);
    t.field("reloadMenu", &MenuStyleToggle::reloadMenu);
});

} // namespace kestrel
