#include "gamestate/Loading.h"

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

void Loading::onLoad() {
    invoke("loadlvl", kForwardDelay);
}

void Loading::loadlvl() {
    // An empty or unknown name fails in the scene manager, which logs it; the loading scene stays.
    if (SceneManager* scenes = context().scenes) scenes->load(levelName);
}

KESTREL_BEHAVIOUR(Loading, "Loading", [](auto& t) { t.op("loadlvl", &Loading::loadlvl); });

} // namespace kestrel
