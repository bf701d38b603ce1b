// Three-component float vector: positions (m), directions, velocities (m/s), forces (N),
// Euler angles (degrees) and scales. World frame: x right, y up, z forward. Aggregate: Vec3{1, 2, 3}.
#pragma once

#include <cmath>
#include <iosfwd>

#include "math/MathUtil.h"
#include "math/Vec2.h"

namespace kestrel {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Written out so that Vec3(...) works on every compiler, not only with C++20's aggregate parentheses.
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vec3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vec3 back() { return {0.0f, 0.0f, -1.0f}; }

    /// 0 = x, 1 = y, anything else = z.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    /// Exact componentwise comparison.
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(sqrLength()); }
    /// This vector scaled to length 1, or zero when its length is kNormaliseEpsilon or less.
    Vec3 normalized() const {
        float len = length();
        return len > kNormaliseEpsilon ? Vec3{x / len, y / len, z / len} : zero();
    }
    void normalize() { *this = normalized(); }

    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    /// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x); right x up = forward.
    static constexpr Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    /// Componentwise product.
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    /// Linear interpolation with t clamped to [0, 1].
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
    static float distance(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}.length(); }
    /// Unsigned angle between a and b in degrees, 0..180; 0 if either is zero.
    static float angle(Vec3 a, Vec3 b) { return std::atan2(cross(a, b).length(), dot(a, b)) * kRad2Deg; }
    /// Angle from a to b in degrees, -180..180, positive when turning a to b is a positive
    /// rotation about axis.
    static float signedAngle(Vec3 a, Vec3 b, Vec3 axis) {
        float unsignedAngle = angle(a, b);
        return dot(axis, cross(a, b)) < 0.0f ? -unsignedAngle : unsignedAngle;
    }
    /// Component of v along onNormal (which need not be unit); zero for a (near) zero normal.
    static constexpr Vec3 project(Vec3 v, Vec3 onNormal) {
        float sqr = onNormal.sqrLength();
        if (sqr <= kNormaliseEpsilon * kNormaliseEpsilon) return zero();
        float k = dot(v, onNormal) / sqr;
        return {onNormal.x * k, onNormal.y * k, onNormal.z * k};
    }
    /// v minus its component along planeNormal.
    static constexpr Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) {
        Vec3 p = project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    /// Mirror of direction in the plane with the unit normal.
    static constexpr Vec3 reflect(Vec3 direction, Vec3 normal) {
        float k = -2.0f * dot(normal, direction);
        return {direction.x + normal.x * k, direction.y + normal.y * k, direction.z + normal.z * k};
    }
    static constexpr Vec3 min(Vec3 a, Vec3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vec3 max(Vec3 a, Vec3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    /// Steps current toward target by at most maxDistance (m), never overshooting.
    static Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
        Vec3 d{target.x - current.x, target.y - current.y, target.z - current.z};
        float dist = d.length();
        if (dist <= maxDistance || dist == 0.0f) return target;
        float k = maxDistance / dist;
        return {current.x + d.x * k, current.y + d.y * k, current.z + d.z * k};
    }
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator*(Vec3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vec3 operator*(float s, Vec3 v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vec3 operator/(Vec3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}

constexpr Vec3 toVec3(Vec2 v, float z = 0.0f) {
    return {v.x, v.y, z};
}
constexpr Vec2 toVec2(Vec3 v) {
    return {v.x, v.y};
}

/// Prints "(x, y, z)".
std::ostream& operator<<(std::ostream& os, const Vec3& v);

} // namespace kestrel
