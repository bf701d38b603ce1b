#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "flight/Aerofoil.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/GroundEffect.h"
#include "flight/PropWash.h"
#include "flight/Wing.h"
#include "flight/WingMath.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

void expectNear(Vec3 actual, Vec3 expected, float tol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// A body at the origin with wings given as JSON children; the body's centre of mass is its origin.
struct Rig {
    Harness h;
    RigidBody* body = nullptr;
    Rig(const std::string& wings, const std::string& aircraft = R"({"type": "Aircraft"})",
        const std::string& position = "[0, 0, 0]", const std::string& others = "") {
        const std::string json = R"({"objects": [)" + others + R"({"name": "Plane", "position": )" +
                                 position +
                                 R"(, "behaviours": [
            {"type": "RigidBody", "mass": 1000, "useGravity": false},)" +
                                 aircraft + R"(], "children": [)" + wings + "]}]}";
        EXPECT_TRUE(h.loadSceneJson(json)) << h.lastError();
        body = h.find("Plane")->getBehaviour<RigidBody>();
    }
    Wing* wing(const char* name) { return h.find("Plane")->findChild(name)->getBehaviour<Wing>(); }
    /// Runs one force step of the named wings alone and returns what they added.
    struct Sum {
        Vec3 force, torque;
    };
    Sum forces(std::initializer_list<const char*> names) {
        const Vec3 f0 = body->pendingForce();
        const Vec3 t0 = body->pendingTorque();
        for (const char* n : names)
            wing(n)->onPhysicsStep();
        return {body->pendingForce() - f0, body->pendingTorque() - t0};
    }
};

std::string wingJson(const char* name, const char* scale, const std::string& extra = "",
                     const std::string& more = "", const char* position = "[0, 0, 0]") {
    return R"({"name": ")" + std::string(name) + R"(", "position": )" + position + R"(, "scale": )" + scale +
           R"(, "behaviours": [{"type": "Wing")" + extra + "}" + more + "]}";
}

constexpr const char* kRight = "[10, 1, 2]";
constexpr const char* kLeft = "[-10, 1, 2]";

} // namespace

TEST(Wing, LevelFlightAndSinkingOnAFlatPlate) {
    Rig r(wingJson("W", kRight));
    r.h.step();
    r.body->setVelocity({0, 0, 50});
    Rig::Sum level = r.forces({"W"});
    EXPECT_NEAR(r.wing("W")->AngleOfAttack, 0.0f, 1e-4f);
    EXPECT_NEAR(r.wing("W")->WingArea, 20.0f, 1e-4f);
    // q S CD = 1612.5 Pa * 20 m^2 * 0.045 along the airflow, no lift.
    expectNear(level.force, {0, 0, -1451.25f}, 0.05f);

    r.body->setVelocity({0, -5, 50});
    Rig::Sum sinking = r.forces({"W"});
    EXPECT_NEAR(r.wing("W")->AngleOfAttack, 5.7105932f, 1e-3f);
    EXPECT_GT(sinking.force.y, 0.0f);

    // At rest the angle reads +90 and nothing is applied.
    r.body->setVelocity({0, 0, 0});
    Rig::Sum rest = r.forces({"W"});
    EXPECT_FLOAT_EQ(r.wing("W")->AngleOfAttack, 90.0f);
    EXPECT_EQ(rest.force, Vec3::zero());
    EXPECT_EQ(rest.torque, Vec3::zero());

    // Sideways airflow along the span is removed: as at rest.
    r.body->setVelocity({30, 0, 0});
    EXPECT_EQ(r.forces({"W"}).force, Vec3::zero());
    EXPECT_FLOAT_EQ(r.wing("W")->AngleOfAttack, 90.0f);
}

TEST(Wing, MirroredHalvesLiftAlikeAndCancelInRoll) {
    Rig r(wingJson("R", kRight) + "," + wingJson("L", kLeft));
    r.h.context().renderer.setDebugView(true); // the development view's lines change nothing
    r.h.step();
    r.body->setVelocity({0, -5, 50});
    Rig::Sum right = r.forces({"R"});
    const float alphaRight = r.wing("R")->AngleOfAttack;
    Rig::Sum left = r.forces({"L"});
    EXPECT_FLOAT_EQ(r.wing("L")->AngleOfAttack, alphaRight);
    expectNear(left.force, right.force, 0.05f);
    EXPECT_NEAR(right.torque.z + left.torque.z, 0.0f, 0.5f) << "no net roll from a symmetric pair";
}

TEST(Wing, RotationalAirflowFollowsRollwiseDamping) {
    for (float damping : {0.0f, 1.0f}) {
        Rig r(wingJson("W", kRight, "", "", "[5, 0, 0]"),
              R"({"type": "Aircraft", "RollwiseDamping": )" + std::to_string(damping) + "}");
        r.h.step();
        r.body->setAngularVelocity({0, 0, 2}); // rolling in place in still air
        Rig::Sum s = r.forces({"W"});
        if (damping == 0.0f) {
            EXPECT_EQ(s.force, Vec3::zero()) << "no wing force at all";
        } else {
            // The wing sits on +x; rolling about +z moves it up, so the air pushes it down: damping.
            EXPECT_LT(s.force.y, 0.0f);
            EXPECT_LT(s.torque.z, 0.0f);
        }
    }
}

TEST(Wing, MomentAxisFollowsTheAppliedLift) {
    // Constant curves: CL as given, CM +0.1, no drag. Level flight at 50 m/s, one section.
    auto rig = [](const char* cl) {
        return wingJson("W", kRight, R"(, "SectionCount": 1, "Aerofoil": "/Plane/Foil")") +
               R"(, {"name": "Foil", "behaviours": [{"type": "Aerofoil", "CL": [[0, )" + std::string(cl) +
               R"(]], "CD": [[0, 0]], "CM": [[0, 0.1]]}]})";
    };
    const float m = 0.645f * 2500.0f * 20.0f * 2.0f * 0.1f;
    struct Case {
        const char* cl;
        float torqueX;
    };
    for (Case c : {Case{"0.5", -m}, Case{"-0.5", m}, Case{"0", 0.0f}}) {
        Rig r(rig(c.cl));
        r.h.step();
        r.body->setVelocity({0, 0, 50});
        Rig::Sum s = r.forces({"W"});
        // Lift acts at the quarter chord, 0.5 m ahead of the centre of mass; take its arm out.
        const float liftArm = -0.5f * s.force.y;
        EXPECT_NEAR(s.torque.x - liftArm, c.torqueX, 1.0f) << "CL " << c.cl;
    }
}

TEST(Wing, PropWashOnFlaggedSectionsOnly) {
    // Two sections; the engine's thrust washes over section 1 only.
    const std::string wash = R"(, {"type": "PropWash", "AffectedSections": [false, true],
        "PropWashSource": "/Plane/Motor", "PropWashStrength": 0.01})";
    Rig r(
        wingJson("W", kRight, R"(, "SectionCount": 2)", wash) +
        R"(, {"name": "Motor", "behaviours": [{"type": "Engine", "PercentageForceAppliedVSAirspeedKTS": [[0, 100]]}]})");
    r.h.step();
    r.body->setVelocity({0, -5, 50});
    Engine* motor = r.h.scene()->roots()[0]->findChild("Motor")->getBehaviour<Engine>();
    motor->Thrust = {0, 0, 0};
    Rig::Sum calm = r.forces({"W"});
    motor->Thrust = {0, 0, 1000}; // 10 m/s of extra air from the front
    Rig::Sum washed = r.forces({"W"});
    // Only the tip-side section (centre x = +2.5) gains: more lift there rolls about +z.
    EXPECT_GT(washed.force.y, calm.force.y);
    EXPECT_GT(washed.torque.z, calm.torque.z);
    const float gain = washed.force.y - calm.force.y;
    // That section meets 60 m/s at a shallower angle (4.76 instead of 5.71 degrees): about 20 %
    // more upward force than its unwashed twin.
    EXPECT_NEAR(gain / (calm.force.y * 0.5f), 0.1994f, 0.002f);

    PropWash* pw = r.wing("W")->AttachedPropWash;
    ASSERT_NE(pw, nullptr);
    expectNear(pw->GetPropWash(), {0, 0, 1000}, 0);
    pw->PropWashSource = nullptr;
    EXPECT_EQ(pw->GetPropWash(), Vec3::zero());
    expectNear(r.forces({"W"}).force, calm.force, 0.01f);
    // A list shorter than the sections leaves the rest unwashed.
    pw->PropWashSource = motor;
    pw->AffectedSections = {true};
    Rig::Sum shortList = r.forces({"W"});
    EXPECT_GT(shortList.force.y, calm.force.y);
    EXPECT_LT(shortList.torque.z, calm.torque.z) << "section 0 (root side, x = -2.5) washed";
}

TEST(Wing, ControlSurfaceBendsOnlyItsSectionsAndOpposesOnTheMirror) {
    const std::string surface = R"(, {"type": "ControlSurface", "AffectedSections": [true, false],
        "InputCurve": [[0, 0, 1, 1], [1, 1, 1, 1]], "Controller": {"Source": "Manual"}})";
    Rig r(wingJson("R", kRight, R"(, "SectionCount": 2)", surface) + "," +
          wingJson("L", kLeft, R"(, "SectionCount": 2)", surface));
    r.h.step();
    r.body->setVelocity({0, 0, 50});
    for (const char* n : {"R", "L"}) {
        ControlSurface* cs = r.wing(n)->AttachedControlSurface;
        ASSERT_NE(cs, nullptr);
        cs->Controller.SetManualInputMinusOneToOne(0.5f);
    }
    r.h.step();
    EXPECT_FLOAT_EQ(r.wing("R")->AttachedControlSurface->CurrentDeflection, 15.0f);
    EXPECT_TRUE(r.h.log().containsLine("IP0.5"));

    // Positive deflection raises the right trailing edge (less lift there) and lowers the left.
    Rig::Sum right = r.forces({"R"});
    Rig::Sum left = r.forces({"L"});
    EXPECT_LT(right.force.y, 0.0f);
    EXPECT_GT(left.force.y, 0.0f);
    EXPECT_FLOAT_EQ(r.wing("R")->AngleOfAttack, 0.0f) << "the tip section is not bent";
    // The pair rolls the aeroplane: both halves push the same way about z.
    EXPECT_GT(right.torque.z, 0.0f);
    EXPECT_GT(left.torque.z, 0.0f);

    // Not controllable: the deflection holds.
    ControlSurface* cs = r.wing("R")->AttachedControlSurface;
    cs->SetControllable(false);
    cs->Controller.SetManualInputMinusOneToOne(-1.0f);
    r.h.step();
    EXPECT_FLOAT_EQ(cs->CurrentDeflection, 15.0f);
    cs->SetControllable(true);
    r.h.step();
    EXPECT_FLOAT_EQ(cs->CurrentDeflection, -30.0f);
}

TEST(Wing, ZeroSectionsAndZeroAreaApplyNothing) {
    Rig r(wingJson("None", kRight) + "," + wingJson("Flat", "[0, 1, 2]") + "," +
          wingJson("Point", "[0, 1, 0]"));
    r.h.step();
    r.wing("None")->SectionCount = 0; // set by code: scene data is clamped to at least one
    r.wing("None")->AngleOfAttack = 12.0f;
    r.body->setVelocity({3, -5, 50});
    r.body->setAngularVelocity({0.3f, 0.2f, 0.1f});
    Rig::Sum s = r.forces({"None", "Flat", "Point"});
    EXPECT_EQ(s.force, Vec3::zero());
    EXPECT_EQ(s.torque, Vec3::zero());
    EXPECT_EQ(r.wing("None")->AngleOfAttack, 12.0f) << "keeps its last value";
    EXPECT_NEAR(r.wing("None")->WingArea, 20.0f, 1e-4f) << "the geometry still updates";
    EXPECT_TRUE(std::isfinite(r.wing("Point")->AngleOfAttack));
}

// A section count from scene data outside 1 ... 100 is clamped, with one warning naming the wing: no
// sections would silently give no lift, a hundred thousand would take minutes a step.
TEST(Wing, SectionCountFromSceneDataIsClampedWithOneWarning) {
    const struct {
        const char* value;
        int used;
        bool warns;
    } cases[] = {
        {"0", 1, true}, {"-3", 1, true}, {"100000", 100, true}, {"1", 1, false}, {"100", 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Rig r(wingJson("W", kRight, std::string(R"(, "SectionCount": )") + c.value));
        r.h.step(3);
        EXPECT_EQ(r.wing("W")->SectionCount, c.used);
        EXPECT_EQ(
            r.h.log().count("Wing \"W\": SectionCount " + std::string(c.value) + " is outside 1 to 100"),
            c.warns ? 1u : 0u);
        r.body->setVelocity({0, -5, 50});
        EXPECT_GT(r.forces({"W"}).force.y, 100.0f) << "the wing lifts";
    }
}

TEST(GroundEffect, ProbesTheGroundBelowEachSection) {
    // A 2 m chord section whose centre is 1 m above flat ground on layer 0, and a box on layer 8
    // right below the section that the probe must not see.
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Ground", "behaviours": [{"type": "MeshCollider",
        "vertices": [[-50, 0, -50], [50, 0, -50], [50, 0, 50], [-50, 0, 50]], "triangles": [0, 2, 1, 0, 3, 2]}]},
      {"name": "Own", "layer": 8, "position": [0, 0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [1, 0.2, 1]}]},
      {"name": "Probe", "position": [0, 1, 0], "behaviours": [{"type": "GroundEffect", "Wingspan": 10,
        "CLHeightVsChord": [[0, 2, -1, -1], [1, 1, -1, -1]], "CDHeightVsSpan": [[0, 0.5, 0.5, 0.5], [1, 1, 0.5, 0.5]],
        "RayCastAxis": [0, -3, 0]}]}]})"))
        << h.lastError();
    h.step();
    GroundEffect* ge = h.find("Probe")->getBehaviour<GroundEffect>();
    EXPECT_EQ(ge->RayCastAxis, (Vec3{0, -1, 0})) << "normalised at start";
    auto probe = [&](float y) {
        const Vec3 a{-0.5f, y, 1}, b{0.5f, y, 1}, c{0.5f, y, -1}, d{-0.5f, y, -1};
        std::pair<float, float> m{0, 0};
        ge->GetGroundEffectCoefficients(a, b, c, d, m.first, m.second);
        return m;
    };
    // Height 1 m: half a chord (lift input 0.5) and a tenth of the span (drag input 0.1).
    auto [cl, cd] = probe(1.0f);
    EXPECT_NEAR(cl, 1.5f, 1e-4f);
    EXPECT_NEAR(cd, 0.55f, 1e-4f);
    // A section on the ground, or a hair into it, gets the strongest effect: the probe's start on
    // the surface counts as height 0.
    for (float y : {0.0f, 1e-4f, -0.02f}) {
        auto [clGround, cdGround] = probe(y);
        EXPECT_NEAR(clGround, 2.0f, 1e-4f) << "centre at " << y << " m";
        EXPECT_NEAR(cdGround, 0.5f, 1e-4f) << "centre at " << y << " m";
    }
    // Out of range (more than a wingspan up): no effect.
    auto [clFar, cdFar] = probe(10.5f);
    EXPECT_EQ(clFar, 1.0f);
    EXPECT_EQ(cdFar, 1.0f);
    // The probe follows its object's rotation: turned upside down it looks up and finds nothing.
    h.find("Probe")->transform().setRotation(Quat::euler(180, 0, 0));
    auto [clUp, cdUp] = probe(1.0f);
    EXPECT_EQ(clUp, 1.0f);
    EXPECT_EQ(cdUp, 1.0f);
    // Layers outside RayCastLayers are not seen; with them, the nearer box is.
    h.find("Probe")->transform().setRotation(Quat::identity());
    ge->RayCastLayers = LayerMask{(1u << 0) | (1u << 8)};
    auto [clBox, cdBox] = probe(1.0f);
    EXPECT_GT(clBox, 1.5f) << "the box top at 0.6 m is nearer than the ground";
    EXPECT_LT(cdBox, 0.55f);
}

TEST(GroundEffect, MainWingLiftsMoreNearTheGround) {
    const std::string ge = R"(, {"type": "GroundEffect", "Wingspan": 10,
        "CLHeightVsChord": [[0, 1.5], [1, 1]], "CDHeightVsSpan": [[0, 0.5], [1, 1]]})";
    auto lift = [&](float height) {
        Rig r(wingJson("W", kRight, "", ge), R"({"type": "Aircraft"})",
              "[0, " + std::to_string(height) + ", 0]",
              R"({"name": "Ground", "behaviours": [{"type": "MeshCollider",
                 "vertices": [[-50, 0, -50], [50, 0, -50], [50, 0, 50], [-50, 0, 50]], "triangles": [0, 2, 1, 0, 3, 2]}]},)");
        r.h.step();
        r.body->setVelocity({0, -5, 50});
        return r.forces({"W"}).force.y;
    };
    const float high = lift(50.0f), low = lift(0.5f);
    EXPECT_GT(low, high * 1.2f);
}

namespace {

// A mirrored, tapered, swept and twisted wing half on a turned, moving aeroplane, with a bent
// control surface, prop wash on some sections and aerofoil curves.
const char* kAwkwardWing =
    R"({"objects": [{"name": "Plane", "position": [3, 40, -2], "rotation": [10, 30, -5],
  "behaviours": [{"type": "RigidBody", "mass": 1000, "useGravity": false}, {"type": "Aircraft", "RollwiseDamping": 0.7}],
  "children": [
    {"name": "Foil", "behaviours": [{"type": "Aerofoil",
      "CL": [[-30, -1.1, 0.08, 0.08], [0, 0.2, 0.1, 0.1], [30, 1.2, -0.02, -0.02]],
      "CD": [[-30, 0.3, -0.01, -0.01], [0, 0.01, 0, 0], [30, 0.3, 0.01, 0.01]],
      "CM": [[-30, 0.05, 0, 0], [0, -0.05, 0.001, 0.001], [30, -0.1, 0, 0]]}]},
    {"name": "Motor", "position": [0, 0, 2], "behaviours": [{"type": "Engine", "PercentageForceAppliedVSAirspeedKTS": [[0, 100]]}]},
    {"name": "W", "position": [-2, 0.5, -1], "rotation": [-3, 2, 4], "scale": [-6, 1, 1.5], "behaviours": [
      {"type": "Wing", "Aerofoil": "/Plane/Foil", "SectionCount": 5, "WingTipWidthZeroToOne": 0.6,
       "WingTipSweep": 0.4, "WingTipAngle": 3},
      {"type": "ControlSurface", "AffectedSections": [false, true, true, false, true],
       "RootHingeDistanceFromTrailingEdge": 0.3, "TipHingeDistanceFromTrailingEdge": 0.2,
       "InputCurve": [[0, 0], [1, 1]]},
      {"type": "PropWash", "AffectedSections": [true, true], "PropWashSource": "/Plane/Motor", "PropWashStrength": 0.01}]}]}]})";

struct AwkwardRig {
    Harness h;
    RigidBody* body = nullptr;
    Wing* wing = nullptr;
    AwkwardRig() {
        EXPECT_TRUE(h.loadSceneJson(kAwkwardWing)) << h.lastError();
        h.step();
        body = h.find("Plane")->getBehaviour<RigidBody>();
        wing = h.find("Plane/W")->getBehaviour<Wing>();
        // Nose first at 45 m/s, sinking and slipping a little.
        body->setVelocity(h.find("Plane")->transform().rotation() * Vec3{1, -3, 45});
        body->setAngularVelocity({0.2f, -0.1f, 0.3f});
        wing->AttachedPropWash->PropWashSource->Thrust =
            h.find("Plane/Motor")->transform().forward() * 900.0f;
        wing->AttachedControlSurface->CurrentDeflection = 12.0f;
    }
    /// The force and torque one step of the wing adds.
    std::pair<Vec3, Vec3> step() {
        const Vec3 f0 = body->pendingForce(), t0 = body->pendingTorque();
        wing->onPhysicsStep();
        return {body->pendingForce() - f0, body->pendingTorque() - t0};
    }
};

void expectClose(Vec3 actual, Vec3 expected, float relative, const char* what) {
    const float tol = relative * std::max(1.0f, expected.length());
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

} // namespace

// The force step works in the wing's own frame with geometry it keeps between steps; summed up it
// must equal the sections worked out one by one in the world, as the geometry is defined.
TEST(Wing, ItsOwnFrameGivesTheWorldFrameSums) {
    AwkwardRig r;
    Wing& w = *r.wing;
    const ControlSurface& cs = *w.AttachedControlSurface;
    const auto [force, torque] = r.step();

    const Transform& t = w.transform();
    flight::WingShape shape;
    shape.tipWidth = w.WingTipWidthZeroToOne;
    shape.tipSweep = w.WingTipSweep;
    shape.tipAngle = w.WingTipAngle;
    const flight::WingCorners corners =
        flight::computeWingCorners(t.position(), t.rotation(), t.localScale(), shape);
    const Vec3 right = t.right();
    const flight::BodyMotion motion(r.body->velocity(), r.body->angularVelocity(),
                                    r.body->worldCenterOfMass(), 0.7f);
    const Vec3 wash = -w.AttachedPropWash->PropWashSource->Thrust * 0.01f;
    Vec3 sumForce{0, 0, 0}, sumTorque{0, 0, 0}, lastHinge{0, 0, 0};
    float alpha = 0;
    for (int i = 0; i < 5; ++i) {
        flight::SectionCorners s = flight::sectionCorners(corners, i, 5);
        if (cs.AffectedSections[i]) lastHinge = flight::bendTrailingEdge(s, 0.3f, 0.2f, 12.0f).root;
        const flight::SectionFrame frame = flight::sectionFrame(s, 0.75f);
        const Vec3 airflow =
            flight::sectionAirflow(motion, frame.centreOfPressure, i < 2 ? wash : Vec3::zero(), right);
        alpha = flight::sectionAngleOfAttack(airflow.normalized(), frame.chordDirection, frame.spanDirection,
                                             true);
        const flight::SectionCoefficients c{w.Aerofoil->CL(alpha), w.Aerofoil->CD(alpha),
                                            w.Aerofoil->CM(alpha)};
        const flight::SectionForces f = flight::sectionForces(airflow, right, frame, c);
        const Vec3 arm = frame.centreOfPressure - motion.centreOfMass;
        sumForce += f.lift + f.drag;
        sumTorque += Vec3::cross(arm, f.lift + f.drag) + f.torque;
    }
    ASSERT_GT(sumForce.length(), 1000.0f);
    expectClose(force, sumForce, 1e-4f, "force");
    expectClose(torque, sumTorque, 1e-4f, "torque");
    EXPECT_NEAR(w.AngleOfAttack, alpha, 1e-3f);
    // The outputs are world positions, as is the hinge of the last section bent.
    expectClose(w.WingTipLeadingEdge, corners.tipLeadingEdge, 1e-6f, "tip leading edge");
    expectClose(w.WingRootTrailingEdge, corners.rootTrailingEdge, 1e-6f, "root trailing edge");
    EXPECT_NEAR(w.WingArea, corners.area, 1e-4f);
    expectClose(cs.WingRootAileronHingePos, lastHinge, 1e-6f, "hinge");
    const flight::SectionCorners bent = w.sectionCorners(4);
    flight::SectionCorners expected = flight::sectionCorners(corners, 4, 5);
    flight::bendTrailingEdge(expected, 0.3f, 0.2f, 12.0f);
    expectClose(bent.c, expected.c, 1e-6f, "bent corner");
}

// The geometry kept between steps follows every setting it is built from: a change made after a
// step gives the next step what a wing built with it from the start gives.
TEST(Wing, KeptGeometryFollowsEverySettingItIsBuiltFrom) {
    struct Case {
        const char* label;
        std::function<void(Wing&)> change;
    };
    const Case cases[] = {
        {"sections", [](Wing& w) { w.SectionCount = 3; }},
        {"taper", [](Wing& w) { w.WingTipWidthZeroToOne = 0.9f; }},
        {"sweep", [](Wing& w) { w.WingTipSweep = -0.2f; }},
        {"twist", [](Wing& w) { w.WingTipAngle = -4.0f; }},
        {"lift line", [](Wing& w) { w.LiftLineChordPosition = 0.6f; }},
        {"span",
         [](Wing& w) {
             w.transform().setLocalScale({-5, 1, 1.5f});
         }},
        {"mirror",
         [](Wing& w) {
             w.transform().setLocalScale({6, 1, 1.5f});
         }},
        {"deflection", [](Wing& w) { w.AttachedControlSurface->CurrentDeflection = -7.0f; }},
        {"root hinge", [](Wing& w) { w.AttachedControlSurface->RootHingeDistanceFromTrailingEdge = 0.5f; }},
        {"tip hinge", [](Wing& w) { w.AttachedControlSurface->TipHingeDistanceFromTrailingEdge = 0.5f; }},
        {"bent sections",
         [](Wing& w) {
             w.AttachedControlSurface->AffectedSections = {true, false};
         }},
        {"no surface", [](Wing& w) { w.AttachedControlSurface = nullptr; }},
    };
    AwkwardRig unchanged;
    const auto before = unchanged.step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AwkwardRig late;
        late.step();
        c.change(*late.wing);
        const auto afterChange = late.step();
        AwkwardRig early;
        c.change(*early.wing);
        const auto fromStart = early.step();
        // (The body's pending sums differ by the first step's share, hence the rounding.)
        expectClose(afterChange.first, fromStart.first, 1e-5f, "force");
        expectClose(afterChange.second, fromStart.second, 1e-5f, "torque");
        EXPECT_GT((afterChange.first - before.first).length(), 1.0f) << "the change matters";
    }
}

// A control surface that moves every step turns the kept sections from what it kept of them: each
// step's sections, angle of attack and hinge are to the bit those of a wing built at that deflection.
TEST(Wing, MovingControlSurfaceGivesWhatAWingBuiltAtEachDeflectionGives) {
    AwkwardRig moving;
    moving.step();
    for (float deflection : {-7.0f, 25.5f, 0.0f, -7.0f, 90.0f}) {
        SCOPED_TRACE(deflection);
        moving.wing->AttachedControlSurface->CurrentDeflection = deflection;
        moving.step();
        AwkwardRig built;
        built.wing->AttachedControlSurface->CurrentDeflection = deflection;
        built.step();
        EXPECT_EQ(moving.wing->AngleOfAttack, built.wing->AngleOfAttack);
        EXPECT_EQ(moving.wing->AttachedControlSurface->WingRootAileronHingePos,
                  built.wing->AttachedControlSurface->WingRootAileronHingePos);
        EXPECT_EQ(moving.wing->AttachedControlSurface->WingTipAileronHingePos,
                  built.wing->AttachedControlSurface->WingTipAileronHingePos);
        for (int i = 0; i < moving.wing->SectionCount; ++i) {
            const flight::SectionCorners m = moving.wing->sectionCorners(i),
                                         b = built.wing->sectionCorners(i);
            EXPECT_TRUE(m.a == b.a && m.b == b.b && m.c == b.c && m.d == b.d) << "section " << i;
        }
    }
}

// Probes are skipped only when nothing they can see lies within their reach of the wing: a block at
// the far end of one section's reach still counts, one just beyond every reach changes nothing.
TEST(GroundEffect, OnlyGroundBeyondEveryProbesReachIsSkipped) {
    struct Case {
        const char* label;
        const char* axis;
        const char* block; // centre of a 2 m block on the probe layer
        bool felt;
    };
    const Case cases[] = {
        {"under the tip at the end of the reach", "[0, -1, 0]", "[4.5, -10.4, 0]", true},
        {"under the tip beyond the reach", "[0, -1, 0]", "[4.5, -11.6, 0]", false},
        {"along a slanted probe", "[1, -1, 0]", "[11.3, -7.8, 0]", true},
        {"where a straight probe would have looked", "[1, -1, 0]", "[-4.5, -5, 0]", false},
    };
    const std::string wing = R"({"name": "W", "scale": [10, 1, 2], "behaviours": [{"type": "Wing"},
        {"type": "GroundEffect", "Wingspan": 10, "RayCastAxis": AXIS,
         "CLHeightVsChord": [[0, 1.5], [1, 1]], "CDHeightVsSpan": [[0, 0.5], [1, 1]]}]})";
    auto force = [&](const char* axis, const char* block) {
        std::string w = wing;
        w.replace(w.find("AXIS"), 4, axis);
        const std::string others =
            block ? std::string(R"({"name": "Block", "position": )") + block +
                        R"(, "behaviours": [{"type": "BoxCollider", "size": [2, 2, 6]}]},)"
                  : std::string();
        Rig r(w, R"({"type": "Aircraft"})", "[0, 0, 0]", others);
        r.h.step();
        r.body->setVelocity({0, -5, 50});
        return r.forces({"W"}).force;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Vec3 clear = force(c.axis, nullptr);
        const Vec3 withBlock = force(c.axis, c.block);
        // Far below the wing only the drag multiplier (height in wingspans) differs from 1.
        if (c.felt)
            EXPECT_NE(withBlock, clear);
        else
            EXPECT_EQ(withBlock, clear);
    }
}

// One search and one set of weights serve the three curves when they share key times; each value
// is still exactly the curve's own, also once one of them is given other key times.
TEST(Aerofoil, EvaluatesEachCurveExactlyWhetherOrNotTheyShareKeyTimes) {
    Aerofoil foil;
    foil.CL = KeyCurve({{-10, -0.8f, 0.1f, 0.1f}, {0, 0.2f, 0.1f, 0.1f}, {15, 1.5f, 0, 0}});
    foil.CD = KeyCurve({{-10, 0.05f, -0.01f, -0.01f}, {0, 0.01f, 0, 0}, {15, 0.04f, 0.01f, 0.01f}});
    foil.CM = KeyCurve({{-10, 0.02f, 0, 0}, {0, -0.05f, 0, 0}, {15, -0.02f, 0, 0}});
    Aerofoil::Hints hints;
    auto check = [&] {
        for (float a = -14.0f; a <= 18.0f; a += 0.7f) {
            const Aerofoil::Coefficients c = foil.evaluate(a, hints);
            EXPECT_EQ(c.cl, foil.CL(a)) << a;
            EXPECT_EQ(c.cd, foil.CD(a)) << a;
            EXPECT_EQ(c.cm, foil.CM(a)) << a;
        }
    };
    check();
    foil.CD.addKey({5, 0.015f, 0.001f, 0.001f});
    check();
    foil.CM = KeyCurve({{-90, 0.3f, 0, 0}, {90, -0.3f, 0, 0}});
    check();
}

// Past the number of sections a wing keeps, it works them out every step instead; one section
// more makes next to no difference to the forces, and the hinge fields are still world points.
TEST(Wing, CutFinerThanItKeepsItWorksTheSectionsOutEveryStep) {
    auto run = [](int sections) {
        AwkwardRig r;
        r.wing->SectionCount = sections;
        r.wing->AttachedControlSurface->AffectedSections.assign(static_cast<std::size_t>(sections), true);
        r.step();
        const auto second = r.step(); // the same again from the kept (or worked) sections
        return std::pair{second, r.wing->AttachedControlSurface->WingTipAileronHingePos};
    };
    const auto [kept, keptHinge] = run(4096);
    const auto [worked, workedHinge] = run(4097);
    expectClose(worked.first, kept.first, 1e-3f, "force");
    expectClose(worked.second, kept.second, 1e-3f, "torque");
    expectClose(workedHinge, keptHinge, 1e-3f, "hinge at the tip");
}
