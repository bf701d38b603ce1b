// Four-component float vector: homogeneous points and clip-space coordinates, matrix columns.
#pragma once

#include <iosfwd>

#include "math/Vec3.h"

namespace kestrel {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Written out so that Vec4(...) works on every compiler, not only with C++20's aggregate parentheses.
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    /// 0 = x, 1 = y, 2 = z, anything else = w.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr bool operator==(const Vec4&) const = default;

    constexpr Vec3 xyz() const { return {x, y, z}; }
    static constexpr Vec4 point(Vec3 p) { return {p.x, p.y, p.z, 1.0f}; }
    static constexpr Vec4 direction(Vec3 d) { return {d.x, d.y, d.z, 0.0f}; }
    static constexpr float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
};

constexpr Vec4 operator+(Vec4 a, Vec4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vec4 operator-(Vec4 a, Vec4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vec4 operator*(Vec4 v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vec4 operator*(float s, Vec4 v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

/// Prints "(x, y, z, w)".
std::ostream& operator<<(std::ostream& os, const Vec4& v);

} // namespace kestrel
