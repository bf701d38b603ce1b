// A half-line: origin plus a unit direction. Used for ray casts (physics), rays through
// screen points (cameras) and plane tests. Distances along it are in metres.
#pragma once

#include "math/Vec3.h"

namespace kestrel {

struct Ray {
    Vec3 origin;
    /// Unit direction (zero if the ray was built from a zero vector).
    Vec3 direction = Vec3::forward();

    Ray() = default;
    /// The direction is normalised here.
    Ray(Vec3 origin_, Vec3 direction_) : origin(origin_), direction(direction_.normalized()) {}

    /// The point distance metres along the ray.
    constexpr Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

} // namespace kestrel
