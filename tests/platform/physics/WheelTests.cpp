#include <cmath>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace kestrel::test {
namespace {

// A 300 kg cart on three wheels: a nose wheel and two mains, the centre of mass at the middle of
// their triangle so each carries a third of the weight. Wheel tops hang 0.25 m below the body's
// origin; radius 0.3 m, travel 0.4 m, spring 20000 N/m.
constexpr float kMass = 300.0f;
constexpr float kSpring = 20000.0f;
constexpr float kRadius = 0.3f;
constexpr float kTravel = 0.4f;
constexpr float kTopBelowBody = 0.25f;

std::string wheel(const char* name, float x, float z) {
    return R"({"name": ")" + std::string(name) + R"(", "position": [)" + std::to_string(x) + ", " +
           std::to_string(-kTopBelowBody) + ", " + std::to_string(z) +
           R"(], "behaviours": [{"type": "WheelCollider", "radius": 0.3, "suspensionDistance": 0.4,
               "spring": 20000, "damper": 2000}]})";
}

std::string cartScene(const std::string& ground) {
    return R"({"objects": [)" + ground + R"(,
        {"name": "Cart", "position": [0, 1.2, 0], "behaviours": [
            {"type": "RigidBody", "mass": 300, "angularDrag": 0.05},
            {"type": "BoxCollider", "size": [1.6, 0.4, 2.4]}], "children": [)" +
           wheel("Nose", 0, 1.0f) + "," + wheel("Left", -1, -0.5f) + "," + wheel("Right", 1, -0.5f) + "]}]}";
}

struct Cart {
    Harness h;
    RigidBody* body = nullptr;
    WheelCollider* nose = nullptr;
    WheelCollider* left = nullptr;
    WheelCollider* right = nullptr;

    explicit Cart(const std::string& ground = groundJson()) {
        EXPECT_TRUE(h.loadSceneJson(cartScene(ground)));
        body = &behaviourOf<RigidBody>(h, "Cart");
        nose = &behaviourOf<WheelCollider>(h, "Nose");
        left = &behaviourOf<WheelCollider>(h, "Left");
        right = &behaviourOf<WheelCollider>(h, "Right");
        body->setCenterOfMass({0, 0, 0});
    }
    float forwardSpeed() const { return Vec3::dot(body->velocity(), body->transform().forward()); }
    void wheels(float motor, float brake) {
        for (WheelCollider* w : {nose, left, right})
            w->brakeTorque = brake;
        left->motorTorque = right->motorTorque = motor;
    }
};

TEST(WheelCollider, ABodyOnThreeWheelsSettlesAtItsSuspensionsRestHeight) {
    Cart cart;
    cart.h.step(250, kStep);
    const float compression = kMass * 9.81f / 3.0f / kSpring; // each wheel carries a third
    const float restHeight = kTopBelowBody + kTravel + kRadius - compression;
    EXPECT_NEAR(cart.h.find("Cart")->transform().position().y, restHeight, 0.005f);
    EXPECT_LT(cart.body->velocity().length(), 0.01f);
    for (WheelCollider* w : {cart.nose, cart.left, cart.right}) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_NEAR(w->compression(), compression, 0.003f);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_EQ(hit.collider->object().name(), "Ground");
        EXPECT_NEAR(hit.force, kMass * 9.81f / 3.0f, 15.0f);
        EXPECT_NEAR(std::fabs(w->rpm()), 0.0f, 1.0f);
    }
    // Level: no pitch or roll from equal loads.
    EXPECT_NEAR(cart.h.find("Cart")->transform().up().y, 1.0f, 1e-4f);
}

TEST(WheelCollider, DrivesForwardUnderMotorTorqueAndStopsUnderBrakeTorque) {
    Cart cart;
    cart.h.step(100, kStep);
    cart.wheels(150.0f, 0.0f); // 500 N a main wheel: about 3.3 m/s^2
    cart.h.step(50, kStep);
    // A steady push moves a steady share of the weight off the nose wheel, whatever the speed.
    const float noseAtOneSecond = cart.nose->compression();
    cart.h.step(50, kStep);
    EXPECT_NEAR(cart.nose->compression(), noseAtOneSecond, 0.002f);
    EXPECT_LT(cart.nose->compression(), kMass * 9.81f / 3.0f / kSpring);
    const float speed = cart.forwardSpeed();
    EXPECT_NEAR(speed, 2 * 150.0f / kRadius / kMass * 2.0f, 0.6f);
    for (WheelCollider* w : {cart.nose, cart.left, cart.right}) {
        EXPECT_TRUE(w->isGrounded());
        // Rolling: revolutions per minute of a wheel turning at v / r.
        EXPECT_NEAR(w->rpm(), speed / kRadius * 60.0f / (2 * kPi), 3.0f);
        EXPECT_GT(w->rpm(), 0.0f);
    }
    // Straight ahead: no sideways drift.
    EXPECT_NEAR(cart.h.find("Cart")->transform().position().x, 0.0f, 0.01f);

    cart.wheels(0.0f, 3000.0f);
    cart.h.step(150, kStep);
    EXPECT_NEAR(cart.forwardSpeed(), 0.0f, 0.02f);
    const float stoppedAt = cart.h.find("Cart")->transform().position().z;
    cart.h.step(100, kStep);
    EXPECT_NEAR(cart.h.find("Cart")->transform().position().z, stoppedAt, 0.01f);
    // Held against the motor by a brake stronger than it.
    cart.wheels(150.0f, 3000.0f);
    cart.h.step(100, kStep);
    EXPECT_NEAR(cart.h.find("Cart")->transform().position().z, stoppedAt, 0.02f);
}

TEST(WheelCollider, ReportsNegativeRpmRollingBackwardsAndSteersWithItsObject) {
    Cart reverse;
    reverse.h.step(100, kStep);
    reverse.wheels(-150.0f, 0.0f);
    reverse.h.step(50, kStep);
    EXPECT_LT(reverse.forwardSpeed(), -0.5f);
    EXPECT_LT(reverse.nose->rpm(), -10.0f);

    // The nose wheel turned by code toward +x: the cart curves to +x and turns that way.
    Cart turning;
    turning.h.step(100, kStep);
    turning.wheels(150.0f, 0.0f);
    turning.h.find("Nose")->transform().setLocalEulerAngles({0, 20, 0});
    turning.h.step(150, kStep);
    EXPECT_GT(turning.h.find("Cart")->transform().position().x, 0.5f);
    EXPECT_GT(turning.h.find("Cart")->transform().forward().x, 0.1f);
}

TEST(WheelCollider, AThrustRollsTheBodyAndALiftAboveItsWeightTakesItOffTheWheels) {
    Cart cart;
    cart.h.step(100, kStep);
    const Vec3 start = cart.h.find("Cart")->transform().position();
    float liftoff = -1.0f;
    for (int i = 0; i < 300; ++i) {
        const Transform& t = cart.h.find("Cart")->transform();
        // An engine at the nose, and a lift that grows with the square of the speed.
        cart.body->addForceAtPosition(t.forward() * 900.0f, t.transformPoint({0, 0, 1.2f}));
        const float v = cart.forwardSpeed();
        cart.body->addForceAtPosition(t.up() * (40.0f * v * v), cart.body->worldCenterOfMass());
        cart.h.step(1, kStep);
        if (liftoff < 0 && !cart.nose->isGrounded() && !cart.left->isGrounded() &&
            !cart.right->isGrounded()) {
            liftoff = cart.forwardSpeed();
            // Straight down the runway and level until then.
            EXPECT_NEAR(t.position().x, start.x, 0.01f);
            EXPECT_GT(t.up().y, 0.999f);
        }
    }
    // Weight 2943 N = 40 v^2 at about 8.6 m/s.
    EXPECT_NEAR(liftoff, 8.6f, 1.0f);
    EXPECT_GT(cart.h.find("Cart")->transform().position().y, start.y + 1.0f);
}

TEST(WheelCollider, OffTheGroundItSpinsFreelyAndPushesNothing) {
    Cart cart(R"({"name": "Far", "position": [0, -50, 0], "behaviours": [{"type": "BoxCollider"}]})");
    cart.body->useGravity = false;
    cart.left->motorTorque = 10.0f;
    cart.h.step(50, kStep);
    EXPECT_FALSE(cart.left->isGrounded());
    WheelHit hit;
    EXPECT_FALSE(cart.left->getGroundHit(hit));
    // Spin-up of a 20 kg wheel: I = m r^2 / 2 = 0.9 kg m^2, 10 N m for one second.
    EXPECT_NEAR(cart.left->angularSpeed(), 10.0f / 0.9f, 0.05f);
    EXPECT_EQ(cart.body->velocity(), (Vec3{0, 0, 0}));
    cart.left->brakeTorque = 100.0f;
    cart.left->motorTorque = 0.0f;
    cart.h.step(20, kStep);
    EXPECT_EQ(cart.left->rpm(), 0.0f);
}

TEST(WheelCollider, BadSettingsAreReportedAndTheWheelDoesNothing) {
    Cart cart;
    cart.nose->spring = NAN;
    cart.left->radius = 0.0f;
    cart.h.step(50, kStep);
    EXPECT_FALSE(cart.nose->isGrounded());
    EXPECT_FALSE(cart.left->isGrounded());
    EXPECT_TRUE(cart.right->isGrounded());
    EXPECT_EQ(cart.h.log().count("Physics: wheel on"), 2u);
    EXPECT_TRUE(std::isfinite(cart.h.find("Cart")->transform().position().y));
}

} // namespace
} // namespace kestrel::test
