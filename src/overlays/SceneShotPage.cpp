/*
 * Sets the whole page in motion from onStart: it finds the objects by name, lays out the pictures,
 * starts the panel slides and launches two timers, one for a flag and one for the screen capture.
 * After that onFrame keeps the layout matched to the screen and moves the fans and the sky.
 * Pointer presses are read here without any effect on the page. saveScreenshot is separate and
 * shares only the capture helper.
 */
#include "overlays/SceneShotPage.h"

#include "gamestate/MenuPage.h"
#include "platform/input/Input.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

SceneObject* findNamed(const Context& ctx, const std::string& name) {
    return ctx.scenes.find(name);
}

void capture(const Context& ctx, const std::string& file) {
    ctx.renderer.captureScreenshot(file);
}

} // namespace

void SceneShotPage::onStart() {
    const Context& ctx = context();
    // The array counts from 0 and the names from 1, so mainBg[0] holds "MainBg1" and mainBg[9]
    // holds "MainBg10".
    for (int i = 0; i < 10; ++i)
        mainBg[i] = findNamed(ctx, "MainBg" + std::to_string(i + 1));
    downdownposs = findNamed(ctx, "pagedowndownposs");
    downmainposs = findNamed(ctx, "pagedownmainposs");
    upupposs = findNamed(ctx, "pageupupposs");
    upmainposs = findNamed(ctx, "pageupmainposs");
    nextBtn = findNamed(ctx, "NextBtn");
    // collect() takes active objects only, so it must run before VisiblelityBgs() switches the
    // backgrounds off; a background hidden by then would be left out of every layout.
    allscreens = collect(object());
    rememberAuthored(allscreens, context().screen.width(), context().screen.height());
    menuSky1 = findNamed(ctx, "Plane");
    left_fan = findNamed(ctx, "LeftFan");
    right_fan = findNamed(ctx, "RightFan");
    resolutionIndependent();
    // The slides end 1.01 s and 1.02 s after the start, delay included. forscreenshot() waits 1.3
    // s, so the panels are in place when the picture is taken; a longer slide needs a longer wait
    // there.
    if (menuup && upmainposs)
        Tweener::moveTo(*menuup, {.y = upmainposs->transform().position().y, .time = 1.0f, .delay = 0.01f});
    if (menudown && downmainposs)
        Tweener::moveTo(*menudown,
                        {.y = downmainposs->transform().position().y, .time = 1.0f, .delay = 0.02f});
    startSequence(forscore());
    startSequence(forscreenshot());
    VisiblelityBgs();
    const int level = MenuPage::currentLevel;
    // Runs after all backgrounds are hidden, so at most one shows. The range test also guards the
    // array index: level 3 uses mainBg[2], while level 0 or 11 shows none.
    if (level >= 1 && level <= 10 && mainBg[level - 1]) mainBg[level - 1]->setActive(true);
}

void SceneShotPage::resolutionIndependent() {
    const Screen& screen = context().screen;
    layOut(allscreens, screen.width(), screen.height());
}

void SceneShotPage::VisiblelityBgs() {
    for (SceneObject* bg : mainBg)
        if (bg) bg->setActive(false);
}

void SceneShotPage::ButtonsFuntionality(Vec2 p) {
    // The page shows them; what they do belongs to other behaviours on the page.
    [[maybe_unused]] const bool onNext = pressedOn(nextBtn, p.x, p.y);
    [[maybe_unused]] const bool onFb = pressedOn(findNamed(context(), "Fb"), p.x, p.y);
}

void SceneShotPage::onFrame() {
    const Context& ctx = context();
    followScreen(allscreens, ctx.screen.width(), ctx.screen.height());
    if (ctx.input.pointerDown()) ButtonsFuntionality(ctx.input.pointerPosition());
    // Per frame, not per second: the spin follows the frame rate.
    if (left_fan) left_fan->transform().rotate(Vec3{0.0f, 0.0f, 1.0f}, 1000.0f);
    if (right_fan) right_fan->transform().rotate(Vec3{0.0f, 0.0f, 1.0f}, 1000.0f);
    if (menuSky1) {
        // Computed from the clock's total time, not added up frame by frame, so the scroll speed
        // does not depend on the frame rate as the fans do. At 0.25 s and speed 10 the offset is
        // 2.5.
        const Vec2 offset{ctx.clock.time() * movementSpeed, 0.0f};
        // A sky surface in the world, or a sky picture on the page (a level's photo page lies over
        // the 3-D view, so its sky is a picture).
        if (auto* renderer = menuSky1->getBehaviour<MeshRenderer>())
            renderer->material().setTextureOffset(offset);
        else if (auto* picture = menuSky1->getBehaviour<ScreenImage>())
            picture->textureOffset = offset;
    }
}

Sequence SceneShotPage::forscore() {
    co_await waitSeconds(0.1f);
    countactive = true;
}

Sequence SceneShotPage::forscreenshot() {
    co_await waitSeconds(1.3f);
    capture(context(), fileName);
}

void saveScreenshot::onStart() {
    // The notice is hidden before the capture is requested. An instance added by
    // PhotoPageOpener::share() has no picSave, hence the test.
    if (picSave) picSave->setEnabled(false);
    capture(context(), fileName);
}

KESTREL_BEHAVIOUR(SceneShotPage, "SceneShotPage", [](auto& t) {
    t.field("menuup", &SceneShotPage::menuup);
    t.field("menudown", &SceneShotPage::menudown);
    t.field("movementSpeed", &SceneShotPage::movementSpeed);
    t.field("countactive", &SceneShotPage::countactive);
    // Inherited from PageLayout, so the casts name SceneShotPage as the owning class.
    t.field("xval", static_cast<float SceneShotPage::*>(&SceneShotPage::xval));
    t.field("xdashval", static_cast<float SceneShotPage::*>(&SceneShotPage::xdashval));
    t.field("ydashval", static_cast<float SceneShotPage::*>(&SceneShotPage::ydashval));
    t.field("zval", static_cast<float SceneShotPage::*>(&SceneShotPage::zval));
    t.op("resolutionIndependent", &SceneShotPage::resolutionIndependent);
    t.op("VisiblelityBgs", &SceneShotPage::VisiblelityBgs);
});

KESTREL_BEHAVIOUR(saveScreenshot, "saveScreenshot", [](auto& t) {
    t.field("picSave", &saveScreenshot::picSave);
    // Held per object here, so scene data can change it; the fileName of SceneShotPage is static
    // and not registered.
    t.field("fileName", &saveScreenshot::fileName);
});

} // namespace kestrel
