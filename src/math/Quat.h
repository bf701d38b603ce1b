// Unit quaternion for orientations and rotations. q * v rotates v; q1 * q2 applies q2 first,
// then q1. Positive angles turn by the right-hand rule about the axis with the cross product
// of Vec3 (so +90 deg about y turns forward (0,0,1) to right (1,0,0)). Angles in degrees.
#pragma once

#include <iosfwd>

#include "math/Vec3.h"

namespace kestrel {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // Written out so that Quat(...) works on every compiler, not only with C++20's aggregate parentheses.
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    /// Rotation of angleDeg degrees about axis (normalised here; a zero axis gives identity).
    static Quat angleAxis(float angleDeg, Vec3 axis);
    /// Rotation from Euler angles in degrees: roll about z first, then pitch about x, then yaw
    /// about y (q = qy * qx * qz).
    static Quat euler(Vec3 eulerDeg);
    static Quat euler(float xDeg, float yDeg, float zDeg) { return euler(Vec3{xDeg, yDeg, zDeg}); }
    /// Orientation whose z axis is forward and whose y axis is up made orthogonal to it.
    /// A zero forward gives identity; an up parallel to forward (or zero) falls back to the
    /// smallest rotation taking (0,0,1) to forward.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    /// Orientation with the given orthonormal axes as its x, y and z (a rotation matrix's columns).
    static Quat fromAxes(Vec3 right, Vec3 up, Vec3 forward);
    /// Smallest rotation turning direction from into direction to (identity if either is zero).
    static Quat fromToRotation(Vec3 from, Vec3 to);

    /// Spherical interpolation along the shorter arc, t clamped to [0, 1].
    static Quat slerp(Quat a, Quat b, float t);
    static Quat slerpUnclamped(Quat a, Quat b, float t);
    /// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
    static Quat lerp(Quat a, Quat b, float t);
    static Quat lerpUnclamped(Quat a, Quat b, float t);
    /// Turns from toward to by at most maxDeg degrees, never overshooting.
    static Quat rotateTowards(Quat from, Quat to, float maxDeg);

    static constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    /// Angle in degrees (0..180) of the rotation taking a to b.
    static float angle(Quat a, Quat b);

    /// Euler angles in degrees, each in [0, 360), decomposed as euler() composes them. At
    /// pitch +-90 degrees (gimbal lock) the roll is reported as 0 and the yaw carries the turn.
    Vec3 eulerAngles() const;
    /// Angle in degrees (0..360) and unit axis of this rotation; identity gives 0 about (1,0,0).
    void toAxisAngle(float& angleDeg, Vec3& axis) const;

    /// Inverse rotation (conjugate over squared norm); a zero quaternion gives identity.
    Quat inverse() const;
    /// This quaternion scaled to unit length; a (near) zero quaternion gives identity.
    Quat normalized() const;
    void normalize() { *this = normalized(); }
    float length() const;

    /// Exact componentwise comparison (q and -q are the same rotation but compare unequal).
    constexpr bool operator==(const Quat&) const = default;
};

/// Composition: (a * b) * v == a * (b * v).
constexpr Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// Rotates v by q (q unit).
constexpr Vec3 operator*(Quat q, Vec3 v) {
    // v' = v + 2w (u x v) + 2 u x (u x v), u = vector part of q.
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * q.w + Vec3::cross(u, t);
}

/// Prints "(x, y, z, w)".
std::ostream& operator<<(std::ostream& os, const Quat& q);

} // namespace kestrel
