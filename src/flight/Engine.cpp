/*
 * Turns two buttons into thrust, sound and propeller motion through one number, CurrentRPM. Each
 * frame the handler of the current state may set DesiredRPM, and CurrentRPM moves part of the way
 * towards it; run-sound pitch and volume, the propeller model and its spin follow from the result.
 * The physics step turns the same CurrentRPM into a force on the rigid body without looking at the
 * state. onStart must come first, since it attaches the controllers, finds the body and makes the
 * sound sources.
 */
#include "flight/Engine.h"

#include <cmath>

#include "flight/Conversions.h"
#include "flight/EngineMath.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {
const char* trueFalse(bool v) {
    return v ? "True" : "False";
}

// Shows or hides a model by its renderers; the object itself stays active.
void showModel(SceneObject& model, bool shown) {
    for (RenderComponent* r : model.getBehaviours<RenderComponent>())
        r->setEnabled(shown);
}
} // namespace

void Engine::onStart() {
    ThrottleController.attach(context());
    EngineStartController.attach(context());
    // The body is looked up on the root object, so the engine may sit on a child. Without a body,
    // onFrame handles only the throttle button and its latch.
    Parent = object().root().getBehaviour<RigidBody>();
    CurrentEngineState = EngineState::Off;
    if (EngineStartClip) {
        EngineStart = &object().addBehaviour<AudioSource>();
        EngineStart->clip = EngineStartClip;
        EngineStart->loop = false;
        EngineStart->dopplerLevel = 0.0f;
    }
    // The run sound plays, looped, from the start; below a tenth of idle it is silent.
    EngineRunVolume = 1.0f;
    if (EngineRunClip) {
        EngineRun = &object().addBehaviour<AudioSource>();
        EngineRun->clip = EngineRunClip;
        EngineRun->loop = true;
        EngineRun->play();
        // Read once, before onFrame starts overwriting the source's volume; taking an already
        // faded volume as the full one would shrink it again and again.
        EngineRunVolume = EngineRun->volume;
        EngineRun->dopplerLevel = 0.0f;
    }
    checkSettings();
}

void Engine::checkSettings() {
    const std::string name = "Engine \"" + object().name() + "\": ";
    if (!(MaxRPM != IdleRPM))
        log::warning(
            name +
            "MaxRPM equals IdleRPM; it gives no thrust at or below that speed and full thrust above it.");
    if (IdleRPM == 0.0f) log::warning(name + "IdleRPM is 0; the run sound is at full volume at any speed.");
    if (!EngineStartClip || !EngineRunClip)
        log::warning(name + "a sound clip is missing; without a start clip the starter finishes at once.");
    if (AnimatedPropellerPivot && AnimatedPropellerPivotRotateAxis.normalized() == Vec3::zero())
        log::warning(name +
                     "AnimatedPropellerPivotRotateAxis has no direction; the propeller does not turn.");
    if (PercentageForceAppliedVSAirspeedKTS.empty())
        log::warning(name + "PercentageForceAppliedVSAirspeedKTS has no keys; the engine gives no thrust.");
}

bool Engine::startSoundPlaying() const {
    // Without a start clip the start sound counts as already finished.
    return EngineStart && EngineStart->isPlaying();
}

void Engine::onFrame() {
    // This read advances the controller's press state, so it runs once per frame. It comes ahead
    // of the Parent check: the latch flips even without a body.
    if (ThrottleController.GetButtonPressed()) {
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        log::info("Pressed  start engine");
        startEngineThrottle = !startEngineThrottle;
        log::info(std::string("startEngineThrottle") + trueFalse(startEngineThrottle));
        // Either direction of the latch enters Running. If it was just switched off, UpdateRunning
        // stops the run sound and goes to Off in this same frame.
        CurrentEngineState = EngineState::Running;
    }
    // A Reflected axis reads float, Vec2 or Vec3 fields; the bool itself would read as 0 there.
    ThrottleLatch = startEngineThrottle ? 1.0f : 0.0f;
    if (!Parent) return;

    switch (CurrentEngineState) {
    case EngineState::Running:
        UpdateRunning();
        break;
    case EngineState::Starting:
        UpdateStarting();
        break;
    case EngineState::Off:
        UpdateOff();
        break;
    }

    const float dt = context().clock.deltaTime();
    // Runs after the state handler so that it uses this frame's target. From 0 towards 2800 with
    // RPMLerpSpeed 1.5 and dt 0.02 the fraction is 0.03: 84 RPM after one frame, about 165 after
    // two.
    CurrentRPM = flight::approachRPM(CurrentRPM, DesiredRPM, RPMLerpSpeed, dt);
    // Each step starts from the previous value, so a single non-number would otherwise stay for
    // good.
    if (!std::isfinite(CurrentRPM)) CurrentRPM = 0.0f;

    const float knots = Parent->velocity().length() * flight::kKnotsPerMetrePerSecond;
    runPitch = flight::enginePitch(CurrentRPM, knots, RPMToAddPerKTOfSpeed, IdleRPM, MaxRPM, PitchAtIdleRPM,
                                   PitchAtMaxRPM);
    runVolume = flight::engineVolume(CurrentRPM, IdleRPM, EngineRunVolume);
    if (EngineRun) {
        EngineRun->pitch = runPitch;
        EngineRun->volume = runVolume;
    }

    if (SlowPropeller && FastPropeller) {
        // Exactly at the threshold the slow model still shows.
        const bool fast = CurrentRPM > RPMToUseFastProp;
        showModel(*SlowPropeller, !fast);
        showModel(*FastPropeller, fast);
    }
    // One RPM is 360 / 60 = 6 degrees per second, so 400 RPM at dt 0.02 turns the pivot 48
    // degrees.
    if (AnimatedPropellerPivot)
        AnimatedPropellerPivot->transform().rotate(AnimatedPropellerPivotRotateAxis,
                                                   dt * (CurrentRPM * 360.0f / 60.0f), Space::Self);
}

void Engine::UpdateOff() {
    if (EngineStart && EngineStart->isPlaying()) EngineStart->stop();
    if (Controllable && EngineStartController.GetButton()) {
        if (EngineStart) {
            EngineStart->stop();
            EngineStart->play();
        }
        CurrentEngineState = EngineState::Starting;
    }
    DesiredRPM = 0.0f;
}

void Engine::UpdateStarting() {
    if (Controllable && EngineStartController.GetButton()) {
        // The button must stay down until the start sound ends; with no start clip this passes on
        // the first Starting frame. Letting go earlier stops the sound and returns to Off.
        if (!startSoundPlaying()) CurrentEngineState = EngineState::Running;
    } else {
        if (EngineStart) EngineStart->stop();
        CurrentEngineState = EngineState::Off;
    }
    DesiredRPM = IdleRPM;
}

void Engine::UpdateRunning() {
    if (EngineStart && EngineStart->isPlaying()) EngineStart->stop();
    if (startEngineThrottle) {
        // A run sound that is already playing goes on undisturbed.
        if (EngineRun) EngineRun->play();
        DesiredRPM = IdleRPM + (MaxRPM - IdleRPM);
    } else {
        if (EngineRun) EngineRun->stop();
        // DesiredRPM keeps its old value until UpdateOff clears it on the next frame. CurrentRPM
        // then sinks gradually, so thrust fades out down to idle speed rather than stopping at
        // once.
        CurrentEngineState = EngineState::Off;
    }
}

void Engine::onPhysicsStep() {
    if (!Parent) return;
    const float power = flight::enginePower(CurrentRPM, IdleRPM, MaxRPM);
    const float knots = Parent->velocity().length() * flight::kKnotsPerMetrePerSecond;
    const float percentage = PercentageForceAppliedVSAirspeedKTS.evaluate(knots, thrustHint_);
    // With idle 400, max 2800 and 1600 RPM, power is 0.5; ForceAtMaxRPM 4000 gives 2000 N, and a
    // curve value of 80 leaves 1600 N.
    Vec3 force = transform().forward() * (power * ForceAtMaxRPM) * (percentage * 0.01f);
    if (!isFinite(force)) {
        // The flag keeps a lasting bad setting from logging on every physics step.
        if (!reportedThrust_) {
            reportedThrust_ = true;
            log::warning("Engine \"" + object().name() + "\": thrust is not a number (ForceAtMaxRPM " +
                         std::to_string(ForceAtMaxRPM) + "); applying none.");
        }
        force = Vec3::zero();
    }
    Thrust = force;
    Parent->addForceAtPosition(force, transform().position());
}

KESTREL_ENUM(EngineState, {"Off", EngineState::Off}, {"Starting", EngineState::Starting},
             {"Running", EngineState::Running});

KESTREL_BEHAVIOUR(Engine, "Engine", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("startEngineThrottle", &Engine::startEngineThrottle);
    t.field("ThrottleLatch", &Engine::ThrottleLatch);
    t.field("AnimatedPropellerPivot", &Engine::AnimatedPropellerPivot);
    t.field("AnimatedPropellerPivotRotateAxis", &Engine::AnimatedPropellerPivotRotateAxis);
    t.field("SlowPropeller", &Engine::SlowPropeller);
    t.field("FastPropeller", &Engine::FastPropeller);
    t.field("RPMToUseFastProp", &Engine::RPMToUseFastProp);
    t.field("IdleRPM", &Engine::IdleRPM);
    t.field("MaxRPM", &Engine::MaxRPM);
    t.field("ForceAtMaxRPM", &Engine::ForceAtMaxRPM);
    t.field("PercentageForceAppliedVSAirspeedKTS", &Engine::PercentageForceAppliedVSAirspeedKTS);
    t.field("RPMToAddPerKTOfSpeed", &Engine::RPMToAddPerKTOfSpeed);
    t.field("RPMLerpSpeed", &Engine::RPMLerpSpeed);
    t.field("EngineStartClip", &Engine::EngineStartClip);
    t.field("EngineRunClip", &Engine::EngineRunClip);
    t.field("PitchAtIdleRPM", &Engine::PitchAtIdleRPM);
    t.field("PitchAtMaxRPM", &Engine::PitchAtMaxRPM);
    t.field("CurrentEngineState", &Engine::CurrentEngineState);
    t.field("Thrust", &Engine::Thrust);
    t.field("ThrottleController", &Engine::ThrottleController);
    t.field("EngineStartController", &Engine::EngineStartController);
    t.field("CurrentRPM", &Engine::CurrentRPM);
    t.field("DesiredRPM", &Engine::DesiredRPM);
    t.field("EngineRunVolume", &Engine::EngineRunVolume);
});

} // namespace kestrel
