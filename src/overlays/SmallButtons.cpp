#include "overlays/SmallButtons.h"

#include "overlays/PausePages.h"
#include "platform/scene/Scene.h"

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

bool pointerWentDownOn(const Context& ctx, const ScreenImage* picture) {
    return picture && ctx.input.pointerDown() && picture->hitTest(ctx.input.pointerPosition());
}

SceneObject* findNamed(const Context& ctx, const char* name) {
    return ctx.scenes.find(name);
}

void setFirstPicture(const SceneObject* o, bool enabled) {
    if (!o) return;
    if (ScreenImage* picture = o->getBehaviourInChildren<ScreenImage>()) picture->setEnabled(enabled);
}

} // namespace

// --- Help popup -----------------------------------------------------------------------------------

void helpnew::onStart() {
    context().clock.setTimeScale(0.0f);
}

void helpnew::onFrame() {
    Input& input = context().input;
    if (!helppopup || !helppopup->activeInHierarchy()) return;
    for (const char* name : {"Submit", "Cancel", "Pause"}) {
        if (input.hasButton(name) && input.buttonDown(name)) {
            Helpbtn();
            input.consumeButtons();
            return;
        }
    }
}

void helpnew::Helpbtn() {
    context().clock.setTimeScale(1.0f);
    if (helppopup) helppopup->setActive(false);
    // The popup held the level; once it is gone the pause page must work, or level 1 cannot be left.
    if (const Scene* scene = object().scene())
        for (PausePages* page : scene->findBehaviours<PausePages>())
            page->lvlhelp = false;
}

// --- More-games button ------------------------------------------------------------------------------

void moregamesBtn::onFrame() {
    const Input& input = context().input;
    if (input.pointerDown()) downFun();
}

void moregamesBtn::downFun() {
    // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
    if (pointerWentDownOn(context(), object().getBehaviour<ScreenImage>())) log::info("moregames....");
}

// --- More-games banner --------------------------------------------------------------------------------

void closemoregames::onStart() {
    setFirstPicture(&object(), false);
    setFirstPicture(findNamed(context(), "banner"), false);
}

void closemoregames::onFrame() {
    const Context& ctx = context();
    // The close button's picture is disabled while the banner is hidden, so it is tested directly.
    const ScreenImage* own = object().getBehaviour<ScreenImage>();
    if (ctx.input.pointerDown() && own && own->screenRect().contains(ctx.input.pointerPosition())) {
        log::info("closing the url");
        setFirstPicture(&object(), false);
        setFirstPicture(findNamed(ctx, "banner"), false);
    }
    const float w = static_cast<float>(ctx.screen.width());
    const float h = static_cast<float>(ctx.screen.height());
    if (SceneObject* banner = findNamed(ctx, "banner"))
        if (ScreenImage* picture = banner->getBehaviour<ScreenImage>())
            picture->pixelInset = {0.0f, 0.0f, w, h};
    if (SceneObject* close = findNamed(ctx, "webclose")) {
        const Vec3 p = close->transform().position();
        close->transform().setPosition({w / (w + 80.0f), h / (h + 80.0f), p.z});
    }
}

void closemoregames::enableClose() {
    const Context& ctx = context();
    if (SceneObject* banner = findNamed(ctx, "banner")) {
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        log::info("in close button action in if condaion");
        setFirstPicture(banner, true);
    }
    if (SceneObject* close = findNamed(ctx, "webclose")) {
        log::info("in close button action in  second if condaion");
        setFirstPicture(close, true);
    }
}

// --- Screen button ----------------------------------------------------------------------------------

void ScreenButton::onFrame() {
    // A picture that takes presses gets them through onPressed.
    const ScreenImage* picture = object().getBehaviour<ScreenImage>();
    if (picture && !picture->takesPresses && pointerWentDownOn(context(), picture)) fire();
}

void ScreenButton::onPressed() {
    fire();
}

void ScreenButton::fire() {
    if (Operation.empty()) return;
    SceneObject* target = Target ? Target : &object();
    // Copied first: the operation may change the target's behaviours.
    std::vector<Behaviour*> behaviours;
    for (const auto& b : target->behaviours())
        behaviours.push_back(b.get());
    for (Behaviour* b : behaviours)
        callOperation(*b, Operation);
}

KESTREL_BEHAVIOUR(helpnew, "helpnew", [](auto& t) {
    t.field("helppopup", &helpnew::helppopup);
    t.op("Helpbtn", &helpnew::Helpbtn);
});
KESTREL_BEHAVIOUR(moregamesBtn, "moregamesBtn", [](auto& t) { t.op("downFun", &moregamesBtn::downFun); });
KESTREL_BEHAVIOUR(closemoregames, "closemoregames",
                  [](auto& t) { t.op("enableClose", &closemoregames::enableClose); });
KESTREL_BEHAVIOUR(ScreenButton, "ScreenButton", [](auto& t) {
    t.field("Target", &ScreenButton::Target);
    t.field("Operation", &ScreenButton::Operation);
});

} // namespace kestrel
