#include "overlays/PhotoPageOpener.h"

#include "overlays/SceneShotPage.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

bool pressedOn(const SceneObject* o, Vec2 p) {
    const ScreenImage* picture = o ? o->getBehaviour<ScreenImage>() : nullptr;
    return picture && picture->visible() && picture->hitTest(p);
}

} // namespace

void PhotoPageOpener::onFrame() {
    const Context& ctx = context();
    if (!ctx.input || !ctx.input->pointerDown()) return;
    const Vec2 p = ctx.input->pointerPosition();
    if (page_) {
        if (page_->destroyed()) {
            page_ = nullptr;
        } else if (pressedOn(page_->findChild("menudown/NextBtn"), p)) {
            object().scene()->destroy(page_);
            page_ = nullptr;
        } else if (pressedOn(page_->findChild("menudown/Fb"), p)) {
            // A copy to share: saveScreenshot captures the page into its own file when it starts.
            object().scene()->createObject("PhotoShare", page_).addBehaviour<saveScreenshot>();
        }
        return;
    }
    // A frozen game would never reach the capture.
    if (!pressedOn(&object(), p) || !ctx.assets || (ctx.clock && ctx.clock->timeScale() == 0.0f)) return;
    std::string error;
    page_ = SceneLoader::instantiatePrefab(*object().scene(), Page, nullptr, *ctx.assets, error);
    if (!page_) log::error("Photo page: " + error);
}

KESTREL_BEHAVIOUR(PhotoPageOpener, "PhotoPageOpener",
                  [](auto& t) { t.field("Page", &PhotoPageOpener::Page); });

} // namespace kestrel
