#include "flight/GroundEffect.h"

#include <algorithm>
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
    const Vec3 rootMid = PointD + (PointA - PointD) * 0.5f;
    const Vec3 tipMid = PointC + (PointB - PointC) * 0.5f;
    const Vec3 origin = rootMid + (tipMid - rootMid) * 0.5f;
    const float meanChord = ((PointA - PointD).length() + (PointB - PointC).length()) * 0.5f;
    coefficientsAt(origin, meanChord, probeDirection(), clMultiplier, cdMultiplier);
}

Vec3 GroundEffect::probeDirection() const {
    return transform().rotation() * RayCastAxis;
}

void GroundEffect::coefficientsAt(Vec3 origin, float meanChord, Vec3 direction, float& clMultiplier,
                                  float& cdMultiplier, bool nearOnly) {
    clMultiplier = 1.0f;
    cdMultiplier = 1.0f;
    PhysicsWorld& world = context().physics;
    if (direction == Vec3::zero() || !(Wingspan > 0.0f)) return;
    // A ray that starts on a surface does not hit it, yet a section lying on the ground is where
    // the effect is strongest: the probe starts a little behind the section and a start on the
    // surface (or just under it) counts as distance 0.
    const Vec3 start = origin - direction.normalized() * kProbeLift;
    const float reach = Wingspan + kProbeLift;
    const auto hit = nearOnly && near_.valid() ? world.raycast(near_, start, direction, reach)
                                               : world.raycast(start, direction, reach, RayCastLayers);
    if (!hit) return;
    const float distance = std::max(hit->distance - kProbeLift, 0.0f);
    if (distance > Wingspan) return;

    const flight::GroundEffectInputs in =
        flight::groundEffectInputs(distance, hit->normal, direction, meanChord, Wingspan);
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

bool GroundEffect::mayHitFrom(Vec3 lo, Vec3 hi, Vec3 direction) {
    near_ = {};
    PhysicsWorld& world = context().physics;
    if (direction == Vec3::zero() || !(Wingspan > 0.0f)) return false;
    if (!isFinite(lo) || !isFinite(hi) || !isFinite(direction)) return true; // let the probes decide
    // The probes' far ends are the starts moved by the reach; the box of both holds every probe.
    // The margin covers the rounding of the world's own segment ends, and more.
    const Vec3 reach = direction.normalized() * Wingspan;
    const Vec3 far0 = lo + reach, far1 = hi + reach;
    const float size = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                 std::fabs(hi.y), std::fabs(hi.z), Wingspan});
    const float margin = kProbeLift + 0.01f + size * 1e-5f; // the probes start kProbeLift behind
    const Vec3 pad{margin, margin, margin};
    const Vec3 boxLo = Vec3::min(Vec3::min(lo, far0), Vec3::min(hi, far1)) - pad;
    const Vec3 boxHi = Vec3::max(Vec3::max(lo, far0), Vec3::max(hi, far1)) + pad;
    world.collectNear(boxLo, boxHi, RayCastLayers, QueryTriggers::UseDefault, near_);
    return !near_.empty();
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
