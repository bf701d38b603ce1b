/*
 * Checks that cockpit controls turn controller input into a slide or turn of their own transform,
 * or into brake torque on a wheel. Most tests feed a Manual controller through ManualInput, step
 * one frame and compare the pose with the one at the start. The Cockpit fixture keeps the loaded
 * control and its start rotation for the single-control tests, while the aircraft, nose wheel and
 * brake tests bring their own scenes. Many axes are given with a length other than one, so a
 * missing normalisation would show up as too much travel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/CockpitControls.h"
#include "flight/InputController.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

void expectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A control under a turned parent, itself turned at start, so that parent space and own space differ.
std::string cockpit(const std::string& behaviour) {
    // The behaviour text lands inside the JSON array, so it has to be one complete object. The
    // roll of 90 puts the control's own x axis along the parent's y, so a turn about the wrong
    // space's axis gives a different pose.
    return R"({"objects": [{"name": "Cockpit", "rotation": [0, 90, 0], "children": [
        {"name": "Control", "position": [1, 2, 3], "rotation": [0, 0, 90], "behaviours": [)" +
           behaviour + R"(]}]}]})";
}

struct Cockpit : ::testing::Test {
    void load(const std::string& behaviour) {
        ASSERT_TRUE(h.loadSceneJson(cockpit(behaviour)));
        control = h.find("Control");
        // Taken before the test's first step; later turns are measured from it.
        startRotation = control->transform().localRotation();
    }
    Transform& t() { return control->transform(); }
    // Where the start pose's own axis ends up after a turn of `deg` about `ownAxis` (own space).
    Vec3 turned(Vec3 probe, Vec3 ownAxis, float deg) {
        // The order matters: the turn is applied first, in the control's own space, and the start
        // rotation then carries the result into parent space. Swapped, it would turn about the
        // parent's axis instead.
        return startRotation * (Quat::angleAxis(deg, ownAxis) * probe);
    }
    Harness h;
    SceneObject* control = nullptr;
    Quat startRotation;
};

} // namespace

TEST_F(Cockpit, YokeSlidesForPitchAndTurnsForRollFromItsStartPose) {
    load(R"({"type": "Yoke", "Controllable": true, "PitchAxis": [0, 0, 2], "RollAxis": [3, 0, 0],
            "PitchController": {"Source": "Manual"}, "RollController": {"Source": "Manual"}})");
    auto* yoke = control->getBehaviour<Yoke>();
    h.step();
    EXPECT_EQ(yoke->PitchAxis, (Vec3{0, 0, 1})) << "normalised at start";
    EXPECT_EQ(yoke->InitialPosition, (Vec3{1, 2, 3}));
    struct Case {
        float pitch, roll;
        Vec3 position;
    };
    // Full pitch slides the yoke 0.3 along the normalised axis, so 0.5 gives 3 + 0.15; with the
    // axis left at length 2, full pitch would give 3.6. The last cases go back to zero input and
    // must land on the start position, which shows that offsets do not add up from frame to frame.
    for (const Case& c : {Case{1, 0, {1, 2, 3.3f}}, Case{-1, 0, {1, 2, 2.7f}}, Case{0.5f, 1, {1, 2, 3.15f}},
                          Case{0, -0.5f, {1, 2, 3}}, Case{0, 0, {1, 2, 3}}}) {
        const std::string label = "pitch " + std::to_string(c.pitch) + " roll " + std::to_string(c.roll);
        yoke->PitchController.ManualInput = c.pitch;
        yoke->RollController.ManualInput = c.roll;
        h.step();
        expectNear(t().localPosition(), c.position, label);
        // The turn is about the column's own x axis: its own x stays put, its own y turns.
        const float deg = c.roll * 30.0f;
        // Two probes pin the rotation down: the one on the axis shows that the axis is right, and
        // the one across it shows the angle and its sign.
        expectNear(t().localRotation() * Vec3{1, 0, 0}, startRotation * Vec3{1, 0, 0}, label);
        expectNear(t().localRotation() * Vec3{0, 1, 0}, turned({0, 1, 0}, {1, 0, 0}, deg), label);
    }
}

TEST(YokeGate, AYokeOnAnAircraftWithControlsOffDoesNotMove) {
    // Both inputs are at full deflection from the start, so only the aircraft's switch tells the
    // two runs apart. The disabled yoke must keep its exact start rotation, hence the comparison
    // without a tolerance.
    for (bool enabled : {true, false}) {
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plane", "behaviours": [{"type": "RigidBody"},
            {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}, "AircraftEnabledAtStart": )" +
                                    std::string(enabled ? "true" : "false") + R"(}],
            "children": [{"name": "Yoke", "position": [0, 1, 0], "behaviours": [{"type": "Yoke",
                "PitchController": {"Source": "Manual", "ManualInput": 1},
                "RollController": {"Source": "Manual", "ManualInput": 1}}]}]}]})"));
        h.step(2);
        const Transform& yoke = h.find("Yoke")->transform();
        if (enabled) {
            expectNear(yoke.localPosition(), {0, 1, 0.3f}, "enabled");
            EXPECT_NEAR(Quat::angle(yoke.localRotation(), Quat::identity()), 30.0f, 1e-3f);
        } else {
            expectNear(yoke.localPosition(), {0, 1, 0}, "disabled");
            EXPECT_EQ(yoke.localRotation(), Quat::identity());
        }
    }
}

TEST_F(Cockpit, RudderPedalsSlideBothWaysAlongTheirAxis) {
    load(R"({"type": "RudderPedal", "TranslateAxis": [0, 0, -5], "Controller": {"Source": "Manual"}})");
    auto* pedal = control->getBehaviour<RudderPedal>();
    // The axis (0, 0, -5) becomes (0, 0, -1) and full travel is 0.1, so input 1 gives 3 - 0.1 =
    // 2.9 and input -1 gives 3.1.
    for (auto [input, z] : {std::pair{1.0f, 2.9f}, {-1.0f, 3.1f}, {0.25f, 2.975f}, {0.0f, 3.0f}}) {
        pedal->Controller.ManualInput = input;
        h.step();
        expectNear(t().localPosition(), {1, 2, z}, "input " + std::to_string(input));
    }
}

TEST_F(Cockpit, ThrottleLeverTiltsOneWayOnly) {
    load(R"({"type": "ThrottleStick", "ThrottleAxis": [0, 2, 0], "Controller": {"Source": "Manual"}})");
    auto* stick = control->getBehaviour<ThrottleStick>();
    // Negative input counts as zero, so -0.7 leaves the lever at rest; above that it tilts 15
    // degrees times the input, 7.5 at half.
    for (auto [input, deg] : {std::pair{-0.7f, 0.0f}, {0.5f, 7.5f}, {1.0f, 15.0f}, {0.0f, 0.0f}}) {
        const std::string label = "input " + std::to_string(input);
        stick->Controller.ManualInput = input;
        h.step();
        // This measures how far the lever has turned; the probe after it shows about which axis
        // and which way.
        EXPECT_NEAR(Quat::angle(t().localRotation(), startRotation), deg, 1e-3f) << label;
        expectNear(t().localRotation() * Vec3{0, 0, 1}, turned({0, 0, 1}, {0, 1, 0}, deg), label);
    }
}

TEST_F(Cockpit, NoseWheelTurnsItselfItsModelAndTheWheelBelowIt) {
    // Tyre is a sibling of NoseGear, not a child, so it can turn only through the Model path.
    // Wheel is a child and turns by inheritance.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plane", "rotation": [0, 90, 0], "children": [
        {"name": "NoseGear", "rotation": [10, 0, 0], "behaviours": [{"type": "SteerableNosewheel",
            "SteerAxis": [0, 4, 0], "Model": "/Plane/Tyre", "ModelRotationAxis": [0, 0, 2],
            "Controller": {"Source": "Manual"}}],
         "children": [{"name": "Wheel", "position": [0, -0.5, 0]}]},
        {"name": "Tyre", "rotation": [0, 0, 20]}]}]})"));
    auto* wheel = h.find("NoseGear")->getBehaviour<SteerableNosewheel>();
    // All three references are read before the first step, while the gear is still straight.
    const Quat gear0 = h.find("NoseGear")->transform().localRotation();
    const Quat tyre0 = h.find("Tyre")->transform().localRotation();
    const Vec3 wheelForward0 = h.find("Wheel")->transform().forward();
    for (float input : {1.0f, -0.5f, 0.0f}) {
        const std::string label = "input " + std::to_string(input);
        const float deg = 30.0f * input;
        wheel->Controller.ManualInput = input;
        h.step();
        const Transform& gear = h.find("NoseGear")->transform();
        expectNear(gear.localRotation() * Vec3{0, 0, 1},
                   gear0 * (Quat::angleAxis(deg, {0, 1, 0}) * Vec3{0, 0, 1}), label);
        expectNear(gear.localRotation() * Vec3{0, 1, 0}, gear0 * Vec3{0, 1, 0}, label + ": about its own y");
        const Transform& tyre = h.find("Tyre")->transform();
        // The probe is x because the model turns about z; a probe along z would not move and would
        // prove nothing.
        expectNear(tyre.localRotation() * Vec3{1, 0, 0},
                   tyre0 * (Quat::angleAxis(deg, {0, 0, 1}) * Vec3{1, 0, 0}), label);
        // The wheel's forward is at right angles to the steer axis, so it sweeps the full steering
        // angle. At input -0.5 the turn is -15 degrees and the angle between the directions is 15.
        EXPECT_NEAR(Vec3::angle(h.find("Wheel")->transform().forward(), wheelForward0), std::fabs(deg), 1e-2f)
            << label << ": the object below turns with it";
    }
}

TEST(WheelBrakeTest, HoldsItsTorqueExactlyWhileTheButtonIsHeld) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Main", "behaviours": [{"type": "WheelCollider"}, {"type": "WheelBrake", "Controller": {"ButtonName": "Brake"}}]},
        {"name": "Strong", "behaviours": [{"type": "WheelCollider"},
            {"type": "WheelBrake", "BrakeTorque": 2500, "Controller": {"ButtonName": "Brake"}}]},
        {"name": "NoWheel", "behaviours": [{"type": "WheelBrake"}]}]})"));
    WheelCollider* main = h.find("Main")->getBehaviour<WheelCollider>();
    WheelCollider* strong = h.find("Strong")->getBehaviour<WheelCollider>();
    // No Wheel is given in the scene; the brake has to pick up the collider on its own object.
    EXPECT_EQ(h.find("Main")->getBehaviour<WheelBrake>()->Wheel, main);
    h.pressKey(Key::B);
    h.step();
    // Main sets no BrakeTorque, so this is the default; Strong shows that a value from the scene
    // replaces it.
    EXPECT_EQ(main->brakeTorque, 10000.0f);
    EXPECT_EQ(strong->brakeTorque, 2500.0f);
    // More frames with the button held must not add to the torque.
    h.step(3);
    EXPECT_EQ(main->brakeTorque, 10000.0f);
    h.releaseKey(Key::B);
    h.step();
    EXPECT_EQ(main->brakeTorque, 0.0f) << "released in the same frame";
    // This brake has neither a collider nor a button name; it has to stay idle and log nothing
    // about the missing button.
    EXPECT_EQ(h.find("NoWheel")->getBehaviour<WheelBrake>()->Wheel, nullptr);
    EXPECT_FALSE(h.log().contains("no button defined")) << "a brake without a wheel reads nothing";
}
