/*
 * Polls the pointer and the pause key each frame and turns them into pause, resume, retry or home.
 * Pausing starts two slides and a delayed freeze; resuming cancels that freeze before it slides
 * the panels back. open_ decides which of the two the key does, while lvlhelp holds back only the
 * opening. onStart has to come first, since it looks up the markers, buttons and pictures that the
 * other methods use.
 */
#include "overlays/PausePages.h"

#include <string>

#include "gamestate/MenuPage.h"
#include "overlays/PhotoPageOpener.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

SceneObject* findNamed(const Context& ctx, const char* name) {
    return ctx.scenes.find(name);
}

void setTimeScale(const Context& ctx, float scale) {
    ctx.clock.setTimeScale(scale);
}

} // namespace

void PausePages::onStart() {
    const Context& ctx = context();
    log::info(std::to_string(MenuPage::currentLevel) + "vvvvvvv");
    if (MenuPage::currentLevel == 1) {
        lvlhelp = true;
        setTimeScale(ctx, 0.0f);
    }
    downdownposs = findNamed(ctx, "pagedowndownposs");
    downmainposs = findNamed(ctx, "pagedownmainposs");
    upupposs = findNamed(ctx, "pageupupposs");
    upmainposs = findNamed(ctx, "pageupmainposs");
    pausePageBtn = findNamed(ctx, "PausePageBtn");
    retryBtn = findNamed(ctx, "RetryBtn");
    homeBtn = findNamed(ctx, "HomeBtn");
    closeBtn = findNamed(ctx, "CloseBtn");
    allscreens = collect(object());
    const Screen& screen = ctx.screen;
    // The authored sizes must be noted before the first layout, which overwrites them;
    // followScreen needs them to start again from the originals.
    rememberAuthored(allscreens, screen.width(), screen.height());
    resolutionIndependent();
}

void PausePages::resolutionIndependent() {
    const Screen& screen = context().screen;
    layOut(allscreens, screen.width(), screen.height());
}

bool PausePages::photoPageOpen() const {
    const PhotoPageOpener* photo = object().getBehaviourInChildren<PhotoPageOpener>();
    return photo && photo->pageOpen();
}

void PausePages::onFrame() {
    // Done before the press test, so a press in the frame of a size change meets the new
    // rectangles.
    followScreen(allscreens, context().screen.width(), context().screen.height());
    const Input& input = context().input;
    if (input.pointerDown()) ButtonsFuntionality(input.pointerPosition());
    // The keys work the page as its pause and close buttons do. The photo page, while open, answers
    // them itself; the help popup of level 1 takes them while lvlhelp is set.
    if (input.hasButton("Pause") && input.buttonDown("Pause") && !photoPageOpen()) {
        // open_ is tested before lvlhelp, so the help popup can stop the page from opening but not
        // from closing.
        if (open_)
            resume();
        else if (!lvlhelp)
            pause();
    }
}

// Only the marker's height is handed to the tween. A missing panel or marker means no slide, and
// the rest of pause() or resume() still runs.
void PausePages::slide(SceneObject* panel, SceneObject* marker) {
    if (!panel || !marker) return;
    Tweener::moveTo(
        *panel, {.y = marker->transform().position().y, .time = 1.0f, .delay = 0.01f, .ease = Ease::OutExpo});
}

// The tests are independent, not a chain: a point inside two button pictures would run both
// actions. A button that was not found at start counts as not pressed.
void PausePages::ButtonsFuntionality(Vec2 p) {
    if (pressedOn(pausePageBtn, p.x, p.y) && !lvlhelp) pause();
    if (pressedOn(retryBtn, p.x, p.y)) retry();
    if (pressedOn(homeBtn, p.x, p.y)) home();
    if (pressedOn(closeBtn, p.x, p.y)) resume();
}

void PausePages::pause() {
    open_ = true;
    slide(pauseup, upmainposs);
    slide(pausedown, downmainposs);
    startSequence(forpause());
}

void PausePages::resume() {
    open_ = false;
    // A freeze still pending from a pause press just before would stop the slide-out half way.
    stopSequences();
    slide(pauseup, upupposs);
    slide(pausedown, downdownposs);
    // The slide-out needs running game time, so the time scale goes back to 1 now and not when the
    // panels have arrived.
    setTimeScale(context(), 1.0f);
}

void PausePages::retry() {
    const Context& ctx = context();
    // These counters are static and outlive the scene, so they are cleared by hand before the
    // level loads again. With currentLevel 3 the scene loaded is "level3".
    MenuPage::lvlcoins = 0.0f;
    MenuPage::lvlscore = 0;
    ctx.scenes.load("level" + std::to_string(MenuPage::currentLevel));
    setTimeScale(ctx, 1.0f);
}

void PausePages::home() {
    const Context& ctx = context();
    MenuPage::lvlcoins = 0.0f;
    MenuPage::lvlscore = 0;
    ctx.scenes.load("Menu");
    setTimeScale(ctx, 1.0f);
}

Sequence PausePages::forpause() {
    co_await waitSeconds(1.0f);
    setTimeScale(context(), 0.0f);
}

KESTREL_BEHAVIOUR(PausePages, "PausePages", [](auto& t) {
    t.field("pauseup", &PausePages::pauseup);
    t.field("pausedown", &PausePages::pausedown);
    t.field("lvlhelp", &PausePages::lvlhelp);
    // The member is inherited, so its pointer has type float PageLayout::*; the cast turns it into
    // a pointer to a member of PausePages, the class being registered.
    t.field("xval", static_cast<float PausePages::*>(&PausePages::xval));
    t.field("xdashval", static_cast<float PausePages::*>(&PausePages::xdashval));
    t.field("ydashval", static_cast<float PausePages::*>(&PausePages::ydashval));
    t.field("zval", static_cast<float PausePages::*>(&PausePages::zval));
    // Registered operations can be called by name, as ScreenButton does through callOperation.
    t.op("resolutionIndependent", &PausePages::resolutionIndependent);
    t.op("retry", &PausePages::retry);
});

} // namespace kestrel
