/*
 * Runs FlightMove_old on a simulated cart through its two modes: rolling on wheel torque while
 * runWayTimer counts down, then flying with gravity off once the timer is below zero. Each test
 * loads kCart into its own Harness, changes keys, steps frames and reads fields, torques, angles
 * or the log. A key stays held across steps until it is released, so the order of key calls and
 * steps decides what is measured.
 */
#include <gtest/gtest.h>

#include "controls/FlightMove_old.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// The ground box is 2 thick and centred at y = -1, so its top is at y = 0. The wheel centres start
// at 1.0 - 0.2 = 0.8 with radius 0.4, which leaves them 0.4 clear of the ground at load.
const char* kCart = R"({"objects": [
    {"name": "Ground", "behaviours": [{"type": "BoxCollider", "size": [200, 2, 200], "center": [0, -1, 0]}]},
    {"name": "Cart", "position": [0, 1.0, 0], "behaviours": [
      {"type": "RigidBody", "mass": 500}, {"type": "BoxCollider", "size": [2, 0.6, 4]},
      {"type": "FlightMove_old", "wheelFL": "Cart/FL", "wheelRL": "Cart/RL", "wheelRR": "Cart/RR"}],
     "children": [
      {"name": "FL", "position": [-1, -0.2, 1.5], "behaviours": [{"type": "WheelCollider", "radius": 0.4}]},
      {"name": "RL", "position": [-1, -0.2, -1.5], "behaviours": [{"type": "WheelCollider", "radius": 0.4}]},
      {"name": "RR", "position": [1, -0.2, -1.5], "behaviours": [{"type": "WheelCollider", "radius": 0.4}]}]}]})";

} // namespace

TEST(FlightMove_old, SwitchesToFlyingTheFrameAfterTheThreeHundredthHeldFrame) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kCart)) << h.lastError();
    auto* fm = h.find("Cart")->getBehaviour<FlightMove_old>();
    h.step(10); // settle
    h.pressKey(Key::Up);
    h.step(300);
    EXPECT_LT(fm->runWayTimer, 0.0f) << "300 single-precision steps of 0.1 from 30 end just below 0";
    EXPECT_GT(fm->runWayTimer, -0.001f);
    EXPECT_FALSE(fm->isFlightTakeOff) << "not yet in the 300th frame itself";
    h.step(1);
    EXPECT_TRUE(fm->isFlightTakeOff);
}

TEST(FlightMove_old, OnTheGroundTheThrottleDrivesTheWheelsAndLettingGoKeepsTheLastTorque) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kCart)) << h.lastError();
    auto* fm = h.find("Cart")->getBehaviour<FlightMove_old>();
    h.pressKey(Key::Up);
    h.step(60);
    for (const char* w : {"Cart/FL", "Cart/RL", "Cart/RR"})
        EXPECT_FLOAT_EQ(h.find(w)->getBehaviour<WheelCollider>()->motorTorque, 1500.0f) << w;
    EXPECT_GT(h.find("Cart")->transform().position().z, 0.2f) << "the wheels pull the cart forward";
    const float timer = fm->runWayTimer;
    h.releaseKey(Key::Up);
    h.step(30);
    EXPECT_EQ(fm->runWayTimer, timer) << "the countdown stops";
    EXPECT_FLOAT_EQ(h.find("Cart/FL")->getBehaviour<WheelCollider>()->motorTorque, 1500.0f);
}

TEST(FlightMove_old, FlyingRaisesTheNoseToFiftyDegreesWithGravityOff) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kCart)) << h.lastError();
    auto* fm = h.find("Cart")->getBehaviour<FlightMove_old>();
    // A negative timer puts the cart past its runway run without stepping 300 held frames.
    fm->runWayTimer = -1;
    h.find("Cart")->transform().setPosition({0, 60, 0}); // in the air, clear of the ground
    h.step(1);
    EXPECT_TRUE(h.log().contains("False")) << "enableLerp is logged while Vertical is not held";
    h.pressKey(Key::Up);
    h.step(10);
    // Euler angles read from 0 to 360, so 10 frames of 0.2 degrees nose-up show as 358.
    const float pitch = h.find("Cart")->transform().localEulerAngles().x;
    EXPECT_NEAR(pitch, 360.0f - 2.0f, 0.05f) << "0.2 degrees nose-up per frame";
    EXPECT_FALSE(h.find("Cart")->getBehaviour<RigidBody>()->useGravity);
    EXPECT_TRUE(fm->enableLerp);
    // Unchecked, 400 more frames would add 80 degrees; the pitch must stop at 50, which reads as
    // 310.
    h.step(400);
    EXPECT_NEAR(h.find("Cart")->transform().localEulerAngles().x, 310.0f, 0.25f)
        << "held where it left the window";

    h.releaseKey(Key::Up);
    h.pressKey(Key::Right);
    const float yaw = h.find("Cart")->transform().localEulerAngles().y;
    h.step(10);
    EXPECT_GT(h.find("Cart")->transform().localEulerAngles().y, yaw + 5.0f) << "0.9 degrees of yaw per frame";
    EXPECT_TRUE(h.log().contains("True"));
}
