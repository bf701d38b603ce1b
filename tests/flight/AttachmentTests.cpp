/*
 * Tests the parts fixed to an aircraft: centre of mass, control surfaces, prop wash, ground effect
 * and engines. Each scene is loaded from JSON and stepped once so the parts can find their wing,
 * body or model. Later steps carry changes of input through to the deflection and from there to
 * the model's rotation. Validation and geometry methods are also called directly, without a step.
 * The last test misconfigures many parts at once and checks that numbers stay finite and warnings
 * aren't repeated per step.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "flight/CenterOfGravity.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/GroundEffect.h"
#include "flight/PropWash.h"
#include "flight/Wing.h"
#include "platform/physics/RigidBody.h"
#include "testsupport/Harness.h"

using namespace kestrel;

TEST(CenterOfGravity, PlacesTheCentreOfMassFromTheFirstFrameAndFollowsMoves) {
    Harness h;
    // The plane is moved and turned so that a world position couldn't pass for the right answer:
    // the centre of mass has to be in the body's own frame, where it equals the child's local
    // position.
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Plane", "position": [3, 50, 0], "rotation": [0, 90, 0],
      "behaviours": [{"type": "RigidBody", "mass": 1000, "useGravity": false}],
      "children": [{"name": "CG", "position": [0, -0.2, 0.5], "behaviours": [{"type": "CenterOfGravity"}]}]}]})"))
        << h.lastError();
    h.step();
    RigidBody* body = h.find("Plane")->getBehaviour<RigidBody>();
    const Vec3 com = body->centerOfMass();
    EXPECT_NEAR(com.x, 0.0f, 1e-5f);
    EXPECT_NEAR(com.y, -0.2f, 1e-5f);
    EXPECT_NEAR(com.z, 0.5f, 1e-5f);
    // Moved after start, so a centre of mass that was set just once would keep the old 0.5.
    h.find("Plane/CG")->transform().setLocalPosition({0, 0, -0.3f});
    h.step();
    EXPECT_NEAR(body->centerOfMass().z, -0.3f, 1e-5f);
}

// Each frame a surface logs "IP" and its input as short as reads back the same, also when the
// surfaces of a pair read one axis, one of them inverted.
TEST(ControlSurface, LogsItsInputEveryFrameAsTheShortestFormThatReadsBack) {
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Plane", "behaviours": [{"type": "Aircraft"}], "children": [
      {"name": "R", "behaviours": [{"type": "Wing", "SectionCount": 1},
        {"type": "ControlSurface", "Controller": {"Source": "Manual"}, "InputCurve": [[0, 0, 1, 1], [1, 1, 1, 1]]}]},
      {"name": "L", "behaviours": [{"type": "Wing", "SectionCount": 1},
        {"type": "ControlSurface", "Controller": {"Source": "Manual"}, "InputCurve": [[0, 0, 1, 1], [1, 1, 1, 1]]}]}]}]})"))
        << h.lastError();
    h.step();
    ControlSurface* right = h.find("Plane/R")->getBehaviour<ControlSurface>();
    ControlSurface* left = h.find("Plane/L")->getBehaviour<ControlSurface>();
    // to_chars without a precision writes the shortest text that reads back as the same float. It
    // adds no terminating zero, so the string is built from the returned end pointer.
    auto expectedLine = [](float input) {
        char text[40];
        return "IP" + std::string(text, std::to_chars(text, text + sizeof text, input).ptr);
    };
    struct Case {
        float right, left;
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    // 0.0 and -0.0 compare equal but print as 0 and -0. The two neighbouring cases swap them, so a
    // line reused because the input compares equal would show the wrong sign. The smallest
    // denormal checks that tiny inputs aren't flushed to 0.
    for (const Case c : {Case{0.5f, -0.5f},
                         {-0.5f, 0.5f},
                         {0.1f, 0.1f},
                         {-0.0f, 0.0f},
                         {0.0f, -0.0f},
                         {0.33333334f, -0.33333334f},
                         {1.0f, -1.0f},
                         {tiny, -tiny},
                         {0.7f, -0.25f}}) {
        SCOPED_TRACE(expectedLine(c.right) + " " + expectedLine(c.left));
        right->Controller.ManualInput = c.right;
        left->Controller.ManualInput = c.left;
        // Cleared after setting the inputs and before the step, so just one frame's lines are
        // collected.
        h.log().clear();
        h.step();
        std::vector<std::string> lines;
        for (const std::string& l : h.log().lines())
            if (l.starts_with("IP")) lines.push_back(l);
        // Comparing the whole list checks the count and the order too: one line per surface, the
        // right before the left as in the scene.
        EXPECT_EQ(lines, (std::vector<std::string>{expectedLine(c.right), expectedLine(c.left)}));
    }
}

// The model is turned again only when its turn would differ: a new deflection, initial rotation or
// axis, or a rotation someone else gave it; each time it has exactly the rotation the turn gives.
TEST(ControlSurface, ModelHoldsTheRotationItsTurnGivesThroughEveryChange) {
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Plane", "behaviours": [{"type": "Aircraft"}], "children": [
      {"name": "Elevator", "behaviours": [{"type": "Wing", "SectionCount": 1},
        {"type": "ControlSurface", "Model": "/Plane/Elevator/Flap", "ModelRotationAxis": [-1, 0.2, 0],
         "InputCurve": [[0, 0, 1, 1], [1, 1, 1, 1]], "Controller": {"Source": "Manual"}}],
       "children": [{"name": "Flap", "rotation": [0, 90, 0]}]}]}]})"))
        << h.lastError();
    h.step();
    ControlSurface* cs = h.find("Plane/Elevator")->getBehaviour<ControlSurface>();
    Transform& flap = h.find("Plane/Elevator/Flap")->transform();
    // The turn stands on the right, so it's made about the model's own axis after its initial
    // rotation. The fields are read at the time of the call, so the expectation follows whatever
    // the case just changed. The same product order and normalising are needed because no
    // tolerance is allowed.
    auto expectTurned = [&] {
        EXPECT_EQ(flap.localRotation(),
                  (cs->InitialModelRotation * Quat::angleAxis(cs->CurrentDeflection, cs->ModelRotationAxis))
                      .normalized());
    };
    struct Case {
        const char* label;
        std::function<void()> change;
    };
    // The cases run in order on one scene, each starting from what the one before left. Repeating
    // the input of 0.4 tests an unchanged turn, and the rotation given from outside must be
    // replaced although the deflection hasn't changed.
    const Case cases[] = {
        {"nothing", [] {}},
        {"input", [&] { cs->Controller.ManualInput = 0.4f; }},
        {"the same input", [] {}},
        {"rotation given by someone else", [&] { flap.setLocalRotation(Quat::euler(10, 20, 30)); }},
        {"initial rotation", [&] { cs->InitialModelRotation = Quat::euler(0, -90, 0); }},
        {"axis",
         [&] {
             // Changing the axis shows only because the deflection is still non-zero here; at 0
             // degrees every axis gives the same rotation.
             cs->ModelRotationAxis = Vec3{0, 0, 1};
         }},
        {"deflection to -0", [&] { cs->Controller.ManualInput = -0.0f; }},
        {"back to 0", [&] { cs->Controller.ManualInput = 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        h.step();
        expectTurned();
    }
}

TEST(ControlSurface, ModelTurnsAboutItsOwnAxisFromItsInitialRotation) {
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Plane", "behaviours": [{"type": "Aircraft"}], "children": [
      {"name": "Elevator", "scale": [4, 1, 1], "behaviours": [{"type": "Wing", "SectionCount": 4},
        {"type": "ControlSurface", "Model": "/Plane/Elevator/Flap", "ModelRotationAxis": [-2, 0, 0],
         "InputCurve": [[0, 0, 1, 1], [1, 1, 1, 1]], "Controller": {"Source": "Manual"},
         "AffectedSections": [true]}],
       "children": [{"name": "Flap", "rotation": [0, 90, 0]}]}]}]})"))
        << h.lastError();
    h.step();
    ControlSurface* cs = h.find("Plane/Elevator")->getBehaviour<ControlSurface>();
    EXPECT_EQ(cs->ModelRotationAxis, (Vec3{-1, 0, 0})) << "normalised at start";
    cs->Controller.SetManualInputMinusOneToOne(-1.0f);
    h.step();
    // The curve is read at the size of the input and the sign is put back: -1 x curve(1) = -1,
    // times the default maximum of 30 degrees.
    EXPECT_FLOAT_EQ(cs->CurrentDeflection, -30.0f);
    const Quat expected = Quat::euler(0, 90, 0) * Quat::angleAxis(-30.0f, {-1, 0, 0});
    const Quat actual = h.find("Plane/Elevator/Flap")->transform().localRotation();
    // A quaternion and its negative stand for the same rotation, so the size of the dot product is
    // compared with 1.
    EXPECT_NEAR(std::fabs(Quat::dot(actual, expected)), 1.0f, 1e-5f);

    // Zero input: sign(0) is +1 and the curve gives 0.
    cs->Controller.SetManualInputMinusOneToOne(0.0f);
    h.step();
    EXPECT_EQ(cs->CurrentDeflection, 0.0f);

    // Editor validation.
    cs->MaxDeflectionDegrees = 120.0f;
    cs->RootHingeDistanceFromTrailingEdge = -0.5f;
    cs->TipHingeDistanceFromTrailingEdge = 1.5f;
    // Each value lies outside its range, so the clamp has to move all three: 120 to 90, -0.5 to 0
    // and 1.5 to 1.
    cs->ClampEditorValues();
    EXPECT_EQ(cs->MaxDeflectionDegrees, 90.0f);
    EXPECT_EQ(cs->RootHingeDistanceFromTrailingEdge, 0.0f);
    EXPECT_EQ(cs->TipHingeDistanceFromTrailingEdge, 1.0f);
    // The scene gave one entry, true, for a wing of four sections. The list is replaced when its
    // size is wrong, so that true isn't carried over.
    EXPECT_EQ(cs->AffectedSections, std::vector<bool>(4, false)) << "resized to the wing's sections";

    PropWash& pw = h.find("Plane/Elevator")->addBehaviour<PropWash>();
    pw.ClampEditorValues();
    EXPECT_EQ(pw.AffectedSections.size(), 4u);

    // An index past the list leaves the corners alone.
    Vec3 a{0, 0, 1}, b{1, 0, 1}, c{1, 0, -1}, d{0, 0, -1};
    // The deflection is well away from 0 so that a hinge turn, if one were made, would show in the
    // rear corners at z = -1. The list has four entries, so index 12 is past its end.
    cs->CurrentDeflection = 45.0f;
    cs->ModifyWingGeometry(12, a, b, c, d);
    EXPECT_EQ(c, (Vec3{1, 0, -1}));
    EXPECT_EQ(d, (Vec3{0, 0, -1}));
}

// Gives the parts zero axes, empty curves and equal RPM limits, the inputs that lead to division
// by zero or normalising nothing. A single value that isn't finite would spread through the forces
// into the body, so the checks run from the parts to the body's velocities.
TEST(FlightModel, MisconfiguredPartsGiveNumbersAndAreReportedOnce) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Ground", "behaviours": [{"type": "MeshCollider",
        "vertices": [[-50, 0, -50], [50, 0, -50], [50, 0, 50], [-50, 0, 50]], "triangles": [0, 2, 1, 0, 3, 2]}]},
      {"name": "Plane", "position": [0, 1, 0], "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false}, {"type": "Aircraft"}], "children": [
        {"name": "Foil", "behaviours": [{"type": "Aerofoil"}]},
        {"name": "Flap", "children": [{"name": "Model"}]},
        {"name": "Wing", "scale": [6, 1, 1.5], "behaviours": [{"type": "Wing", "Aerofoil": "/Plane/Foil", "SectionCount": 3},
          {"type": "ControlSurface", "AffectedSections": [true, true, true], "Model": "/Plane/Flap/Model",
           "ModelRotationAxis": [0, 0, 0], "Controller": {"Source": "Manual", "ManualInput": 1}},
          {"type": "GroundEffect", "RayCastAxis": [0, 0, 0]}]},
        {"name": "Tail", "position": [0, 0, -4], "scale": [2, 1, 1], "behaviours": [{"type": "Wing"},
          {"type": "GroundEffect"}]},
        {"name": "Pivot"},
        {"name": "Motor", "behaviours": [{"type": "Engine", "IdleRPM": 0, "MaxRPM": 0,
          "AnimatedPropellerPivot": "/Plane/Pivot", "AnimatedPropellerPivotRotateAxis": [0, 0, 0],
          "ThrottleController": {"Source": "Manual", "ManualButtonPressed": true}}]}]}]})"))
        << h.lastError();
    RigidBody* body = h.find("Plane")->getBehaviour<RigidBody>();
    // Motion and spin on all axes keep the airflow and the forces from being trivially zero.
    body->setVelocity({1, -3, 40});
    body->setAngularVelocity({0.1f, 0.2f, 0.3f});
    // Many steps, so that a bad number has time to reach the body and a warning given per step
    // would be counted many times.
    h.step(30);
    Wing* wing = h.find("Plane/Wing")->getBehaviour<Wing>();
    Wing* tail = h.find("Plane/Tail")->getBehaviour<Wing>();
    ControlSurface* flap = h.find("Plane/Wing")->getBehaviour<ControlSurface>();
    Engine* motor = h.find("Plane/Motor")->getBehaviour<Engine>();
    EXPECT_TRUE(std::isfinite(wing->AngleOfAttack));
    EXPECT_TRUE(std::isfinite(tail->AngleOfAttack));
    EXPECT_EQ(flap->CurrentDeflection, 0.0f) << "an empty input curve gives 0";
    // The model starts unrotated, so a turn about an axis without direction must leave it at the
    // identity.
    EXPECT_EQ(h.find("Plane/Flap/Model")->transform().localRotation(), Quat::identity());
    EXPECT_TRUE(isFinite(motor->Thrust));
    EXPECT_TRUE(std::isfinite(motor->runPitch));
    EXPECT_TRUE(std::isfinite(motor->runVolume));
    EXPECT_EQ(h.find("Plane/Pivot")->transform().localRotation(), Quat::identity());
    EXPECT_TRUE(isFinite(body->velocity()));
    EXPECT_TRUE(isFinite(body->angularVelocity()));

    // Without curves next to the ground, the tail's ground effect does nothing rather than take its lift.
    GroundEffect* ge = h.find("Plane/Tail")->getBehaviour<GroundEffect>();
    // Started at 0 so that the expected 1 must come from the call; a factor of 1 leaves lift and
    // drag as they are.
    float cl = 0.0f, cd = 0.0f;
    ge->GetGroundEffectCoefficients({-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {1, 0.5f, -0.5f}, {-1, 0.5f, -0.5f},
                                    cl, cd);
    EXPECT_EQ(cl, 1.0f);
    EXPECT_EQ(cd, 1.0f);

    for (const char* warning :
         {"InputCurve has no keys", "ModelRotationAxis has no direction", "RayCastAxis has no direction",
          "CLHeightVsChord has no keys", "CDHeightVsSpan has no keys", "CL curve has no keys",
          "MaxRPM equals IdleRPM", "IdleRPM is 0", "AnimatedPropellerPivotRotateAxis has no direction",
          "PercentageForceAppliedVSAirspeedKTS has no keys"})
        EXPECT_GE(h.log().count(warning), 1u) << warning;
    // The wing and the tail each have a ground effect without curves, which makes two reports
    // however many steps run.
    EXPECT_EQ(h.log().count("CLHeightVsChord has no keys"), 2u) << "once per probe, not per step";
    EXPECT_EQ(h.log().count("InputCurve has no keys"), 1u);
}
