#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/GroundEffect.h"
#include "flight/PropWash.h"
#include "flight/Wing.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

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
    r.h.context().renderer->setDebugView(true); // the development view's lines change nothing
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
    Rig r(wingJson("None", kRight, R"(, "SectionCount": 0)") + "," + wingJson("Flat", "[0, 1, 2]") + "," +
          wingJson("Point", "[0, 1, 0]"));
    r.h.step();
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
