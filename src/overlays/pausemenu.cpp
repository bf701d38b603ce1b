/*
 * Moves a level between play and pause by setting the clock's time scale to 0 or 1 and swapping
 * two groups of scene objects, so that one is shown while the other is hidden. Presses arrive by
 * two ways: pausemenu polls Escape itself, and a pausemenuButton tests the pointer against its own
 * picture and passes a name to OnButtonClick. The registrations at the end expose the linked
 * objects and the button name to scene data.
 */
#include "overlays/pausemenu.h"

#include "online/GameConfigs.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

// Both groups are null until something links them, so an unlinked one is skipped and the rest of
// the menu still works.
void setShown(SceneObject* o, bool shown) {
    if (o) o->setActive(shown);
}

void showPauseAd() {
    if (GameConfigs::mee) GameConfigs::mee->ShowAd("pause");
}

} // namespace

void pausemenu::onStart() {
    setShown(ResumeMenuParent, false);
}

void pausemenu::onFrame() {
    const Context& ctx = context();
    if (!ctx.input.keyDown(Key::Escape)) return;
    // The time scale itself is the pause state, with no flag beside it, so a pause begun by the
    // button can be ended by Escape and the other way round.
    if (ctx.clock.timeScale() == 0.0f) {
        ctx.clock.setTimeScale(1.0f);
        setShown(ResumeMenuParent, false);
        setShown(Pausemenu, true);
    } else {
        ctx.clock.setTimeScale(0.0f);
        setShown(Pausemenu, false);
        setShown(ResumeMenuParent, true);
    }
}

void pausemenu::OnButtonClick(const std::string& ButtonName) {
    const Context& ctx = context();
    auto timeScale = [&](float s) { ctx.clock.setTimeScale(s); };
    if (ButtonName == "Pause") {
        // Verbatim log lines here and below, spelling and all: the log contract (and tests reading the log)
        // needs them.
        log::info("pausebtn....");
        showPauseAd();
        timeScale(0.0f);
        setShown(Pausemenu, false);
        setShown(ResumeMenuParent, true);
    } else if (ButtonName == "Resume") {
        timeScale(1.0f);
        setShown(ResumeMenuParent, false);
        setShown(Pausemenu, true);
    } else if (ButtonName == "Retry") {
        ctx.scenes.reloadCurrent();
        timeScale(1.0f);
        setShown(ResumeMenuParent, false);
        log::info("play btn Clicked");
        if (ctx.prefs) ctx.prefs->setInt("health", 3);
    } else if (ButtonName == "Home") {
        showPauseAd();
        log::info("homebtn....");
        timeScale(1.0f);
        ctx.scenes.load("Menu");
        setShown(ResumeMenuParent, false);
    }
}

void pausemenuButton::onFrame() {
    const Input& input = context().input;
    if (!menu || !input.pointerDown()) return;
    const ScreenImage* picture = object().getBehaviour<ScreenImage>();
    // The visible() test keeps a hidden picture from taking presses that land where it would be.
    if (picture && picture->visible() && picture->hitTest(input.pointerPosition()))
        menu->OnButtonClick(ButtonName.empty() ? object().name() : ButtonName);
}

KESTREL_BEHAVIOUR(pausemenu, "pausemenu", [](auto& t) {
    t.field("ResumeMenuParent", &pausemenu::ResumeMenuParent);
    t.field("Pausemenu", &pausemenu::Pausemenu);
});

KESTREL_BEHAVIOUR(pausemenuButton, "pausemenuButton", [](auto& t) {
    t.field("menu", &pausemenuButton::menu);
    t.field("ButtonName", &pausemenuButton::ButtonName);
});

} // namespace kestrel
