/*
 * Turns a trigger contact with a tagged target into points, a sound, an optional burst and one
 * more finished target, counted in static fields of MenuPage and LevelTargetmanager.
 */
#include "gamestate/Newcoincollection.h"

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace kestrel {

void Newcoincollection::onStart() {
    chime_ = &object().addBehaviour<AudioSource>();
    chime_->dopplerLevel = 0.0f;
}

void Newcoincollection::onTriggerEnter(Collider& other) {
    SceneObject& target = other.object();
    if (!target.compareTag("Coins")) return;
    // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
    log::info("Coins.....");
    MenuPage::lvlscore += kPointsPerTarget;
    // With no source yet, onStart is called here to make one, so the play call below does not meet
    // null.
    if (!chime_) onStart();
    chime_->playOneShot(coinsound, kSoundVolume);
    Scene* scene = target.scene();
    // The copy takes its pose from the target, so this has to come before the target is destroyed.
    if (burst && !burst->destroyed() && scene) {
        SceneObject& copy = scene->instantiate(*burst);
        copy.transform().setPositionAndRotation(target.transform().position(), target.transform().rotation());
        copy.setActive(true);
    }
    if (scene) scene->destroy(&target);
    ++LevelTargetmanager::TargetsFinished;
}

KESTREL_BEHAVIOUR(Newcoincollection, "Newcoincollection", [](auto& t) {
    t.field("coinsound", &Newcoincollection::coinsound);
    t.field("burst", &Newcoincollection::burst);
});

} // namespace kestrel
