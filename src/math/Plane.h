// Infinite plane n . p + d = 0 with a unit normal n: receiver planes of projected shadows,
// ground planes for pointer picking. The normal side is the positive side.
#pragma once

#include <cmath>

#include "math/MathUtil.h"
#include "math/Ray.h"
#include "math/Vec3.h"

namespace kestrel {

struct Plane {
    /// Unit normal.
    Vec3 normal = Vec3::up();
    /// Signed distance term d of n . p + d = 0 (m); the origin lies -d from the plane along n.
    float distance = 0.0f;

    Plane() = default;
    /// From a normal (normalised here) and d.
    Plane(Vec3 normal_, float d) : normal(normal_.normalized()), distance(d) {}
    /// Through point, with the given normal (normalised here).
    static Plane fromNormalAndPoint(Vec3 normal, Vec3 point) {
        Vec3 n = normal.normalized();
        return Plane(n, -Vec3::dot(n, point));
    }
    /// Through three points; the normal follows (b - a) x (c - a).
    static Plane fromPoints(Vec3 a, Vec3 b, Vec3 c) {
        return fromNormalAndPoint(Vec3::cross(b - a, c - a), a);
    }

    /// Signed distance of p from the plane (m), positive on the normal side.
    constexpr float getDistanceToPoint(Vec3 p) const { return Vec3::dot(normal, p) + distance; }
    /// True when p is strictly on the normal side.
    constexpr bool getSide(Vec3 p) const { return getDistanceToPoint(p) > 0.0f; }
    constexpr Vec3 closestPointOnPlane(Vec3 p) const { return p - normal * getDistanceToPoint(p); }

    /// Intersects the ray with the plane. enter receives the distance along the ray to the
    /// crossing (negative when the plane lies behind the origin), or 0 when the ray runs
    /// parallel to the plane; the result is true only for a crossing ahead (enter > 0).
    bool raycast(const Ray& ray, float& enter) const {
        float vdot = Vec3::dot(ray.direction, normal);
        float ndot = -Vec3::dot(ray.origin, normal) - distance;
        if (approximately(vdot, 0.0f)) {
            enter = 0.0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

} // namespace kestrel
