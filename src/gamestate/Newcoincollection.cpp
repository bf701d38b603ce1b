#include "gamestate/Newcoincollection.h"

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace kestrel {

void Newcoincollection::onTriggerEnter(Collider& other) {
    SceneObject& target = other.object();
    if (!target.compareTag("Coins")) return;
    log::info("Coins.....");
    MenuPage::lvlscore += kPointsPerTarget;
    AudioSource* source = object().getBehaviour<AudioSource>();
    if (!source) source = &object().addBehaviour<AudioSource>();
    source->playOneShot(coinsound, kSoundVolume);
    if (Scene* scene = target.scene()) scene->destroy(&target);
    ++LevelTargetmanager::TargetsFinished;
}

KESTREL_BEHAVIOUR(Newcoincollection, "Newcoincollection", [](auto& t) { t.field("coinsound", &Newcoincollection::coinsound); });

} // namespace kestrel
