/*
 * Scale is recomputed each frame from the accumulated age, while the rise is added to the current
 * position, so other movement of the object is kept.
 */
#include "effects/BurstEffect.h"

#include <algorithm>

#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"

namespace kestrel {

void BurstEffect::onStart() {
    age_ = 0.0f;
    transform().setLocalScale(startScale);
}

void BurstEffect::onFrame() {
    const float dt = context().clock.deltaTime();
    age_ += dt;
    // A growTime of 0 skips the division and shows endScale from the first frame.
    const float t = growTime > 0 ? std::clamp(age_ / growTime, 0.0f, 1.0f) : 1.0f;
    // Halfway through, t = 0.5 gives 1 - 0.125 = 0.875 of the growth.
    const float e = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); // ease out
    transform().setLocalScale(startScale + (endScale - startScale) * e);
    if (riseSpeed != 0.0f) transform().setPosition(transform().position() + Vec3{0, riseSpeed * dt, 0});
    // Kept last, so nothing touches the object after its destruction is requested.
    if (lifetime > 0.0f && age_ >= lifetime) object().scene()->destroy(&object());
}

KESTREL_BEHAVIOUR(BurstEffect, "BurstEffect", [](auto& t) {
    t.field("startScale", &BurstEffect::startScale);
    t.field("endScale", &BurstEffect::endScale);
    t.field("growTime", &BurstEffect::growTime);
    t.field("riseSpeed", &BurstEffect::riseSpeed);
    t.field("lifetime", &BurstEffect::lifetime);
});

} // namespace kestrel
