#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "flight/WingMath.h"

using namespace kestrel;
using namespace kestrel::flight;

namespace {

void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

WingCorners wing(Vec3 scale, WingShape shape = {}, Quat rotation = Quat::identity()) {
    return computeWingCorners(Vec3::zero(), rotation, scale, shape);
}

} // namespace

TEST(WingGeometry, UnitRectangleCornersLiftLineAndArea) {
    WingCorners w = wing({10, 1, 2});
    expectNear(w.rootLeadingEdge, {-5, 0, 1});
    expectNear(w.rootTrailingEdge, {-5, 0, -1});
    expectNear(w.tipLeadingEdge, {5, 0, 1});
    expectNear(w.tipTrailingEdge, {5, 0, -1});
    expectNear(w.rootLiftPosition, {-5, 0, 0.5f});
    expectNear(w.tipLiftPosition, {5, 0, 0.5f});
    EXPECT_NEAR(w.area, 20.0f, 1e-4f);
}

TEST(WingGeometry, MirroredTaperedSweptAndTwistedTips) {
    WingCorners mirrored = wing({-10, 1, 2});
    expectNear(mirrored.rootLeadingEdge, {5, 0, 1});
    expectNear(mirrored.tipTrailingEdge, {-5, 0, -1});

    WingShape taper;
    taper.tipWidth = 0.5f;
    WingCorners tapered = wing({10, 1, 2}, taper);
    expectNear(tapered.tipLeadingEdge, {5, 0, 0.5f});
    expectNear(tapered.tipTrailingEdge, {5, 0, -0.5f});
    EXPECT_NEAR(tapered.area, 15.0f, 1e-4f);

    WingShape sweep;
    sweep.tipSweep = 1.0f;
    WingCorners swept = wing({10, 1, 2}, sweep);
    expectNear(swept.tipLeadingEdge, {5, 0, 2});
    expectNear(swept.tipTrailingEdge, {5, 0, 0});

    // Positive twist turns the tip's leading edge down, on the mirrored half too.
    WingShape twist;
    twist.tipAngle = 90.0f;
    for (float sx : {10.0f, -10.0f}) {
        WingCorners twisted = wing({sx, 1, 2}, twist);
        const float tipX = sx * 0.5f;
        expectNear(twisted.tipLeadingEdge, {tipX, -1, 0});
        expectNear(twisted.tipTrailingEdge, {tipX, 1, 0});
    }
}

TEST(WingGeometry, RotatedWingFollowsItsAxes) {
    // Yawed 90 degrees: the span runs along -z, the chord along +x.
    WingCorners w = computeWingCorners({1, 2, 3}, Quat::angleAxis(90, Vec3::up()), {10, 1, 2}, {});
    expectNear(w.rootLeadingEdge, {2, 2, 8}, 1e-4f);
    expectNear(w.tipTrailingEdge, {0, 2, -2}, 1e-4f);
}

TEST(WingGeometry, SectionCornersAndArea) {
    WingCorners w = wing({10, 1, 2});
    SectionCorners s = sectionCorners(w, 0, 10);
    expectNear(s.a, {-5, 0, 1});
    expectNear(s.b, {-4, 0, 1});
    expectNear(s.c, {-4, 0, -1});
    expectNear(s.d, {-5, 0, -1});
    SectionFrame f = sectionFrame(s, 0.75f);
    EXPECT_NEAR(f.area, 2.0f, 1e-5f);
    EXPECT_NEAR(f.chordLength, 2.0f, 1e-6f);
    expectNear(f.centreOfPressure, {-4.5f, 0, 0.5f});
    expectNear(f.chordDirection, {0, 0, 1});
    expectNear(f.spanDirection, {1, 0, 0});

    // The last section ends exactly on the tip.
    SectionCorners last = sectionCorners(w, 9, 10);
    EXPECT_EQ(last.b, w.tipLeadingEdge);
    EXPECT_EQ(last.c, w.tipTrailingEdge);
}

TEST(WingGeometry, DegenerateQuadsHaveZeroAreaNotNaN) {
    const Vec3 p{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(calculateArea(p, p, p, p), 0.0f);
    // Collinear corners: rounding may push a factor below zero.
    for (float k : {0.1f, 0.3f, 0.7f, 1.3f}) {
        const float area =
            calculateArea({0, 0, 0}, {k, k * 3, 0}, {k * 2, k * 6, 0}, {k * 0.5f, k * 1.5f, 0});
        EXPECT_TRUE(std::isfinite(area));
        EXPECT_GE(area, 0.0f);
    }
    // A zero-span wing: sections with zero area and a zero span direction.
    SectionFrame f = sectionFrame(sectionCorners(wing({0, 1, 2}), 0, 4), 0.75f);
    EXPECT_EQ(f.area, 0.0f);
    EXPECT_EQ(f.spanDirection, Vec3::zero());
}

TEST(ControlSurfaceHinge, NinetyDegreeBendAboutQuarterChordHinge) {
    SectionCorners s{{-5, 0, 1}, {-4, 0, 1}, {-4, 0, -1}, {-5, 0, -1}};
    HingeLine h = bendTrailingEdge(s, 0.25f, 0.25f, 90.0f);
    expectNear(h.root, {-5, 0, -0.5f});
    expectNear(h.tip, {-4, 0, -0.5f});
    expectNear(s.d, {-5, 0.5f, -0.5f});
    expectNear(s.c, {-4, 0.5f, -0.5f});
    EXPECT_EQ(s.a, (Vec3{-5, 0, 1}));
    EXPECT_EQ(s.b, (Vec3{-4, 0, 1}));
}

TEST(ControlSurfaceHinge, MirroredSectionBendsTheOtherWay) {
    // Mirror image of the section above: the span runs toward -x.
    SectionCorners s{{5, 0, 1}, {4, 0, 1}, {4, 0, -1}, {5, 0, -1}};
    bendTrailingEdge(s, 0.25f, 0.25f, 30.0f);
    EXPECT_LT(s.c.y, 0.0f);
    EXPECT_LT(s.d.y, 0.0f);
}

TEST(ControlSurfaceHinge, ZeroLengthHingeLeavesCornersAlone) {
    const Vec3 p{1, 2, 3};
    SectionCorners s{p, p, p, p};
    bendTrailingEdge(s, 0.25f, 0.25f, 45.0f);
    EXPECT_EQ(s.c, p);
    EXPECT_EQ(s.d, p);
}

namespace {

bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool sameBits(Vec3 a, Vec3 b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// The trailing-edge bend written out as the turn of each corner about the hinge, each step from
// scratch.
HingeLine bendFromScratch(SectionCorners& s, float rootHinge, float tipHinge, float deflectionDeg) {
    HingeLine h;
    h.root = s.d + (s.a - s.d) * rootHinge;
    h.tip = s.c + (s.b - s.c) * tipHinge;
    const Vec3 axis = (h.tip - h.root).normalized();
    s.d = h.root + rotateAboutAxis(s.d - h.root, axis, deflectionDeg);
    s.c = h.tip + rotateAboutAxis(s.c - h.tip, axis, deflectionDeg);
    return h;
}

// Sections of awkward wings, some degenerate: their bent corners and kept geometry must be those
// of the formulas applied one by one, to the bit, or a wing's flight would depend on how its
// sections were kept.
std::vector<SectionCorners> awkwardSections() {
    WingShape twisted;
    twisted.tipWidth = 0.37f;
    twisted.tipSweep = 0.83f;
    twisted.tipAngle = 7.3f;
    std::vector<SectionCorners> out;
    const Quat turned = Quat::euler({10, 30, -5});
    for (const WingCorners& w : {wing({10, 1, 2}), wing({-7.3f, 1, 1.3f}, twisted),
                                 wing({3.1f, 1, 0.7f}, twisted, turned), wing({0, 1, 2}), wing({4, 1, 0})})
        for (int i = 0; i < 7; ++i)
            out.push_back(sectionCorners(w, i, 7));
    const Vec3 p{1, 2, 3};
    out.push_back({p, p, p, p});
    out.push_back({{0, 0, 0}, {1, 3, 0}, {2, 6, 0}, {0.5f, 1.5f, 0}}); // collinear
    return out;
}

} // namespace

TEST(SectionGeometry, KeptPartsGiveExactlyTheFormulasOneByOne) {
    for (const SectionCorners& unbent : awkwardSections()) {
        for (float deflection : {0.0f, 12.0f, -29.7f, 90.0f, 179.9f}) {
            SCOPED_TRACE(deflection);
            SectionCorners expected = unbent;
            const HingeLine expectedHinge = bendFromScratch(expected, 0.3f, 0.2f, deflection);
            // Bent in one go, and from a hinge kept while the deflection moves.
            SectionCorners once = unbent;
            const HingeLine hinge = bendTrailingEdge(once, 0.3f, 0.2f, deflection);
            const TrailingEdgeHinge kept(unbent, 0.3f, 0.2f);
            SectionCorners fromKept = unbent;
            const float rad = deflection * kRadiansPerDegree;
            kept.bend(fromKept, std::cos(rad), std::sin(rad));
            for (const SectionCorners& s : {once, fromKept}) {
                EXPECT_TRUE(sameBits(s.a, expected.a) && sameBits(s.b, expected.b));
                EXPECT_TRUE(sameBits(s.c, expected.c) && sameBits(s.d, expected.d));
            }
            EXPECT_TRUE(sameBits(hinge.root, expectedHinge.root) && sameBits(hinge.tip, expectedHinge.tip));
            EXPECT_TRUE(sameBits(kept.line.root, expectedHinge.root) &&
                        sameBits(kept.line.tip, expectedHinge.tip));

            for (bool mirrored : {false, true}) {
                const SectionFrame f = sectionFrame(expected, 0.6f);
                const Vec3 rootMid = expected.d + (expected.a - expected.d) * 0.5f;
                const Vec3 tipMid = expected.c + (expected.b - expected.c) * 0.5f;
                const float meanChord =
                    ((expected.a - expected.d).length() + (expected.b - expected.c).length()) * 0.5f;
                // With the leading edge's parts from the unbent corners, as a wing keeps them.
                for (const SectionGeometry& g :
                     {sectionGeometry(expected, 0.6f, mirrored),
                      sectionGeometry(expected, LeadingEdge(unbent), 0.6f, mirrored)}) {
                    EXPECT_TRUE(sameBits(g.frame.centreOfPressure, f.centreOfPressure));
                    EXPECT_TRUE(sameBits(g.frame.chordDirection, f.chordDirection));
                    EXPECT_TRUE(sameBits(g.frame.chordLength, f.chordLength));
                    EXPECT_TRUE(sameBits(g.frame.spanDirection, f.spanDirection));
                    EXPECT_TRUE(sameBits(g.frame.area,
                                         calculateArea(expected.a, expected.b, expected.c, expected.d)));
                    EXPECT_TRUE(
                        sameBits(g.liftAxis, sectionLiftAxis(f.chordDirection, f.spanDirection, mirrored)));
                    EXPECT_TRUE(sameBits(g.probeOrigin, rootMid + (tipMid - rootMid) * 0.5f));
                    EXPECT_TRUE(sameBits(g.meanChord, meanChord));
                }
            }
        }
    }
}

namespace {
SectionFrame unitSection() {
    return sectionFrame(sectionCorners(wing({10, 1, 2}), 0, 10), 0.75f);
}
} // namespace

TEST(SectionAerodynamics, FlatPlateWorkedExample) {
    SectionCoefficients c = flatPlateCoefficients(10.0f, 0.045f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.cl, 1.0966227f);
    // V = 50 m/s at 10 degrees below the chord of a 2 m^2 section.
    const float rad = 10.0f * 0.017453292f;
    const Vec3 airflow = Vec3{0, std::sin(rad), -std::cos(rad)} * 50.0f;
    SectionFrame f = unitSection();
    const Vec3 dir = airflow.normalized();
    EXPECT_NEAR(sectionAngleOfAttack(dir, f.chordDirection, f.spanDirection, false), 10.0f, 1e-4f);
    SectionForces forces = sectionForces(airflow, Vec3::right(), f, c);
    EXPECT_NEAR(forces.lift.length(), 3536.608f, 0.01f);
    EXPECT_NEAR(forces.drag.length(), 145.125f, 0.001f);
    EXPECT_NEAR(Vec3::dot(forces.drag.normalized(), dir), 1.0f, 1e-6f);
    EXPECT_NEAR(Vec3::dot(forces.lift, airflow), 0.0f, 0.5f);
    EXPECT_EQ(forces.torque, Vec3::zero()); // flat plate: CM 0
}

TEST(SectionAerodynamics, AngleOfAttackCases) {
    SectionFrame f = unitSection();
    struct Case {
        Vec3 airflow;
        float alpha;
        const char* what;
    };
    for (const Case& c :
         {Case{{0, 0, 0}, 90.0f, "at rest"}, Case{{0, 0, -50}, 0.0f, "level"},
          Case{{0, 5, -50}, 5.7105932f, "sinking"}, Case{{0, -5, -50}, -5.7105932f, "air from above"},
          Case{{0, 0, 50}, 180.0f, "backwards"}}) {
        EXPECT_NEAR(sectionAngleOfAttack(c.airflow.normalized(), f.chordDirection, f.spanDirection, false),
                    c.alpha, 1e-3f)
            << c.what;
    }
}

TEST(SectionAerodynamics, MirroredWingSeesSameAngleAndLiftsTheSameWay) {
    const Vec3 airflow{0, 5, -50};
    SectionFrame right = unitSection();
    SectionFrame left = sectionFrame(sectionCorners(wing({-10, 1, 2}), 0, 10), 0.75f);
    const float aRight =
        sectionAngleOfAttack(airflow.normalized(), right.chordDirection, right.spanDirection, false);
    const float aLeft =
        sectionAngleOfAttack(airflow.normalized(), left.chordDirection, left.spanDirection, true);
    EXPECT_FLOAT_EQ(aLeft, aRight);
    SectionCoefficients c = flatPlateCoefficients(aLeft, 0.045f, 1, 1);
    SectionForces fr = sectionForces(airflow, Vec3::right(), right, c);
    SectionForces fl = sectionForces(airflow, Vec3::right(), left, c);
    EXPECT_GT(fr.lift.y, 0.0f);
    expectNear(fl.lift, fr.lift, 1e-2f);
    // Lift is tilted forward, perpendicular to the airflow.
    EXPECT_GT(fr.lift.z, 0.0f);
    EXPECT_NEAR(Vec3::dot(fr.lift.normalized(), airflow.normalized()), 0.0f, 1e-6f);
}

TEST(SectionAerodynamics, MomentFollowsTheSignOfLiftAndVanishesWithIt) {
    SectionFrame f = unitSection();
    const Vec3 level{0, 0, -50};
    // Positive lift, positive CM: torque about the left axis (nose up).
    SectionForces up = sectionForces(level, Vec3::right(), f, {0.5f, 0.01f, 0.1f});
    const float m = 0.645f * 2500.0f * 2.0f * 2.0f * 0.1f;
    expectNear(up.torque, {-m, 0, 0}, 1e-2f);
    // Negative lift flips the axis with the same CM.
    SectionForces down = sectionForces(level, Vec3::right(), f, {-0.5f, 0.01f, 0.1f});
    expectNear(down.torque, {m, 0, 0}, 1e-2f);
    // Zero lift: no torque whatever the moment coefficient.
    SectionForces none = sectionForces(level, Vec3::right(), f, {0.0f, 0.01f, 0.1f});
    EXPECT_EQ(none.torque, Vec3::zero());
}

TEST(SectionAirflow, RotationDampingWashAndSpanwiseRemoval) {
    const Vec3 right = Vec3::right();
    // Spinning about the vertical axis at 1 rad/s, section 5 m out on the right: the section moves
    // backwards (-z), so the air meets it from behind.
    const Vec3 w = sectionAirflow(Vec3::zero(), {0, 1, 0}, {5, 0, 0}, 1.0f, Vec3::zero(), right);
    expectNear(w, {0, 0, 5});
    // RollwiseDamping 0: rotation makes no airflow at all.
    EXPECT_EQ(sectionAirflow(Vec3::zero(), {0, 1, 0}, {5, 0, 0}, 0.0f, Vec3::zero(), right), Vec3::zero());
    // Below the normalising threshold the rate counts as zero.
    EXPECT_EQ(sectionAirflow(Vec3::zero(), {0, 0.000005f, 0}, {5, 0, 0}, 1.0f, Vec3::zero(), right),
              Vec3::zero());
    // Prop wash adds; the spanwise part goes.
    expectNear(sectionAirflow({3, 0, 50}, Vec3::zero(), {1, 0, 0}, 1.0f, {0, 0, -10}, right), {0, 0, -60});
    // Pure sideways flow leaves nothing: the section behaves as at rest.
    EXPECT_EQ(sectionAirflow({-20, 0, 0}, Vec3::zero(), {1, 0, 0}, 1.0f, Vec3::zero(), right), Vec3::zero());
}

TEST(SectionAerodynamics, AtRestEverythingIsFiniteAndZero) {
    SectionFrame f = unitSection();
    const Vec3 w = sectionAirflow(Vec3::zero(), Vec3::zero(), {1, 0, 0}, 1.0f, Vec3::zero(), Vec3::right());
    const float alpha = sectionAngleOfAttack(w.normalized(), f.chordDirection, f.spanDirection, false);
    EXPECT_FLOAT_EQ(alpha, 90.0f);
    SectionForces forces = sectionForces(w, Vec3::right(), f, flatPlateCoefficients(alpha, 0.045f, 1, 1));
    EXPECT_EQ(forces.lift, Vec3::zero());
    EXPECT_EQ(forces.drag, Vec3::zero());
    EXPECT_EQ(forces.torque, Vec3::zero());
}
