/*
 * Checks quaternion rotations against references built another way: Rodrigues' formula for turns
 * about an axis, products of axis turns for Euler angles, cross products for look rotations.
 * Results are mostly compared as rotations or by the vectors they turn, because q and -q stand for
 * the same orientation. EXPECT_EQ on whole quaternions is kept for results that must be identity
 * or an input handed back. Degenerate input, such as zero vectors, opposite directions and the
 * gimbal poles, has to give finite, defined results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "math/Quat.h"

namespace kestrel {
namespace {

using testing::angleDiff;
using testing::sameRotation;
using testing::vecNear;

// v cos(t) + (a x v) sin(t) + a (a . v)(1 - cos(t)), a unit.
Vec3 rodrigues(Vec3 v, Vec3 a, float deg) {
    // The caller passes degrees, while std::cos and std::sin take radians. The axis must already
    // be unit length: it enters the last term twice, so an axis of length 2 would make that term
    // four times too large.
    float t = deg * kDeg2Rad;
    return v * std::cos(t) + Vec3::cross(a, v) * std::sin(t) + a * (Vec3::dot(a, v) * (1.0f - std::cos(t)));
}

TEST(Quat, AxisRotationMatchesTheRotationFormula) {
    struct Case {
        Vec3 axis;
        float deg;
        Vec3 v;
    };
    // Axes such as {1, 1, 1} and {0, 0, 5} go in unnormalised, so angleAxis has to normalise them
    // itself; only the reference formula gets a unit axis. 120 degrees about {1, 1, 1} carries x
    // onto y, and 400 degrees must act as 40.
    for (auto c : {Case{Vec3::up(), 90, Vec3::forward()}, Case{Vec3::right(), 90, Vec3::forward()},
                   Case{Vec3::forward(), 90, Vec3::right()}, Case{Vec3::up(), -45, {1, 2, 3}},
                   Case{{1, 1, 1}, 120, Vec3::right()}, Case{{0.3f, -2, 0.5f}, 33, {-4, 0.5f, 7}},
                   Case{{0, 0, 5}, 400, {1, 1, 0}}, Case{{-1, 0, 0}, 180, {0, 3, 1}},
                   Case{Vec3::up(), 0, {1, 2, 3}}}) {
        SCOPED_TRACE(::testing::Message() << c.deg << " about " << c.axis << " of " << c.v);
        Vec3 expected = rodrigues(c.v, c.axis.normalized(), c.deg);
        // The tolerance grows with the vector because float error does: for {-4, 0.5, 7}, of
        // length about 8.1, it is about 9e-5.
        EXPECT_TRUE(vecNear(Quat::angleAxis(c.deg, c.axis) * c.v, expected, 1e-5f * (1.0f + c.v.length())));
    }
    // The world's handedness in two lines.
    EXPECT_TRUE(vecNear(Quat::angleAxis(90, Vec3::up()) * Vec3::forward(), Vec3::right()));
    EXPECT_TRUE(vecNear(Quat::angleAxis(90, Vec3::right()) * Vec3::forward(), Vec3::down()));
    // A zero axis gives no direction to turn about, so the angle is ignored.
    EXPECT_EQ(Quat::angleAxis(30, Vec3::zero()), Quat::identity());
}

TEST(Quat, CompositionAppliesTheRightOperandFirst) {
    Quat a = Quat::angleAxis(90, Vec3::up()), b = Quat::angleAxis(90, Vec3::right());
    Vec3 v{0.2f, -1.3f, 2.1f};
    EXPECT_TRUE(vecNear((a * b) * v, a * (b * v)));
    EXPECT_TRUE(vecNear((a * b) * Vec3::forward(), Vec3::down())); // pitch down, then yaw: still down
    // With the order swapped, the yaw first takes forward to right, and a pitch about right then
    // leaves it there.
    EXPECT_TRUE(vecNear((b * a) * Vec3::forward(), Vec3::right()));
    EXPECT_TRUE(sameRotation(a * a.inverse(), Quat::identity()));
    // The conjugate alone inverts only unit quaternions. This one has squared length 8, and
    // multiplied by its conjugate it gives {0, 0, 0, 8}, so inverse() must also divide by 8.
    Quat unnormalised{0.0f, 2.0f, 0.0f, 2.0f};
    EXPECT_TRUE(sameRotation(unnormalised * unnormalised.inverse(), Quat::identity()));
    EXPECT_EQ(Quat{}.w, 1.0f);
}

TEST(Quat, EulerAppliesRollThenPitchThenYaw) {
    struct Case {
        Vec3 euler;
    };
    for (auto c : {Case{{30, 0, 0}}, Case{{0, 45, 0}}, Case{{0, 0, 60}}, Case{{10, 20, 30}},
                   Case{{-80, 200, 359}}, Case{{170, -30, 90}}}) {
        // Products act from right to left: roll about z, then pitch about x, then yaw about y,
        // each about the fixed world axis.
        Quat expected = Quat::angleAxis(c.euler.y, Vec3::up()) * Quat::angleAxis(c.euler.x, Vec3::right()) *
                        Quat::angleAxis(c.euler.z, Vec3::forward());
        EXPECT_TRUE(sameRotation(Quat::euler(c.euler), expected)) << c.euler;
        EXPECT_TRUE(sameRotation(Quat::euler(c.euler.x, c.euler.y, c.euler.z), expected));
    }
    // Nose pitched up 30 then yawed 90: points right and up.
    Vec3 nose = Quat::euler(-30, 90, 0) * Vec3::forward();
    // Positive pitch turns forward down, hence -30 to climb. Forward becomes (0, 0.5, 0.866), and
    // the yaw then swings the z part onto x.
    EXPECT_TRUE(vecNear(nose, {std::cos(30 * kDeg2Rad), 0.5f, 0}));
    // Roll keeps the nose where it is and tilts the wings.
    Quat rolled = Quat::euler(0, 0, 90);
    EXPECT_TRUE(vecNear(rolled * Vec3::forward(), Vec3::forward()));
    EXPECT_TRUE(vecNear(rolled * Vec3::right(), Vec3::up()));
}

TEST(Quat, EulerAnglesRoundTripInto0To360) {
    struct Case {
        Vec3 in, out;
    };
    for (auto c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{10, 20, 30}, {10, 20, 30}},
                   Case{{-10, -20, -30}, {350, 340, 330}}, Case{{45, 359.5f, 180}, {45, 359.5f, 180}},
                   Case{{300, 90, 270}, {300, 90, 270}}, Case{{0, 720 + 15, -360}, {0, 15, 0}},
                   Case{{89, 10, 20}, {89, 10, 20}}, Case{{271, 100, 5}, {271, 100, 5}},
                   Case{{0, 180, 0}, {0, 180, 0}},
                   // Pitch beyond 90 is reported the other way round: same orientation.
                   Case{{100, 0, 0}, {80, 180, 180}}, Case{{180, 0, 0}, {0, 180, 180}}}) {
        SCOPED_TRACE(::testing::Message() << "euler " << c.in);
        Quat q = Quat::euler(c.in);
        Vec3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // An angle expected at 0 may come back as 359.9999 after wrapping, so the gap is
            // measured with angleDiff and not by plain subtraction.
            EXPECT_LT(angleDiff(e[i], c.out[i]), 2e-3f) << "axis " << i << ": " << e;
        }
        EXPECT_TRUE(sameRotation(Quat::euler(e), q, 2e-3f));
    }
}

TEST(Quat, EulerAnglesNeverReach360) {
    // Angles a hair below zero must wrap to a value below 360, not to 360 itself.
    for (float tiny : {-1e-7f, -1e-5f, -1e-3f}) {
        // Floats just below 360 are about 3e-5 apart, so adding 360 to -1e-7 or -1e-5 rounds to
        // exactly 360, while -1e-3 gives 359.999. A plain "add 360 if negative" would therefore
        // break the upper bound.
        Vec3 e = Quat::euler(tiny, tiny, tiny).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f) << tiny;
        }
    }
}

TEST(Quat, EulerAnglesAtGimbalLockPutTheTurnInYaw) {
    struct Case {
        Vec3 in;
        // The expected roll is 0 in each case, the whole turn being given to yaw: {90, 50, 20}
        // yields 50 - 20 = 30, {-90, 30, 40} yields 30 + 40 = 70, and {270, 10, 350} yields 360,
        // which is 0.
        float pitch, yaw;
    };
    // At pitch +90 yaw and roll cancel (yaw - roll counts); at -90 they add.
    for (auto c : {Case{{90, 0, 0}, 90, 0}, Case{{90, 30, 0}, 90, 30}, Case{{90, 50, 20}, 90, 30},
                   Case{{-90, 0, 0}, 270, 0}, Case{{-90, 30, 40}, 270, 70}, Case{{270, 10, 350}, 270, 0}}) {
        SCOPED_TRACE(::testing::Message() << "euler " << c.in);
        Quat q = Quat::euler(c.in);
        Vec3 e = q.eulerAngles();
        EXPECT_TRUE(isFinite(e));
        // The sine of the pitch is nearly flat at the pole: an error of 6e-8 in it already means
        // about 0.02 degrees of pitch, so the tolerance is much looser than in the round-trip
        // test.
        EXPECT_LT(angleDiff(e.x, c.pitch), 0.05f) << e;
        EXPECT_LT(angleDiff(e.y, c.yaw), 0.05f) << e;
        EXPECT_LT(angleDiff(e.z, 0.0f), 0.05f) << e;
        EXPECT_TRUE(sameRotation(Quat::euler(e), q, 0.05f));
    }
    // Approaching the pole the decomposition must stay the same rotation.
    for (float pitch : {89.0f, 89.9f, 89.99f, 89.999f, 89.9999f, -89.99f, -89.9999f}) {
        Quat q = Quat::euler(pitch, 40, 25);
        Vec3 e = q.eulerAngles();
        EXPECT_TRUE(isFinite(e));
        // This close to the pole, yaw 40 and roll 25 may come back split differently, so only the
        // rebuilt rotation is compared.
        EXPECT_TRUE(sameRotation(Quat::euler(e), q, 0.1f)) << pitch << " -> " << e;
    }
}

TEST(Quat, LookRotationBuildsOrthonormalAxes) {
    struct Case {
        Vec3 forward, up;
    };
    for (auto c :
         {Case{Vec3::forward(), Vec3::up()}, Case{Vec3::right(), Vec3::up()}, Case{{1, 1, 1}, Vec3::up()},
          Case{{0, -1, 0.2f}, Vec3::up()}, Case{{3, 0, -4}, {0, 2, 1}}, Case{{0.2f, 0.1f, -1}, {1, 0, 0}}}) {
        SCOPED_TRACE(::testing::Message() << "forward " << c.forward << " up " << c.up);
        Quat q = Quat::lookRotation(c.forward, c.up);
        Vec3 f = c.forward.normalized();
        // In the world's axes up x forward is right, and forward x right is up again. The
        // requested up is only a hint and need not be perpendicular: {0, 2, 1} is not
        // perpendicular to {3, 0, -4}.
        Vec3 r = Vec3::cross(c.up, f).normalized();
        EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
        EXPECT_TRUE(vecNear(q * Vec3::forward(), f));
        EXPECT_TRUE(vecNear(q * Vec3::right(), r));
        EXPECT_TRUE(vecNear(q * Vec3::up(), Vec3::cross(f, r)));
        // The resulting up must lean towards the requested one; a frame rolled by half a turn
        // would fail here.
        EXPECT_GT(Vec3::dot(q * Vec3::up(), c.up), 0.0f);
    }
}

TEST(Quat, LookRotationDegenerateInputsStayFinite) {
    EXPECT_EQ(Quat::lookRotation(Vec3::zero()), Quat::identity());
    // A length of 1e-6 is below kNormaliseEpsilon, so it counts as no direction at all.
    EXPECT_EQ(Quat::lookRotation({0, 0, 0.000001f}), Quat::identity());
    // Looking along up makes up x forward zero, which leaves the right axis undefined. The roll is
    // then free, so only the forward direction is checked.
    for (Vec3 f : {Vec3::up(), Vec3::down(), Vec3{0, 5, 0}}) {
        Quat q = Quat::lookRotation(f, Vec3::up());
        EXPECT_TRUE(isFinite(q));
        EXPECT_TRUE(vecNear(q * Vec3::forward(), f.normalized())) << f;
    }
    Quat q = Quat::lookRotation(Vec3::right(), Vec3::zero());
    EXPECT_TRUE(isFinite(q));
    EXPECT_TRUE(vecNear(q * Vec3::forward(), Vec3::right()));
}

TEST(Quat, FromToRotationTurnsOneDirectionIntoAnother) {
    struct Case {
        Vec3 from, to;
    };
    // Opposite vectors also have a zero cross product, yet need half a turn, so their axis must be
    // chosen some other way. Equal vectors must give no turn.
    for (auto c : {Case{Vec3::forward(), Vec3::right()}, Case{{1, 2, 3}, {-3, 0.5f, 1}},
                   Case{Vec3::up(), Vec3::up()}, Case{Vec3::forward(), Vec3::back()},
                   Case{Vec3::right(), Vec3::left()}, Case{{1, 1, 0}, {-2, -2, 0}}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        Quat q = Quat::fromToRotation(c.from, c.to);
        EXPECT_TRUE(isFinite(q));
        EXPECT_TRUE(vecNear(q * c.from.normalized(), c.to.normalized()));
        // The turn must be no larger than the angle between the vectors, which rules out an added
        // twist about the target direction.
        EXPECT_NEAR(Quat::angle(Quat::identity(), q), Vec3::angle(c.from, c.to), 1e-2f);
    }
    // Half a turn from forward to back is a turn about up, keeping up up.
    EXPECT_TRUE(vecNear(Quat::fromToRotation(Vec3::forward(), Vec3::back()) * Vec3::up(), Vec3::up()));
    EXPECT_EQ(Quat::fromToRotation(Vec3::zero(), Vec3::up()), Quat::identity());
}

TEST(Quat, SlerpGoesTheShortWayAndHitsItsEnds) {
    Quat a = Quat::euler(10, 20, 30), b = Quat::euler(-40, 100, 5);
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 0.0f), a));
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 1.0f), b));
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 7.0f), b));  // clamped
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, -1.0f), a)); // clamped
    float total = Quat::angle(a, b);
    for (float t : {0.25f, 0.5f, 0.9f}) {
        Quat s = Quat::slerp(a, b, t);
        // Slerp turns at constant speed, so the angle covered is t of the whole. A normalised
        // linear blend would match at 0.5 but drift at 0.25 and 0.9.
        EXPECT_NEAR(Quat::angle(a, s), t * total, 1e-2f) << t;
        EXPECT_NEAR(Quat::angle(s, b), (1 - t) * total, 1e-2f) << t;
        EXPECT_NEAR(s.length(), 1.0f, 1e-5f);
    }
    // The same orientation with the opposite sign, and a 350-degree turn, are both short hops.
    Quat negated30{-0.0f, -std::sin(15 * kDeg2Rad), -0.0f, -std::cos(15 * kDeg2Rad)};
    // negated30 is 30 degrees about up with its components negated, so its dot product with
    // identity is negative and one end must be flipped. Without the flip the halfway point would
    // be -165 degrees, not 15.
    EXPECT_TRUE(
        sameRotation(Quat::slerp(Quat::identity(), negated30, 0.5f), Quat::angleAxis(15, Vec3::up())));
    // 350 degrees is the same orientation as -10, so halfway is -5 and not 175.
    EXPECT_TRUE(sameRotation(Quat::slerp(Quat::identity(), Quat::angleAxis(350, Vec3::up()), 0.5f),
                             Quat::angleAxis(-5, Vec3::up())));
    EXPECT_TRUE(sameRotation(Quat::lerp(Quat::identity(), Quat::angleAxis(350, Vec3::up()), 0.5f),
                             Quat::angleAxis(-5, Vec3::up())));
    EXPECT_TRUE(sameRotation(Quat::lerp(a, b, 2.0f), b));
    // Nearly equal inputs take the linear path without dividing by sin(0).
    Quat c = Quat::slerp(a, Quat::euler(10, 20, 30.001f), 0.5f);
    EXPECT_TRUE(isFinite(c));
    EXPECT_TRUE(sameRotation(c, a, 1e-2f));
}

TEST(Quat, RotateTowardsStepsWithoutOvershoot) {
    Quat from = Quat::identity(), to = Quat::angleAxis(90, Vec3::up());
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(from, to, 30), Quat::angleAxis(30, Vec3::up())));
    EXPECT_EQ(Quat::rotateTowards(from, to, 120), to);
    // Nothing is left to turn here, so the remaining angle of 0 must not be used as a divisor.
    EXPECT_EQ(Quat::rotateTowards(to, to, 1), to);
}

TEST(Quat, AngleAndAxisAngle) {
    EXPECT_NEAR(Quat::angle(Quat::identity(), Quat::angleAxis(270, Vec3::right())), 90.0f, 1e-3f);
    // The half angle is 0.005 degrees, whose cosine differs from 1 by only 4e-9 and rounds to 1 in
    // float; an acos of the dot product would report 0.
    EXPECT_NEAR(Quat::angle(Quat::euler(0, 10, 0), Quat::euler(0, 10.01f, 0)), 0.01f, 1e-3f);
    EXPECT_EQ(Quat::angle(Quat::euler(5, 6, 7), Quat::euler(5, 6, 7)), 0.0f);

    struct Case {
        float deg;
        Vec3 axis;
    };
    // Angles above 180 are kept, not folded: 250 about -z must not come back as 110 about +z.
    for (auto c :
         {Case{30, {0, 1, 0}}, Case{179, {1, 1, 0}}, Case{250, {0, 0, -1}}, Case{0.01f, {1, 0, 0}}}) {
        float deg;
        Vec3 axis;
        Quat::angleAxis(c.deg, c.axis).toAxisAngle(deg, axis);
        EXPECT_NEAR(deg, c.deg, 1e-2f);
        EXPECT_TRUE(vecNear(axis, c.axis.normalized(), 1e-3f));
    }
    // Starting at -1 shows up a toAxisAngle that leaves deg unset. Any axis fits a zero turn, so
    // below only its unit length is checked.
    float deg = -1;
    Vec3 axis;
    Quat::identity().toAxisAngle(deg, axis);
    EXPECT_EQ(deg, 0.0f);
    EXPECT_NEAR(axis.length(), 1.0f, 1e-6f);
}

TEST(Quat, NormalisingAndDegenerateQuaternions) {
    EXPECT_TRUE(sameRotation(Quat{0, 0, 0, 3}.normalized(), Quat::identity()));
    // A zero quaternion cannot be scaled to unit length; it is treated as identity, whose Euler
    // angles are zero.
    EXPECT_EQ(Quat({0, 0, 0, 0}).normalized(), Quat::identity());
    EXPECT_EQ(Quat({0, 0, 0, 0}).inverse(), Quat::identity());
    EXPECT_EQ(Quat({0, 0, 0, 0}).eulerAngles(), Vec3::zero());
}

} // namespace
} // namespace kestrel
