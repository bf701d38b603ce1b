// Two-component float vector: screen positions (pixels), anchors (fractions of the screen),
// texture offsets and other planar quantities. Aggregate: Vec2{1, 2}.
#pragma once

#include <cmath>
#include <iosfwd>

#include "math/MathUtil.h"

namespace kestrel {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    // Written out so that Vec2(...) works on every compiler, not only with C++20's aggregate parentheses.
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vec2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vec2 one() { return {1.0f, 1.0f}; }
    static constexpr Vec2 up() { return {0.0f, 1.0f}; }
    static constexpr Vec2 down() { return {0.0f, -1.0f}; }
    static constexpr Vec2 right() { return {1.0f, 0.0f}; }
    static constexpr Vec2 left() { return {-1.0f, 0.0f}; }

    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }

    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    /// Exact componentwise comparison.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr float sqrLength() const { return x * x + y * y; }
    float length() const { return std::sqrt(sqrLength()); }
    /// This vector scaled to length 1, or zero when its length is kNormaliseEpsilon or less.
    Vec2 normalized() const {
        float len = length();
        return len > kNormaliseEpsilon ? Vec2{x / len, y / len} : zero();
    }
    void normalize() { *this = normalized(); }

    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    /// z of the 3-D cross product (a.x, a.y, 0) x (b.x, b.y, 0).
    static constexpr float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
    static constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vec2 lerpUnclamped(Vec2 a, Vec2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
    static float distance(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}.length(); }
    /// Unsigned angle between a and b in degrees, 0..180; 0 if either is zero.
    static float angle(Vec2 a, Vec2 b) { return std::atan2(std::fabs(cross(a, b)), dot(a, b)) * kRad2Deg; }
    static constexpr Vec2 min(Vec2 a, Vec2 b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
    static constexpr Vec2 max(Vec2 a, Vec2 b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
    static Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance) {
        Vec2 d{target.x - current.x, target.y - current.y};
        float dist = d.length();
        if (dist <= maxDistance || dist == 0.0f) return target;
        return {current.x + d.x / dist * maxDistance, current.y + d.y / dist * maxDistance};
    }
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator*(Vec2 v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vec2 operator*(float s, Vec2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vec2 operator/(Vec2 v, float s) {
    return {v.x / s, v.y / s};
}

/// Prints "(x, y)".
std::ostream& operator<<(std::ostream& os, const Vec2& v);

} // namespace kestrel
