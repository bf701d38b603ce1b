#include "instruments/AttitudeIndicator.h"

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void AttitudeIndicator::onFrame() {
    Vec3 heading = object().root().transform().forward();
    heading.y = 0.0f;
    heading = heading.normalized();
    // An aircraft pointing straight up has no heading. The ball then keeps last frame's turn: with
    // no look to start from, negating the pitch again would flip it every frame.
    if (heading == Vec3::zero()) return;
    // Level, along the heading (world frame).
    transform().lookAt(transform().position() + heading, Vec3::up());
    const Vec3 e = transform().localEulerAngles();
    transform().setLocalEulerAngles({-e.x, e.y, e.z});
}

KESTREL_BEHAVIOUR(AttitudeIndicator, "AttitudeIndicator", [](auto&) {});

} // namespace kestrel
