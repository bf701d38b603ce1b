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

// Each wheel finds on its suspension what the world's ray along the suspension finds (with
// the wheel's ground layers, triggers left out), over every kind of ground: a hilly height field,
// two identical boxes in one place (both hit at the very same point), another body, a capsule, a
// trigger, nothing at all; upright and banked.
TEST(WheelCollider, AWheelFindsWhatTheWorldsRayAlongItsSuspensionFinds) {
    std::string heights;
    for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 17; ++i)
            heights += (heights.empty() ? "" : ",") +
                       std::to_string(1.5f * std::sin(0.7f * float(i)) * std::cos(0.5f * float(j)));
    // The cart and everything on it lie on layer 8, which its wheels do not look at.
    std::string layers;
    for (int l = 0; l < 32; ++l)
        if (l != 8 && l != 2) layers += (layers.empty() ? "" : ",") + std::to_string(l);
    auto wheelAt = [&](const char* name, float x, float z) {
        return R"({"name": ")" + std::string(name) + R"(", "layer": 8, "position": [)" + std::to_string(x) +
               ", -0.25, " + std::to_string(z) +
               R"(], "behaviours": [{"type": "WheelCollider", "radius": 0.3, "suspensionDistance": 0.4,
                   "spring": 20000, "damper": 2000, "groundLayers": [)" +
               layers + "]}]}";
    };
    const std::string objects =
        R"({"name": "Ground", "position": [-16, 0, -16], "behaviours": [{"type": "TerrainCollider",
              "columns": 17, "rows": 17, "cellSize": [2, 1, 2], "heights": [)" +
        heights + R"(]}]},
           {"name": "TwinA", "position": [8, 3, 8], "behaviours": [{"type": "BoxCollider", "size": [4, 1, 4]}]},
           {"name": "TwinB", "position": [8, 3, 8], "behaviours": [{"type": "BoxCollider", "size": [4, 1, 4]}]},
           {"name": "Other", "position": [-8, 4, 8], "behaviours": [{"type": "RigidBody", "isKinematic": true},
               {"type": "BoxCollider", "size": [4, 1, 4]}]},
           {"name": "Post", "position": [-8, 4, -8], "behaviours": [{"type": "CapsuleCollider", "radius": 1.5,
               "height": 6, "direction": 0}]},
           {"name": "Gate", "position": [8, 4, -8], "behaviours": [{"type": "BoxCollider", "size": [4, 1, 4],
               "isTrigger": true}]},
           {"name": "Cart", "layer": 8, "position": [0, 10, 0], "behaviours": [
               {"type": "RigidBody", "isKinematic": true}, {"type": "BoxCollider", "size": [1.6, 0.4, 2.4]}],
            "children": [)" +
        wheelAt("Nose", 0, 1) + "," + wheelAt("Left", -1, -0.5f) + "," + wheelAt("Right", 1, -0.5f) + "]}";
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [)" + objects + "]}"));
    PhysicsWorld& world = physicsOf(h);
    SceneObject* cart = h.find("Cart");
    ASSERT_NE(cart, nullptr);
    const std::vector<WheelCollider*> wheels = cart->getBehavioursInChildren<WheelCollider>();
    ASSERT_EQ(wheels.size(), 3u);

    struct Case {
        const char* label;
        float x, z;
        float above; // the cart's height over what lies under its middle, metres
        float bank;  // degrees about the cart's length
    };
    const Case cases[] = {
        {"on the hills", 3.1f, -4.3f, 0.75f, 0}, {"banked on the hills", -11.7f, 2.2f, 0.8f, 25},
        {"on the twin boxes", 8, 8, 0.8f, 0},    {"banked on the twin boxes", 8.5f, 7.2f, 0.9f, -20},
        {"on the other body", -8, 8, 0.8f, 0},   {"on the capsule", -8, -8, 0.7f, 10},
        {"through the trigger", 8, -8, 0.8f, 0}, {"high above the hills", 2, 2, 30, 0},
        {"beside the field", 40, 0, 0.6f, 0},    {"half off the twins", 10, 10.4f, 0.8f, 0},
    };
    int grounded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto under = world.raycast(Vec3{c.x, 50, c.z}, {0, -1, 0}, 100.0f,
                                         LayerMask{~((1u << 8) | (1u << 2))}, QueryTriggers::Ignore);
        cart->transform().setPosition({c.x, (under ? under->point.y : 0.0f) + c.above, c.z});
        cart->transform().setRotation(Quat::euler({0, 0, c.bank}));
        h.step(1, kStep);
        for (WheelCollider* w : wheels) {
            SCOPED_TRACE(w->object().name());
            const Transform& t = w->transform();
            const auto ray =
                world.raycast(t.transformPoint(w->center), -t.up(), w->suspensionDistance + w->radius,
                              w->groundLayers, QueryTriggers::Ignore);
            WheelHit hit;
            ASSERT_EQ(w->getGroundHit(hit), ray.has_value());
            if (!ray) continue;
            ++grounded;
            // The world's ray is built from a normalised direction, so a banked strut's ends may
            // differ from the wheel's in the last bits.
            EXPECT_LT((hit.point - ray->point).length(), 1e-4f) << hit.point << " " << ray->point;
            EXPECT_GT(Vec3::dot(hit.normal, ray->normal), 0.9999f);
            EXPECT_EQ(hit.collider, ray->collider);
            EXPECT_NE(hit.collider->object().name(), "Gate");
        }
    }
    EXPECT_GE(grounded, 15) << "most wheels stand on something";

    // A static collider moved by code under the wheels is found where it went.
    cart->transform().setPosition({20, 12, 20});
    cart->transform().setRotation(Quat::identity());
    h.step(1, kStep);
    h.find("Post")->transform().setPosition({20, 10, 20});
    h.step(1, kStep);
    for (WheelCollider* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit)) << w->object().name();
        EXPECT_EQ(hit.collider->object().name(), "Post");
    }
}

} // namespace
} // namespace kestrel::test
