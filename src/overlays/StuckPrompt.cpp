#include "overlays/StuckPrompt.h"

#include <cmath>
#include <string>

#include "gamestate/LevelFail.h"
#include "gamestate/MenuPage.h"
#include "overlays/PausePages.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

void StuckPrompt::onStart() {
    if (!Runway) Runway = context().scenes.find("Runway");
    stuckTime = 0.0f;
    show(false);
}

bool StuckPrompt::stuckNow() const {
    const Scene* scene = object().scene();
    const SceneObject* plane = scene ? scene->findWithTag("Player") : nullptr;
    const RigidBody* body = plane ? plane->getBehaviour<RigidBody>() : nullptr;
    if (!body) return false;
    // A crash ends the level by itself.
    if (const LevelFail* fail = plane->getBehaviourInChildren<LevelFail>(); fail && fail->levelFailBool)
        return false;
    const float speed = body->velocity().length();
    if (plane->transform().up().y < UprightMinimum && speed < OverturnedSpeed) return true;
    if (speed >= RestSpeed || body->angularVelocity().length() >= RestTurnRate) return false;
    bool onRunway = false;
    if (Runway) {
        const Vec3 local = Runway->transform().inverseTransformPoint(plane->transform().position());
        onRunway = std::fabs(local.x) <= RunwayHalfWidth && std::fabs(local.z) <= RunwayHalfLength;
    }
    return !onRunway;
}

void StuckPrompt::onFrame() {
    const Context& ctx = context();
    const float dt = ctx.clock.deltaTime();
    stuckTime = stuckNow() ? stuckTime + dt : 0.0f;
    const PausePages* page = object().scene() ? object().scene()->findBehaviour<PausePages>() : nullptr;
    show(stuckTime >= StuckSeconds && !(page && page->isOpen()));
    if (!shown_) return;
    const Input& input = ctx.input;
    const ScreenImage* button = object().getBehaviour<ScreenImage>();
    const bool pressed = input.pointerDown() && button && button->hitTest(input.pointerPosition());
    if (pressed || (input.hasButton("Submit") && input.buttonDown("Submit"))) retry();
}

void StuckPrompt::show(bool shown) {
    shown_ = shown;
    if (ScreenImage* button = object().getBehaviour<ScreenImage>()) button->setEnabled(shown);
    for (ScreenText* text : object().getBehavioursInChildren<ScreenText>())
        text->setEnabled(shown);
}

void StuckPrompt::retry() {
    // As the pause page's retry: the level's score and coins go back to 0 and time runs.
    if (PausePages* page = object().scene()->findBehaviour<PausePages>()) {
        page->retry();
        return;
    }
    const Context& ctx = context();
    MenuPage::lvlcoins = 0.0f;
    MenuPage::lvlscore = 0;
    ctx.scenes.load("level" + std::to_string(MenuPage::currentLevel));
    ctx.clock.setTimeScale(1.0f);
}

KESTREL_BEHAVIOUR(StuckPrompt, "StuckPrompt", [](auto& t) {
    t.field("StuckSeconds", &StuckPrompt::StuckSeconds);
    t.field("RestSpeed", &StuckPrompt::RestSpeed);
    t.field("RestTurnRate", &StuckPrompt::RestTurnRate);
    t.field("OverturnedSpeed", &StuckPrompt::OverturnedSpeed);
    t.field("UprightMinimum", &StuckPrompt::UprightMinimum);
    t.field("Runway", &StuckPrompt::Runway);
    t.field("RunwayHalfWidth", &StuckPrompt::RunwayHalfWidth);
    t.field("RunwayHalfLength", &StuckPrompt::RunwayHalfLength);
    t.field("stuckTime", &StuckPrompt::stuckTime);
});

} // namespace kestrel
