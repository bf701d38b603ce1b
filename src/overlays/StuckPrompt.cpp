/*
 * Times how long the player's aeroplane has been stuck and offers a retry once that has lasted
 * long enough. Each frame stuckNow() judges the aeroplane, onFrame() advances or clears the timer,
 * and show() switches the button and labels; a press then leads to retry(). The checks and the
 * display read component pointers cached by refresh(), so it has to run before either uses them.
 */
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

void StuckPrompt::refresh(const SceneObject* plane) const {
    const Scene* scene = object().scene();
    // Outside a scene nothing tells when the tree changes: looked up every time.
    const std::uint64_t version = scene ? scene->structureVersion() : ~std::uint64_t{0};
    // Both keys must match: a changed tree may have replaced the components behind the cached
    // pointers, and another tagged object has its own body and crash flags.
    if (scene && version == seenVersion_ && plane == seenPlane_) return;
    seenVersion_ = version;
    seenPlane_ = plane;
    body_ = plane ? plane->getBehaviour<RigidBody>() : nullptr;
    fails_.clear();
    if (plane)
        for (const LevelFail* f : plane->getBehavioursInChildren<LevelFail>(true))
            fails_.push_back(f);
    button_ = object().getBehaviour<ScreenImage>();
    texts_ = object().getBehavioursInChildren<ScreenText>(true);
}

bool StuckPrompt::stuckNow() const {
    const Scene* scene = object().scene();
    const SceneObject* plane = scene ? scene->findWithTag("Player") : nullptr;
    refresh(plane);
    const RigidBody* body = body_;
    if (!body) return false;
    // A crash ends the level by itself.
    for (const LevelFail* fail : fails_)
        if (fail->object().activeInHierarchy()) {
            // Only the first active flag in tree order decides; the break leaves later ones
            // unread.
            if (fail->levelFailBool) return false;
            break;
        }
    const float speed = body->velocity().length();
    // Tested before the rest check, which is stricter: with the defaults, up.y of 0.2 at 1.5 m/s
    // is stuck here, though 1.5 is too fast to count as rest below.
    if (plane->transform().up().y < UprightMinimum && speed < OverturnedSpeed) return true;
    if (speed >= RestSpeed || body->angularVelocity().length() >= RestTurnRate) return false;
    bool onRunway = false;
    if (Runway) {
        // In the runway's own frame the test is a plain rectangle whichever way the runway points,
        // and height is ignored. With the defaults, local (10, 3, -600) is on it and (16, 0, 0) is
        // off.
        const Vec3 local = Runway->transform().inverseTransformPoint(plane->transform().position());
        onRunway = std::fabs(local.x) <= RunwayHalfWidth && std::fabs(local.z) <= RunwayHalfLength;
    }
    // With no runway found this is true, so an aeroplane at rest anywhere counts as stuck.
    return !onRunway;
}

void StuckPrompt::onFrame() {
    const Context& ctx = context();
    const float dt = ctx.clock.deltaTime();
    // A single frame that is not stuck discards the time gathered: 4.9 s and then a movement
    // starts again from 0. An open pause page hides the prompt but does not clear the timer.
    stuckTime = stuckNow() ? stuckTime + dt : 0.0f;
    const PausePages* page = object().scene() ? object().scene()->findBehaviour<PausePages>() : nullptr;
    show(stuckTime >= StuckSeconds && !(page && page->isOpen()));
    // A hidden prompt takes no input, so Submit cannot reload the level during normal flight.
    if (!shown_) return;
    const Input& input = ctx.input;
    const ScreenImage* button = button_;
    const bool pressed = input.pointerDown() && button && button->hitTest(input.pointerPosition());
    if (pressed || (input.hasButton("Submit") && input.buttonDown("Submit"))) retry();
}

void StuckPrompt::show(bool shown) {
    shown_ = shown;
    refresh(seenPlane_);
    if (button_) button_->setEnabled(shown);
    for (ScreenText* text : texts_)
        if (text->object().activeInHierarchy()) text->setEnabled(shown);
}

void StuckPrompt::retry() {
    // As the pause page's retry: the level's score and coins go back to 0 and time runs.
    if (PausePages* page = object().scene()->findBehaviour<PausePages>()) {
        page->retry();
        return;
    }
    const Context& ctx = context();
    // These are static members, so a scene load alone would not reset them.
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
    // Running state rather than a setting: onStart() puts it back to 0.
    t.field("stuckTime", &StuckPrompt::stuckTime);
});

} // namespace kestrel
