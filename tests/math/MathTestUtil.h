// Comparison helpers shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "math/Quat.h"
#include "math/Vec3.h"

namespace kestrel::testing {

inline ::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b << " (tol " << tol << ")";
}

/// Same rotation: q and -q are accepted; tolDeg is the allowed angle between them.
inline ::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, float tolDeg = 1e-3f) {
    float angle = Quat::angle(a, b);
    if (angle <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b << " differ by " << angle << " deg";
}

/// Angle difference modulo 360 (359.9999 and 0 are close).
inline float angleDiff(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::fmin(d, 360.0f - d);
}

} // namespace kestrel::testing
