/*
 * Checks the scalar helpers of the math library and the Color type against values worked out by
 * hand. The cases sit on the edges where such helpers tend to break: signed zero, the wrap at 360
 * degrees, interpolation factors outside 0 to 1, equal end points, NaN and infinity. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/Color.h"
#include "math/MathUtil.h"
#include "math/Vec3.h"

namespace kestrel {
namespace {

TEST(MathUtil, SignTreatsZeroAsPositive) {
    EXPECT_EQ(sign(0.0f), 1.0f);
    // -0.0f compares equal to 0.0f; reading the sign bit instead, as copysign does, would give -1.
    EXPECT_EQ(sign(-0.0f), 1.0f);
    EXPECT_EQ(sign(1e-30f), 1.0f);
    EXPECT_EQ(sign(-1e-30f), -1.0f);
}

TEST(MathUtil, AngleWrapping) {
    struct Case {
        float current, target, delta;
    };
    // The result lies in (-180, 180]: half a turn comes out as +180 whichever way it is asked for,
    // so 0 to -180 and 90 to -90 both give 180.
    for (auto c : {Case{0, 90, 90}, Case{350, 10, 20}, Case{10, 350, -20}, Case{0, 180, 180},
                   Case{0, -180, 180}, Case{720, 30, 30}, Case{-30, 330, 0}, Case{90, -90, 180}}) {
        SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target);
        EXPECT_NEAR(deltaAngle(c.current, c.target), c.delta, 1e-4f);
    }
    EXPECT_NEAR(lerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f); // the short way, through 0
    EXPECT_NEAR(lerpAngle(10.0f, 350.0f, 2.0f), -10.0f, 1e-4f); // t clamped
    EXPECT_NEAR(moveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f, 1e-4f);
    // The step of 50 exceeds the 20 degrees left, so the target comes back as given, 10 and not
    // 370.
    EXPECT_EQ(moveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
}

TEST(MathUtil, RepeatStaysInRange) {
    struct Case {
        float t, length, expected;
    };
    // -1e-9 is the hard case: adding 360 to it rounds to exactly 360 in float, which lies outside
    // [0, length), so 0 is expected.
    for (auto c : {Case{370, 360, 10}, Case{-10, 360, 350}, Case{360, 360, 0}, Case{-1e-9f, 360, 0},
                   Case{5.5f, 2, 1.5f}}) {
        float r = repeat(c.t, c.length);
        EXPECT_NEAR(r, c.expected, 1e-4f) << c.t;
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, c.length);
    }
}

TEST(MathUtil, InterpolationHelpers) {
    EXPECT_EQ(lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(lerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(inverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(inverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    EXPECT_EQ(inverseLerp(2.0f, 2.0f, 2.0f), 0.0f); // no division by zero
    EXPECT_EQ(smoothStep(10.0f, 20.0f, 0.0f), 10.0f);
    EXPECT_EQ(smoothStep(10.0f, 20.0f, 1.0f), 20.0f);
    EXPECT_EQ(smoothStep(10.0f, 20.0f, 0.5f), 15.0f);
    // t * t * (3 - 2t) at 0.25 is 0.0625 * 2.5 = 0.15625.
    EXPECT_NEAR(smoothStep(0.0f, 1.0f, 0.25f), 0.15625f, 1e-6f);
    EXPECT_EQ(moveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_EQ(moveTowards(0.0f, -1.0f, 0.25f), -0.25f);
    EXPECT_EQ(moveTowards(0.9f, 1.0f, 0.25f), 1.0f); // no overshoot
    EXPECT_NEAR(pingPong(3.0f, 2.0f), 1.0f, 1e-6f);
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    EXPECT_EQ(clamp(7.0f, 1.0f, 5.0f), 5.0f);
}

TEST(MathUtil, ApproximatelyUsesRelativeTolerance) {
    EXPECT_TRUE(approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(approximately(1.0f, 1.00001f));
    EXPECT_TRUE(approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(approximately(1e6f, 1e6f + 2.0f));
    EXPECT_TRUE(approximately(0.0f, 0.0f));
    // A purely relative tolerance would shrink along with 1e-40 and reject it, so there has to be
    // a small absolute floor, below 1e-6.
    EXPECT_TRUE(approximately(0.0f, 1e-40f));
    EXPECT_FALSE(approximately(0.0f, 1e-6f));
    EXPECT_TRUE(approximately(16.0f / 9.0f, 1.7777778f));
}

TEST(MathUtil, IsFiniteRejectsNanAndInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(isFinite(Vec3{1, -2, 3}));
    EXPECT_FALSE(isFinite(Vec3{1, nan, 3}));
    EXPECT_FALSE(isFinite(Vec3{1, 2, -inf}));
    EXPECT_FALSE(isFinite(nan));
}

TEST(Color, LerpClampsAndConstants) {
    EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 3.0f), Color::white());
    EXPECT_EQ(Color::lerp(Color::clear(), Color::red(), 0.5f), (Color{0.5f, 0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(Color{}.a, 1.0f);
    EXPECT_EQ(Color::fromBytes(255, 0, 51), (Color{1.0f, 0.0f, 0.2f, 1.0f}));
    EXPECT_EQ((Color::white() * Color{0.5f, 0.25f, 1.0f, 1.0f}), (Color{0.5f, 0.25f, 1.0f, 1.0f}));
}

} // namespace
} // namespace kestrel
