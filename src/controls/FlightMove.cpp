#include "controls/FlightMove.h"

#include <cstdio>
#include <string>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {
// Pitch and turn steps per physics step, degrees about the object's own axes.
constexpr float kPitchStep = 0.2f;
constexpr float kTurnYaw = 1.5f;
constexpr float kTurnSide = 0.7f;
// Limits on the world rotation's quaternion components: x = -0.5 is 60 degrees nose-up in a pure
// pitch; the nose-down limit mirrors it. |y| > 0.5 means the heading has swung past 60 degrees.
constexpr float kPitchLimit = 0.5f;
constexpr float kHeadingSwitch = 0.5f;

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
} // namespace

float FlightMove::axis(const char* name) const {
    const Input& input = context().input;
    return input.axis(name);
}

float FlightMove::horizontal() const {
    return axis("Horizontal") * force;
}
float FlightMove::vertical() const {
    return axis("Vertical") * force;
}
float FlightMove::takeoff() const {
    return axis("Jump") * force;
}

void FlightMove::onStart() {
    currentAlitude = transform().position().y;
}

void FlightMove::onFrame() {
    currentAlitude = transform().position().y;
    if (currentAlitude > kTakenOffHeight) {
        isTakenOff = true;
        currentSpeed = kCruiseSpeed;
    }
    // After the height test on purpose: holding "Jump" wins in the same frame.
    const float t = takeoff();
    if (t > 0.0f) currentSpeed = t;
}

void FlightMove::onPhysicsStep() {
    Transform& tf = transform();
    log::info("Y rot" + number(tf.rotation().y));

    const float v = vertical();
    const Quat rot = tf.rotation();
    if (v > 0.0f) {
        if (rot.x > -kPitchLimit) tf.rotate(Vec3{-kPitchStep, 0, 0});
    } else if (v < 0.0f) {
        if (rot.x < kPitchLimit) tf.rotate(Vec3{kPitchStep, 0, 0});
    } else if (isTakenOff && rot.x < 0.0f) {
        // Let go: the nose settles back towards level.
        tf.rotate(Vec3{kPitchStep, 0, 0});
    }

    tf.setPosition(tf.position() + tf.forward() * (currentSpeed * context().clock.deltaTime()));

    const float h = horizontal();
    const float y = tf.rotation().y;
    if (h > 0.0f) {
        tf.rotate(y < -kHeadingSwitch ? Vec3{-kTurnSide, kTurnYaw, 0} : Vec3{0, kTurnYaw, kTurnSide});
    } else if (h < 0.0f) {
        tf.rotate(y > kHeadingSwitch ? Vec3{-kTurnSide, -kTurnYaw, 0} : Vec3{0, -kTurnYaw, -kTurnSide});
    }
}

std::string FlightMove::debugText() const {
    return "takeoff" + number(takeoff());
}

void FlightMove::onGui() {
    context().renderer.guiLabel({40, 40, 100, 100}, debugText(), 20);
}

KESTREL_BEHAVIOUR(FlightMove, "FlightMove", [](auto& t) {
    t.field("force", &FlightMove::force);
    t.field("currentAlitude", &FlightMove::currentAlitude);
    t.field("currentSpeed", &FlightMove::currentSpeed);
    t.field("isTakenOff", &FlightMove::isTakenOff);
});

} // namespace kestrel
