#include "flight/GroundEffect.h"

#include <cmath>

#include "flight/GroundEffectMath.h"
#include "platform/log/Log.h"
#include "platform/physics/LayerMaskField.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void GroundEffect::onStart() {
    RayCastAxis.normalize();
    const std::string name = "GroundEffect \"" + object().name() + "\": ";
    if (RayCastAxis == Vec3::zero()) log::warning(name + "RayCastAxis has no direction; no ground effect.");
    // An empty curve reads 0, which would take all lift (or drag) away next to the ground; such a
    // curve is taken as "no ground effect" instead.
    if (CLHeightVsChord.empty())
        log::warning(name + "CLHeightVsChord has no keys; the lift multiplier stays 1.");
    if (CDHeightVsSpan.empty())
        log::warning(name + "CDHeightVsSpan has no keys; the drag multiplier stays 1.");
}

void GroundEffect::GetGroundEffectCoefficients(Vec3 PointA, Vec3 PointB, Vec3 PointC, Vec3 PointD,
                                               float& clMultiplier, float& cdMultiplier) {
    clMultiplier = 1.0f;
    cdMultiplier = 1.0f;
    const Vec3 rootMid = PointD + (PointA - PointD) * 0.5f;
    const Vec3 tipMid = PointC + (PointB - PointC) * 0.5f;
    const Vec3 origin = rootMid + (tipMid - rootMid) * 0.5f;
    const float meanChord = ((PointA - PointD).length() + (PointB - PointC).length()) * 0.5f;
    const Vec3 direction = transform().rotation() * RayCastAxis;

    PhysicsWorld* world = context().physics;
    if (!world || direction == Vec3::zero() || !(Wingspan > 0.0f)) return;
    const auto hit = world->raycast(origin, direction, Wingspan, RayCastLayers);
    if (!hit) return;

    const flight::GroundEffectInputs in =
        flight::groundEffectInputs(hit->distance, hit->normal, direction, meanChord, Wingspan);
    const float cl = CLHeightVsChord.empty() ? 1.0f : CLHeightVsChord.evaluate(in.lift, liftHint_);
    const float cd = CDHeightVsSpan.empty() ? 1.0f : CDHeightVsSpan.evaluate(in.drag, dragHint_);
    if (std::isfinite(cl) && std::isfinite(cd)) {
        clMultiplier = cl;
        cdMultiplier = cd;
    } else if (!reported_) {
        reported_ = true;
        log::warning("GroundEffect \"" + object().name() +
                     "\": a curve gave a non-number; multipliers stay 1.");
    }
}

KESTREL_BEHAVIOUR(GroundEffect, "GroundEffect", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("CLHeightVsChord", &GroundEffect::CLHeightVsChord);
    t.field("CDHeightVsSpan", &GroundEffect::CDHeightVsSpan);
    t.field("RayCastAxis", &GroundEffect::RayCastAxis);
    t.field("RayCastLayers", &GroundEffect::RayCastLayers);
    t.field("Wingspan", &GroundEffect::Wingspan);
});

} // namespace kestrel
