/*
 * Turns a tagged collision into an effect and a delayed scene change. onCollisionEnter picks the
 * template, raises levelFailBool and starts wait(), which loads the scene after the delay if the
 * flag is still up. Overlapping waits share that flag, so the first to finish clears it and the
 * others end without loading again.
 */
#include "gamestate/LevelFail.h"

#include "platform/log/Log.h"
#include "platform/physics/Collision.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

namespace {
const char* boolText(bool b) {
    return b ? "True" : "False";
}
} // namespace

void LevelFail::onStart() {
    levelFailBool = false;
}

void LevelFail::onCollisionEnter(const Collision& collision) {
    const std::string& tag = collision.tag();
    log::info("Failtag" + tag);
    SceneObject* effect = nullptr;
    if (tag == "WaterEffect") {
        effect = partical_Obj;
    } else if (tag == "BlastEffect") {
        log::info("Failtag" + tag);
        effect = partical_Exp;
    } else {
        // Contacts with other tags leave here, before the flag is raised or a wait begins.
        return;
    }
    levelFailBool = true;
    // A missing or destroyed template costs the effect and logs a warning; the level still fails.
    if (effect && !effect->destroyed()) {
        SceneObject& copy = object().scene()->instantiate(*effect);
        copy.transform().setPosition(transform().position());
        copy.transform().setRotation(Quat::identity());
        copy.setActive(true);
    } else {
        log::warning("LevelFail on \"" + object().name() + "\": no effect template for " + tag);
    }
    startSequence(wait());
}

Sequence LevelFail::wait() {
    log::info(std::string("level fail.....") + boolText(levelFailBool));
    co_await waitSeconds(kFailDelay);
    if (levelFailBool) {
        context().scenes.load("LevelFail");
        levelFailBool = false;
        log::info(std::string("level fail page .....") + boolText(levelFailBool));
    }
}

KESTREL_BEHAVIOUR(LevelFail, "LevelFail", [](auto& t) {
    t.field("partical_Obj", &LevelFail::partical_Obj);
    t.field("partical_Exp", &LevelFail::partical_Exp);
    t.field("levelFailBool", &LevelFail::levelFailBool);
});

} // namespace kestrel
