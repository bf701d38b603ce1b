// Scalar helpers shared by the whole engine and game: degree/radian factors, clamping,
// interpolation, angle wrapping and tolerant comparison. All float; angles in degrees.
#pragma once

#include <cmath>

namespace kestrel {

struct Vec2;
struct Vec3;
struct Vec4;
struct Quat;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 57.29578f;
/// Vectors this long or shorter normalise to zero; flight formulas rely on the exact value.
inline constexpr float kNormaliseEpsilon = 0.00001f;
/// Smallest positive normal float, used as the floor of `approximately`.
inline constexpr float kFloatEpsilon = 1.17549435e-38f;

constexpr float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}

/// a + (b - a) * t with t clamped to [0, 1].
constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
constexpr float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

/// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float inverseLerp(float a, float b, float v) {
    return a != b ? clamp01((v - a) / (b - a)) : 0.0f;
}

/// Steps current toward target by at most maxDelta, never overshooting.
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

/// Wraps t into [0, length); length must be positive.
inline float repeat(float t, float length) {
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length (e.g. t a tiny negative number).
    return r >= length ? 0.0f : clamp(r, 0.0f, length);
}

/// Bounces t between 0 and length.
inline float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

/// Shortest signed difference target - current in degrees, in (-180, 180].
inline float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

/// The angle moved into [-180, 180] degrees by whole turns (unchanged when already there). Unlike
/// deltaAngle it adds or takes 360 one turn at a time, so an angle in range comes back bit for bit.
inline float wrap180(float deg) {
    while (deg > 180.0f)
        deg -= 360.0f;
    while (deg < -180.0f)
        deg += 360.0f;
    return deg;
}

/// Interpolates angles in degrees the shortest way round; t clamped to [0, 1].
inline float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}

/// Angle moved toward target the shortest way by at most maxDelta degrees.
inline float moveTowardsAngle(float current, float target, float maxDelta) {
    float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return moveTowards(current, current + d, maxDelta);
}

/// True when a and b differ by less than a millionth of the larger magnitude (or by a few
/// float epsilons near zero).
inline bool approximately(float a, float b) {
    float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, kFloatEpsilon * 8.0f);
}

/// +1 for v >= 0 (zero included), -1 otherwise.
constexpr float sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

/// Hermite ease between from and to: t clamped to [0, 1], then 3t^2 - 2t^3.
constexpr float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

inline bool isFinite(float v) {
    return std::isfinite(v);
}
bool isFinite(const Vec2& v);
bool isFinite(const Vec3& v);
bool isFinite(const Vec4& v);
bool isFinite(const Quat& q);

} // namespace kestrel
