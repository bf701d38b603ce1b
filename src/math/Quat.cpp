#include "math/Quat.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kestrel {

namespace {

// Wraps degrees into [0, 360); also turns -0 into +0 so printed angles stay tidy.
float wrap360(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r);
    if (f >= 360.0f || f == 0.0f) f = 0.0f;
    return f;
}

} // namespace

Quat Quat::angleAxis(float angleDeg, Vec3 axis) {
    Vec3 a = axis.normalized();
    if (a == Vec3::zero()) return identity();
    float half = angleDeg * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 e) {
    float hx = e.x * kDeg2Rad * 0.5f, hy = e.y * kDeg2Rad * 0.5f, hz = e.z * kDeg2Rad * 0.5f;
    Quat qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    Quat qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    Quat qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Vec3 Quat::eulerAngles() const {
    // Rotation matrix entries of R = Ry(yaw) Rx(pitch) Rz(roll), in double: the gimbal test
    // and the atan2 arguments lose too much in float near pitch +-90.
    double qx = x, qy = y, qz = z, qw = w;
    double n = qx * qx + qy * qy + qz * qz + qw * qw;
    if (n <= 0.0) return Vec3::zero();
    double s = 2.0 / n;
    double r00 = 1.0 - s * (qy * qy + qz * qz);
    double r02 = s * (qx * qz + qw * qy);
    double r10 = s * (qx * qy + qw * qz);
    double r11 = 1.0 - s * (qx * qx + qz * qz);
    double r12 = s * (qy * qz - qw * qx);
    double r20 = s * (qx * qz - qw * qy);
    double r22 = 1.0 - s * (qx * qx + qy * qy);

    // R12 = -sin(pitch); R10 = cos(pitch) sin(roll), R11 = cos(pitch) cos(roll).
    double sinPitch = std::clamp(-r12, -1.0, 1.0);
    double cosPitch = std::hypot(r10, r11);
    double pitch = std::atan2(sinPitch, cosPitch);
    double yaw, roll;
    // Below this cos(pitch) the yaw and roll entries are float noise from the quaternion
    // (~3e-7) divided by cos(pitch); treating it as the pole keeps both errors near 1e-3 rad.
    constexpr double kGimbalCos = 5e-4;
    if (cosPitch > kGimbalCos) {
        yaw = std::atan2(r02, r22);
        roll = std::atan2(r10, r11);
    } else {
        // Yaw and roll turn about the same axis; give the whole turn to yaw.
        roll = 0.0;
        yaw = std::atan2(-r20, r00);
    }
    constexpr double kToDeg = 57.29577951308232;
    return {wrap360(pitch * kToDeg), wrap360(yaw * kToDeg), wrap360(roll * kToDeg)};
}

Quat Quat::fromAxes(Vec3 r, Vec3 u, Vec3 f) {
    // Matrix columns r, u, f: m[row][col] with col 0 = r.
    float m00 = r.x, m10 = r.y, m20 = r.z;
    float m01 = u.x, m11 = u.y, m21 = u.z;
    float m02 = f.x, m12 = f.y, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f == Vec3::zero()) return identity();
    Vec3 r = Vec3::cross(up.normalized(), f);
    if (r.length() <= kNormaliseEpsilon) return fromToRotation(Vec3::forward(), f);
    r.normalize();
    return fromAxes(r, Vec3::cross(f, r), f);
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    if (a == Vec3::zero() || b == Vec3::zero()) return identity();
    float d = Vec3::dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite directions: half a turn about any perpendicular axis; prefer the one that
        // keeps "up" meaningful for forward/back (a turn about y).
        Vec3 axis = Vec3::cross(a, Vec3::right());
        if (axis.length() <= 1e-3f) axis = Vec3::cross(a, Vec3::up());
        axis.normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // Half-way quaternion: (a x b, 1 + a.b) normalised has half the angle between a and b.
    Vec3 c = Vec3::cross(a, b);
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::slerpUnclamped(Quat a, Quat b, float t) {
    float d = dot(a, b);
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        // Nearly the same orientation: linear blend avoids dividing by sin(~0).
        wa = 1.0f - t;
        wb = t;
    } else {
        float theta = std::acos(std::min(d, 1.0f));
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    return slerpUnclamped(a, b, clamp01(t));
}

Quat Quat::lerpUnclamped(Quat a, Quat b, float t) {
    if (dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    float wa = 1.0f - t;
    return Quat{a.x * wa + b.x * t, a.y * wa + b.y * t, a.z * wa + b.z * t, a.w * wa + b.w * t}.normalized();
}

Quat Quat::lerp(Quat a, Quat b, float t) {
    return lerpUnclamped(a, b, clamp01(t));
}

Quat Quat::rotateTowards(Quat from, Quat to, float maxDeg) {
    float total = angle(from, to);
    if (total <= 0.0f || maxDeg >= total) return to;
    return slerpUnclamped(from, to, maxDeg / total);
}

float Quat::angle(Quat a, Quat b) {
    // atan2 of the relative rotation keeps small angles accurate where acos(dot) does not;
    // the conjugate (not inverse()) makes equal inputs give exactly 0.
    Quat r = Quat{-a.x, -a.y, -a.z, a.w} * b;
    float s = Vec3{r.x, r.y, r.z}.length();
    return 2.0f * std::atan2(s, std::fabs(r.w)) * kRad2Deg;
}

void Quat::toAxisAngle(float& angleDeg, Vec3& axis) const {
    Quat q = normalized();
    float s = Vec3{q.x, q.y, q.z}.length();
    if (s < 1e-7f) {
        angleDeg = 0.0f;
        axis = Vec3::right();
        return;
    }
    angleDeg = 2.0f * std::atan2(s, q.w) * kRad2Deg;
    axis = Vec3{q.x / s, q.y / s, q.z / s};
}

float Quat::length() const {
    return std::sqrt(dot(*this, *this));
}

Quat Quat::inverse() const {
    float n = dot(*this, *this);
    if (n <= 0.0f) return identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::normalized() const {
    float len = length();
    if (len <= kNormaliseEpsilon) return identity();
    return {x / len, y / len, z / len, w / len};
}

std::ostream& operator<<(std::ostream& os, const Quat& q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

} // namespace kestrel
