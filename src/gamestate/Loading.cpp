#include "gamestate/Loading.h"

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"

namespace kestrel {

void Loading::onLoad() {
    invoke("loadlvl", kForwardDelay);
}

void Loading::loadlvl() {
    // An empty or unknown name, or a scene that cannot be loaded, fails in the scene manager, which
    // logs it and shows it on the screen; the loading scene stays, and onFrame takes the player back.
    SceneManager& scenes = context().scenes;
    forwarded_ = true;
    failuresBeforeForward_ = scenes.failedLoadCount();
    scenes.load(levelName);
}

void Loading::onFrame() {
    SceneManager& scenes = context().scenes;
    if (!forwarded_) return;
    if (backToMenuIn_ < 0.0f) {
        // Still here after a successful forward only until the next frame ends this scene.
        if (scenes.failedLoadCount() == failuresBeforeForward_) return;
        backToMenuIn_ = kFailedForwardSeconds;
    }
    // Real time: a time scale left at 0 must not keep the player on this page.
    backToMenuIn_ -= context().clock.unscaledDeltaTime();
    if (backToMenuIn_ <= 0.0f) {
        forwarded_ = false;
        backToMenuIn_ = -1.0f;
        scenes.load("Menu");
    }
}

KESTREL_BEHAVIOUR(Loading, "Loading", [](auto& t) { t.op("loadlvl", &Loading::loadlvl); });

} // namespace kestrel
