/*
 * Checks the conventions of the vector types: the length at which normalising gives up, the axis
 * order of the cross product, angles in degrees, and defined results for zero vectors. The tables
 * favour tiny and almost parallel vectors, where float rounding shows first. Each test builds its
 * own values, so they are independent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kestrel {
namespace {

using testing::vecNear;

TEST(Vec3, NormalisingHasAThresholdAtOneHundredThousandth) {
    struct Case {
        Vec3 v;
        bool unit;
    };
    // The comparison is strict: a length of exactly 1e-5 still gives zero. It looks at the whole
    // length, not at single components.
    for (auto c :
         {Case{{0.000011f, 0, 0}, true}, Case{{0, 0.0000101f, 0}, true}, Case{{0.0000099f, 0, 0}, false},
          Case{{0, 0, 0.00001f}, false},
          // length 1.0000001e-5 from components each below the threshold
          Case{{0.0000058f, 0.0000058f, 0.0000058f}, true}, Case{{0.000005f, 0.000005f, 0.000005f}, false},
          Case{{0, 0, 0}, false}, Case{{3, 4, 0}, true}}) {
        SCOPED_TRACE(::testing::Message() << c.v << " length " << c.v.length());
        Vec3 n = c.v.normalized();
        if (c.unit) {
            EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
            // Unit length alone would accept a wrong direction, so scaling back by the old length
            // must also return the input.
            EXPECT_TRUE(vecNear(n * c.v.length(), c.v, 1e-6f * std::fmax(1.0f, c.v.length())));
        } else {
            EXPECT_EQ(n, Vec3::zero());
        }
        Vec3 inPlace = c.v;
        inPlace.normalize();
        EXPECT_EQ(inPlace, n);
        Vec2 v2{c.v.x, c.v.y};
        // Vec2 drops z, so its length matches, and the same threshold result can be expected, only
        // where z is 0.
        if (c.v.z == 0.0f) {
            EXPECT_EQ(v2.normalized() == Vec2::zero(), !c.unit);
        }
    }
    EXPECT_EQ(kNormaliseEpsilon, 0.00001f);
}

TEST(Vec3, CrossFollowsTheWorldAxes) {
    struct Case {
        Vec3 a, b, axb;
    };
    for (auto c :
         {Case{Vec3::right(), Vec3::up(), Vec3::forward()}, Case{Vec3::up(), Vec3::forward(), Vec3::right()},
          Case{Vec3::forward(), Vec3::right(), Vec3::up()}, Case{Vec3::up(), Vec3::right(), Vec3::back()},
          Case{{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}}) {
        EXPECT_EQ(Vec3::cross(c.a, c.b), c.axb) << c.a << " x " << c.b;
        // Swapping the operands flips the sign. Negating the zeros gives -0, which still compares
        // equal to 0.
        EXPECT_EQ(Vec3::cross(c.b, c.a), -c.axb);
    }
}

TEST(Vec3, AngleIsUnsignedDegreesAndZeroForZeroVectors) {
    struct Case {
        Vec3 a, b;
        float deg;
    };
    // The last case is 1e-4 radians short of opposite. Its cosine rounds to -1 in float, so an
    // acos would say 180 instead of 179.99427.
    for (auto c :
         {Case{Vec3::forward(), Vec3::right(), 90}, Case{Vec3::forward(), Vec3::back(), 180},
          Case{{1, 1, 0}, {2, 0, 0}, 45}, Case{{0, 0, 0}, {1, 0, 0}, 0}, Case{{5, 0, 0}, {1, 0, 0}, 0},
          Case{{1, 0, 0}, {1, 0.001f, 0}, 0.0572958f}, Case{{0, 1, 0}, {0, -1, 1e-4f}, 179.99427f}}) {
        EXPECT_NEAR(Vec3::angle(c.a, c.b), c.deg, 1e-4f) << c.a << " " << c.b;
    }
    EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::left(), Vec3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vec2::angle(Vec2{1, 0}, Vec2{-1, 1}), 135.0f, 1e-4f);
}

TEST(Vec3, ProjectionsAndReflection) {
    Vec3 v{3, 4, 5};
    Vec3 n{0, 2, 0}; // not unit on purpose
    // project must divide by the squared length of n: 8 / 4 = 2, times {0, 2, 0} gives {0, 4, 0}.
    EXPECT_TRUE(vecNear(Vec3::project(v, n), {0, 4, 0}));
    EXPECT_TRUE(vecNear(Vec3::projectOnPlane(v, n), {3, 0, 5}));
    EXPECT_EQ(Vec3::project(v, Vec3::zero()), Vec3::zero());
    EXPECT_EQ(Vec3::projectOnPlane(v, Vec3::zero()), v);
    EXPECT_TRUE(vecNear(Vec3::reflect({1, -1, 0}, Vec3::up()), {1, 1, 0}));
    Vec3 d{0.3f, -0.7f, 0.2f};
    Vec3 slanted = Vec3{1, 1, 0}.normalized();
    // A reflection keeps the length and only flips the part along the normal.
    EXPECT_NEAR(Vec3::reflect(d, slanted).length(), d.length(), 1e-6f);
    EXPECT_NEAR(Vec3::dot(Vec3::reflect(d, slanted), slanted), -Vec3::dot(d, slanted), 1e-6f);
}

TEST(Vec3, InterpolationAndSteps) {
    Vec3 a{0, 0, 0}, b{10, -10, 2};
    EXPECT_EQ(Vec3::lerp(a, b, 0.5f), (Vec3{5, -5, 1}));
    EXPECT_EQ(Vec3::lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vec3::lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vec3::lerpUnclamped(a, b, 2.0f), (Vec3{20, -20, 4}));
    EXPECT_TRUE(vecNear(Vec3::moveTowards(a, {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_EQ(Vec3::moveTowards(a, {3, 4, 0}, 5.0f), (Vec3{3, 4, 0}));
    // Zero distance with a zero step must not end in 0 / 0.
    EXPECT_EQ(Vec3::moveTowards(b, b, 0.0f), b);
    EXPECT_FLOAT_EQ(Vec3::distance(a, {3, 4, 0}), 5.0f);
    EXPECT_EQ(Vec3::min({1, 5, -2}, {3, 0, -1}), (Vec3{1, 0, -2}));
    EXPECT_EQ(Vec3::max({1, 5, -2}, {3, 0, -1}), (Vec3{3, 5, -1}));
    EXPECT_EQ(Vec3::scale({1, 2, 3}, {-1, 0, 2}), (Vec3{-1, 0, 6}));
}

TEST(Vec3, OperatorsAndIndexing) {
    Vec3 v{1, 2, 3};
    v += Vec3{1, 1, 1};
    v *= 2.0f;
    v -= Vec3::one();
    v /= 0.5f;
    // Traced: {2, 3, 4}, doubled {4, 6, 8}, less one {3, 5, 7}, divided by 0.5 {6, 10, 14}.
    EXPECT_EQ(v, (Vec3{6, 10, 14}));
    EXPECT_EQ((2.0f * Vec3{1, 2, 3} - Vec3{1, 2, 3} / 1.0f), (Vec3{1, 2, 3}));
    v[0] = -1;
    v[2] = 7;
    EXPECT_EQ(v, (Vec3{-1, 10, 7}));
    EXPECT_EQ(v[1], 10.0f);
    EXPECT_NE(v, Vec3::zero());
    EXPECT_EQ(toVec2(toVec3(Vec2{1, 2}, 3)), (Vec2{1, 2}));
}

} // namespace
} // namespace kestrel
