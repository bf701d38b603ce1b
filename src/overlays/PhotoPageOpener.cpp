/*
 * Keeps at most one photo page in page_ and opens, closes or shares it on a key, a press on its
 * own picture or a call from PhotoPageButton. The page holds no link to its opener, so a button
 * finds it by comparing its own topmost object with each opener's page().
 */
#include "overlays/PhotoPageOpener.h"

#include "overlays/SceneShotPage.h"
#include "platform/data/AssetStore.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

bool pressedOn(const SceneObject* o, Vec2 p) {
    const ScreenImage* picture = o ? o->getBehaviour<ScreenImage>() : nullptr;
    return picture && picture->visible() && picture->hitTest(p);
}

bool wentDown(const Input& input, const char* name) {
    return input.hasButton(name) && input.buttonDown(name);
}

} // namespace

void PhotoPageOpener::onFrame() {
    const Context& ctx = context();
    // Something else may have destroyed the page; open() tests the bare pointer, so a stale one
    // would block every later opening.
    if (page_ && page_->destroyed()) page_ = nullptr;
    Input& input = ctx.input;
    // "Pause" counts only while a page is open; otherwise it is left for the pause page.
    if (wentDown(input, "Photo") || (page_ && wentDown(input, "Pause"))) {
        // close() returns nothing, so the comma supplies true. open() may refuse, and then the key
        // stays available to others.
        const bool acted = page_ ? (close(), true) : open();
        // Taken, so the Escape that closed the page does not pause the level as well.
        if (acted) input.consumeButtons();
        // Leaving here keeps a pointer press in the same frame from reopening a page just closed.
        return;
    }
    // While the page is open it covers this button, so the press never arrives here.
    if (!page_ && input.pointerDown() && pressedOn(&object(), input.pointerPosition())) open();
}

bool PhotoPageOpener::open() {
    const Context& ctx = context();
    if (page_ || ctx.clock.timeScale() == 0.0f) return false;
    // The page is created without a parent, which PhotoPageButton relies on when it climbs to the
    // root.
    const auto page = SceneLoader::instantiatePrefab(*object().scene(), Page, nullptr, ctx.assets);
    if (!page) {
        log::error("Photo page: " + page.error());
        return false;
    }
    page_ = page.value();
    return true;
}

void PhotoPageOpener::close() {
    if (page_ && !page_->destroyed()) object().scene()->destroy(page_);
    // Cleared at once, so pageOpen() is false from here on, whenever the scene finishes the
    // removal.
    page_ = nullptr;
}

void PhotoPageOpener::share() {
    // saveScreenshot captures the page into its own file when it starts.
    if (pageOpen()) object().scene()->createObject("PhotoShare", page_).addBehaviour<saveScreenshot>();
}

void PhotoPageButton::onPressed() {
    const SceneObject* root = &object();
    while (root->parent())
        root = root->parent();
    for (PhotoPageOpener* opener : object().scene()->findBehaviours<PhotoPageOpener>()) {
        if (opener->page() != root) continue;
        if (Action == "close")
            opener->close();
        else if (Action == "share")
            opener->share();
        return;
    }
}

KESTREL_BEHAVIOUR(PhotoPageOpener, "PhotoPageOpener",
                  [](auto& t) { t.field("Page", &PhotoPageOpener::Page); });
KESTREL_BEHAVIOUR(PhotoPageButton, "PhotoPageButton",
                  [](auto& t) { t.field("Action", &PhotoPageButton::Action); });

} // namespace kestrel
