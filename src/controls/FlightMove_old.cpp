#include "controls/FlightMove_old.h"

#include <cstdio>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {
// Runway credit used per frame of held throttle.
constexpr float kRunwayStep = 0.1f;
// Flying mode: yaw per frame of held "Horizontal", and pitch per frame of held "Vertical" (degrees).
constexpr float kYawStep = 0.9f;
constexpr float kPitchStep = 0.2f;
// The pitch window (degrees in [0, 360)) within which the nose still rises: up to 50 degrees nose-up
// (310) and down to 60 degrees nose-down.
constexpr float kPitchWindowHigh = 310.0f;
constexpr float kPitchWindowLow = 60.0f;
// Forward push while climbing, newtons in the body's own frame.
constexpr float kClimbPush = 10.0f;

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
} // namespace

std::string FlightMove_old::altitudeText() const {
    return number(currentAltitude);
}
std::string FlightMove_old::speedText() const {
    return "CurrentSpeed" + number(currentSpeed);
}

void FlightMove_old::onGui() {
    Renderer& r = context().renderer;
    r.guiLabel({10, 10, 100, 100}, altitudeText(), 20);
    r.guiLabel({40, 40, 100, 100}, speedText(), 20);
}

void FlightMove_old::onStart() {
    body_ = object().getBehaviour<RigidBody>();
    currentEulerAngles = transform().localEulerAngles();
}

void FlightMove_old::onFrame() {
    isFlightTakeOff = runWayTimer < 0.0f;
    currentAltitude = transform().position().y;
    if (!isFlightTakeOff)
        drive();
    else
        fly();
}

void FlightMove_old::drive() {
    const Input& input = context().input;
    if (!input.button("Vertical")) return;
    runWayTimer -= kRunwayStep;
    // Set only while held: letting go leaves the last torque on the wheels.
    const float torque = maxTorque * input.axis("Vertical");
    for (WheelCollider* w : {wheelFL, wheelRR, wheelRL})
        if (w) w->motorTorque = torque;
}

void FlightMove_old::fly() {
    const Input& input = context().input;
    Transform& tf = transform();
    if (input.button("Horizontal")) {
        tf.rotate(Vec3{0, input.axis("Horizontal") > 0.0f ? kYawStep : -kYawStep, 0});
        // The push that goes with a turn; nothing sets currentSpeed, so it is zero unless scene data does.
        const float push = currentSpeed / 10.0f * (currentEulerAngles.y > 180.0f ? -1.0f : 1.0f);
        if (body_) body_->addForce(tf.forward() * push);
    }
    if (input.button("Vertical")) {
        if (body_) body_->useGravity = false;
        const float pitch = tf.localEulerAngles().x;
        if (pitch > kPitchWindowHigh || pitch < kPitchWindowLow) currentEulerAngles.x = pitch - kPitchStep;
        tf.setLocalEulerAngles(currentEulerAngles);
        enableLerp = true;
        if (body_) body_->addRelativeForce({0, 0, kClimbPush});
    } else {
        log::info(enableLerp ? "True" : "False");
    }
}

KESTREL_BEHAVIOUR(FlightMove_old, "FlightMove_old", [](auto& t) {
    t.field("wheelFL", &FlightMove_old::wheelFL);
    t.field("wheelRL", &FlightMove_old::wheelRL);
    t.field("wheelRR", &FlightMove_old::wheelRR);
    t.field("maxTorque", &FlightMove_old::maxTorque);
    t.field("isFlightTakeOff", &FlightMove_old::isFlightTakeOff);
    t.field("runWayTimer", &FlightMove_old::runWayTimer);
    t.field("currentEulerAngles", &FlightMove_old::currentEulerAngles);
    t.field("enableLerp", &FlightMove_old::enableLerp);
    t.field("currentAltitude", &FlightMove_old::currentAltitude);
    t.field("currentSpeed", &FlightMove_old::currentSpeed);
});

} // namespace kestrel
