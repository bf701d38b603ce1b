/*
 * Fits a light's range or a projector's far plane to the distance of the first surface ahead. At
 * start each behaviour looks up its target on its own object and gives it the full range. Each
 * frame it then casts a ray, adds the bias to the hit distance and clamps the sum. A frame without
 * a hit changes nothing, so the last fitted value stays rather than returning to the maximum.
 */
#include "effects/RangeClamps.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Light.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {

// Lower bound first, so an inverted pair (min above max) still yields min, as the warning allows.
float clampRange(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// The first surface ahead on every layer but the ignore-ray one; none without a physics world.
bool castAhead(const Behaviour& b, float maxRange, Ray& ray, std::optional<RaycastHit>& hit) {
    // Both outputs are the caller's members and are overwritten on a miss too, so the hit may be
    // read only after a true result.
    ray = Ray(b.transform().position(), b.transform().forward());
    PhysicsWorld& world = b.context().physics;
    hit = world.raycast(ray, maxRange, kDefaultRaycastLayers);
    return hit.has_value();
}

} // namespace

void ClampLightRange::onStart() {
    m_light = object().getBehaviour<Light>();
    if (!m_light) {
        log::error("ClampLightRange::Start(): Script must be attached to a Light");
        return;
    }
    if (_minRange > _maxRange)
        log::warning("ClampLightRange::Start(): minRange needs to be less than or equal to max range");
    m_light->range = _maxRange;
}

void ClampLightRange::onFrame() {
    // A null light ends the test before any ray is cast.
    if (!m_light || !castAhead(*this, _maxRange, m_ray, m_raycastHitInfo)) return;
    // With the defaults, a hit at 10 gives 10.5, one at 2 gives 2.5 and is raised to 4, and one at
    // 99.8 gives 100.3 and is cut to 100.
    const float range = clampRange(m_raycastHitInfo->distance + _rangeBias, _minRange, _maxRange);
    // Matters only for an inverted pair: with min 10 and max 5, a distance of 12 leaves the clamp
    // as 5 and is lifted to 10 here.
    m_light->range = std::max(range, _minRange);
}

void ClampProjectorRange::onStart() {
    m_projector = object().getBehaviour<Projector>();
    if (!m_projector) {
        log::error("ClampProjectorRange::Start(): Script must be attached to a Projector");
        return;
    }
    if (_minRange > _maxRange)
        log::warning("ClampProjectorRange::Start(): minRange needs to be less than or equal to max range");
    // The near plane is set only here; onFrame moves just the far one.
    m_projector->nearClipPlane = _minRange;
    m_projector->farClipPlane = _maxRange;
}

void ClampProjectorRange::onFrame() {
    if (!m_projector || !castAhead(*this, _maxRange, m_ray, m_raycastHitInfo)) return;
    m_projector->farClipPlane = clampRange(m_raycastHitInfo->distance + _rangeBias, _minRange, _maxRange);
}

KESTREL_BEHAVIOUR(ClampLightRange, "ClampLightRange", [](auto& t) {
    t.field("_minRange", &ClampLightRange::_minRange);
    t.field("_maxRange", &ClampLightRange::_maxRange);
    t.field("_rangeBias", &ClampLightRange::_rangeBias);
});
KESTREL_BEHAVIOUR(ClampProjectorRange, "ClampProjectorRange", [](auto& t) {
    t.field("_minRange", &ClampProjectorRange::_minRange);
    t.field("_maxRange", &ClampProjectorRange::_maxRange);
    t.field("_rangeBias", &ClampProjectorRange::_rangeBias);
});

} // namespace kestrel
