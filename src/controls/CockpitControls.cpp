/*
 * Turns controller inputs into poses of cockpit and wheel objects and into wheel brake torque.
 * Each type attaches its controllers at start, and those that move also normalise their axes and
 * capture the rest pose. Every frame applies the current input to that captured pose, never to the
 * previous frame's, so the start step has to come before the first frame.
 */
#include "controls/CockpitControls.h"

#include "math/MathUtil.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace kestrel {

void Yoke::onStart() {
    PitchController.attach(context());
    RollController.attach(context());
    // Unit axes make the travel equal to input times metres; an axis of (0, 0, 2) left as it is
    // would double it.
    PitchAxis.normalize();
    RollAxis.normalize();
    // Captured once as the base of every later pose. Reading it again after the column has moved
    // would build the deflection into the rest pose.
    InitialPosition = transform().localPosition();
    InitialRotation = transform().localRotation();
}

void Yoke::onFrame() {
    // With the controls off the column keeps its last pose and its inputs are not read at all.
    if (!Controllable) return;
    const float p = PitchController.GetAxisInput();
    // Half pitch input with the default travel slides the column 0.3 × 0.5 = 0.15 m along
    // PitchAxis.
    transform().setLocalPosition(InitialPosition + PitchAxis * (p * MaxPitchTranslationMeters));
    const float r = RollController.GetAxisInput();
    // The deflection is multiplied on the right, so RollAxis is taken in the column's own rest
    // frame; swapping the factors would turn it about the parent's axis.
    transform().setLocalRotation(InitialRotation * Quat::angleAxis(r * MaxRollDeflectionDegrees, RollAxis));
}

void RudderPedal::onStart() {
    Controller.attach(context());
    TranslateAxis.normalize();
    InitialPosition = transform().localPosition();
}

// The sign of the input chooses the direction: with the default travel, -1 puts the pedal 0.1 m
// behind its rest position along TranslateAxis and +1 puts it 0.1 m ahead.
void RudderPedal::onFrame() {
    const float a = Controller.GetAxisInput();
    transform().setLocalPosition(InitialPosition + TranslateAxis * (a * DeflectionMeters));
}

void ThrottleStick::onStart() {
    Controller.attach(context());
    ThrottleAxis.normalize();
    InitialRotation = transform().localRotation();
}

void ThrottleStick::onFrame() {
    // The clamp keeps the lever on one side of its rest pose: -1 gives 0 degrees, 0.5 gives 7.5
    // and 2 gives 15 with the default deflection.
    const float a = clamp(Controller.GetAxisInput(), 0.0f, 1.0f);
    transform().setLocalRotation(InitialRotation * Quat::angleAxis(a * MaxDeflectionDegrees, ThrottleAxis));
}

void SteerableNosewheel::onStart() {
    Controller.attach(context());
    SteerAxis.normalize();
    ModelRotationAxis.normalize();
    InitialRotation = transform().localRotation();
    // The model has its own rest rotation, since it may be mounted at a different angle from the
    // steering object.
    if (Model) InitialModelRotation = Model->transform().localRotation();
}

void SteerableNosewheel::onFrame() {
    // One angle serves both objects, so collider and model stay in step; half input gives 15
    // degrees by default.
    const float angle = Controller.GetAxisInput() * MaxDeflectionDegrees;
    // A wheel collider on or below this object turns with it, which steers the aeroplane on the ground.
    transform().setLocalRotation(InitialRotation * Quat::angleAxis(angle, SteerAxis));
    if (Model)
        Model->transform().setLocalRotation(InitialModelRotation * Quat::angleAxis(angle, ModelRotationAxis));
}

void WheelBrake::onStart() {
    Controller.attach(context());
    // May find no collider, in which case the frame step does nothing.
    Wheel = object().getBehaviour<WheelCollider>();
}

void WheelBrake::onFrame() {
    if (!Wheel) return;
    // Written every frame, so letting go of the button clears the torque, and a torque set
    // elsewhere lasts only until the next frame.
    Wheel->brakeTorque = Controller.GetButton() ? BrakeTorque : 0.0f;
}

KESTREL_BEHAVIOUR(Yoke, "Yoke", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("MaxPitchTranslationMeters", &Yoke::MaxPitchTranslationMeters);
    t.field("MaxRollDeflectionDegrees", &Yoke::MaxRollDeflectionDegrees);
    t.field("PitchAxis", &Yoke::PitchAxis);
    t.field("RollAxis", &Yoke::RollAxis);
    t.field("PitchController", &Yoke::PitchController);
    t.field("RollController", &Yoke::RollController);
    // The start step overwrites both rest pose fields with the object's actual local pose, so
    // values from scene data do not last.
    t.field("InitialPosition", &Yoke::InitialPosition);
    t.field("InitialRotation", &Yoke::InitialRotation);
});

KESTREL_BEHAVIOUR(RudderPedal, "RudderPedal", [](auto& t) {
    t.field("TranslateAxis", &RudderPedal::TranslateAxis);
    t.field("DeflectionMeters", &RudderPedal::DeflectionMeters);
    t.field("Controller", &RudderPedal::Controller);
    t.field("InitialPosition", &RudderPedal::InitialPosition);
});

KESTREL_BEHAVIOUR(ThrottleStick, "ThrottleStick", [](auto& t) {
    t.field("MaxDeflectionDegrees", &ThrottleStick::MaxDeflectionDegrees);
    t.field("ThrottleAxis", &ThrottleStick::ThrottleAxis);
    t.field("Controller", &ThrottleStick::Controller);
    t.field("InitialRotation", &ThrottleStick::InitialRotation);
});

KESTREL_BEHAVIOUR(SteerableNosewheel, "SteerableNosewheel", [](auto& t) {
    t.field("MaxDeflectionDegrees", &SteerableNosewheel::MaxDeflectionDegrees);
    t.field("SteerAxis", &SteerableNosewheel::SteerAxis);
    t.field("Model", &SteerableNosewheel::Model);
    t.field("ModelRotationAxis", &SteerableNosewheel::ModelRotationAxis);
    t.field("Controller", &SteerableNosewheel::Controller);
    t.field("InitialRotation", &SteerableNosewheel::InitialRotation);
    t.field("InitialModelRotation", &SteerableNosewheel::InitialModelRotation);
});

KESTREL_BEHAVIOUR(WheelBrake, "WheelBrake", [](auto& t) {
    t.field("BrakeTorque", &WheelBrake::BrakeTorque);
    t.field("Controller", &WheelBrake::Controller);
    t.field("Wheel", &WheelBrake::Wheel);
});

} // namespace kestrel
