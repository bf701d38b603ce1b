#include <cmath>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace kestrel::test {
namespace {

std::string scene(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

/// A body with no gravity and no damping, for exact responses to forces.
std::string floatingBox(const std::string& name, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "position": [0, 10, 0])" + extra +
           R"(, "behaviours": [{"type": "RigidBody", "mass": 2, "useGravity": false, "angularDrag": 0},
                              {"type": "BoxCollider", "size": [1, 1, 1]}]})";
}

TEST(RigidBody, DroppedShapesComeToRestOnTheGround) {
    struct Case {
        const char* collider;
        float restHeight; // of the object's origin above the ground's top face
    };
    const Case cases[] = {
        {R"({"type": "BoxCollider", "size": [1, 1, 1]})", 0.5f},
        {R"({"type": "BoxCollider", "size": [2, 0.4, 2], "center": [0, 0.3, 0]})", -0.1f},
        {R"({"type": "SphereCollider", "radius": 0.25})", 0.25f},
        {R"({"type": "CapsuleCollider", "radius": 0.3, "height": 2, "direction": 0})", 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collider);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(scene(groundJson() + R"(, {"name": "Drop", "position": [0, 3, 0],
            "behaviours": [{"type": "RigidBody", "mass": 5}, )" +
                                          c.collider + "]}")));
        h.step(200, kStep);
        const RigidBody& rb = behaviourOf<RigidBody>(h, "Drop");
        EXPECT_NEAR(h.find("Drop")->transform().position().y, c.restHeight, 0.02f);
        EXPECT_LT(rb.velocity().length(), 0.05f);
        // Made a trigger, it no longer stands on anything.
        h.find("Drop")->getBehaviour<Collider>()->isTrigger = true;
        h.step(25, kStep);
        EXPECT_LT(h.find("Drop")->transform().position().y, c.restHeight - 0.5f);
    }
}

TEST(RigidBody, EachKindOfForceTurnsAndPushesAsExpected) {
    // Mass 2, unit cube: I = m (1 + 1) / 12 = 1/3 kg m^2 about each axis. One step of 0.02 s.
    // The body is turned 90 degrees about y, so its own +z is the world's +x.
    struct Case {
        const char* label;
        void (*apply)(RigidBody&);
        Vec3 velocity;
        Vec3 angularVelocity;
    };
    const float dt = kStep;
    const Case cases[] = {
        {"world force",
         [](RigidBody& b) {
             b.addForce({0, 10, 0});
         },
         {0, 10 / 2.0f * dt, 0},
         {}},
        {"body-frame force",
         [](RigidBody& b) {
             b.addRelativeForce({0, 0, 10});
         },
         {10 / 2.0f * dt, 0, 0},
         {}},
        // r = (1, 0, 0) from the centre of mass, F = (0, 10, 0): torque r x F = (0, 0, 10).
        {"force off the centre",
         [](RigidBody& b) {
             b.addForceAtPosition({0, 10, 0}, b.worldCenterOfMass() + Vec3{1, 0, 0});
         },
         {0, 10 / 2.0f * dt, 0},
         {0, 0, 10 * 3.0f * dt}},
        {"world torque",
         [](RigidBody& b) {
             b.addTorque({0, 0, 1});
         },
         {},
         {0, 0, 3.0f * dt}},
        {"body-frame torque",
         [](RigidBody& b) {
             b.addRelativeTorque({0, 0, 1});
         },
         {},
         {3.0f * dt, 0, 0}},
        {"forces add up over the step",
         [](RigidBody& b) {
             b.addForce({0, 5, 0});
             b.addForce({0, 5, 0});
         },
         {0, 10 / 2.0f * dt, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(scene(floatingBox("Body", R"(, "rotation": [0, 90, 0])"))));
        RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
        c.apply(rb);
        h.step(1, kStep);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rb.velocity()[i], c.velocity[i], 1e-4f) << "axis " << i;
            EXPECT_NEAR(rb.angularVelocity()[i], c.angularVelocity[i], 1e-4f) << "axis " << i;
        }
        // Forces last one step only.
        h.step(1, kStep);
        EXPECT_NEAR((rb.velocity() - c.velocity).length(), 0.0f, 1e-4f);
    }
}

TEST(RigidBody, AnOffCentreForceTurnsTheObjectTheRightWayAndByTheExpectedAngle) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(floatingBox("Body"))));
    RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
    // Up on the right-hand side: positive spin about z, which lifts +x and lowers -x... here the
    // right side goes up, so the object's right axis tilts toward +y.
    rb.addForceAtPosition({0, 10, 0}, rb.worldCenterOfMass() + Vec3{0.5f, 0, 0});
    h.step(1, kStep);
    const float omega = 10 * 0.5f * 3.0f * kStep; // torque / I * dt
    EXPECT_NEAR(rb.angularVelocity().z, omega, 1e-4f);
    h.step(49, kStep);
    const Vec3 right = h.find("Body")->transform().right();
    const float turned = std::atan2(right.y, right.x);
    EXPECT_NEAR(turned, omega * 50 * kStep, 2e-3f);
}

TEST(RigidBody, MovingTheCentreOfMassChangesTheResponseButNotThePose) {
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(scene(floatingBox("A") + "," + floatingBox("B", R"(, "position": [5, 10, 0])"))));
    RigidBody& a = behaviourOf<RigidBody>(h, "A");
    RigidBody& b = behaviourOf<RigidBody>(h, "B");
    h.step(1, kStep);
    EXPECT_EQ(a.centerOfMass(), (Vec3{0, 0, 0}));

    // B spins; moving its centre of mass must not move the object or change any point's speed.
    b.setAngularVelocity({0, 0, 2});
    const Vec3 probe = h.find("B")->transform().position() + Vec3{0.5f, 0.5f, 0};
    const Vec3 before = b.getPointVelocity(probe);
    const Vec3 pose = h.find("B")->transform().position();
    b.setCenterOfMass({0.5f, 0, 0});
    EXPECT_EQ(h.find("B")->transform().position(), pose);
    EXPECT_NEAR((b.getPointVelocity(probe) - before).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((b.worldCenterOfMass() - (pose + Vec3{0.5f, 0, 0})).length(), 0.0f, 1e-5f);
    b.setAngularVelocity({0, 0, 0});
    b.setVelocity({0, 0, 0});

    // The same push at the same point of both: through B's centre of mass it only lifts.
    const Vec3 at{0.5f, 0, 0};
    a.addForceAtPosition({0, 10, 0}, h.find("A")->transform().position() + at);
    b.addForceAtPosition({0, 10, 0}, h.find("B")->transform().position() + at);
    h.step(1, kStep);
    EXPECT_GT(a.angularVelocity().z, 0.1f);
    EXPECT_NEAR(b.angularVelocity().length(), 0.0f, 1e-5f);
    EXPECT_NEAR(a.velocity().y, b.velocity().y, 1e-5f);
}

TEST(RigidBody, InertiaComesFromTheCollidersOrIsSet) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Body", "position": [0, 10, 0], "behaviours": [
        {"type": "RigidBody", "mass": 3, "useGravity": false, "angularDrag": 0}], "children": [
        {"name": "Small", "position": [-1, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
        {"name": "Large", "position": [1, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 1, 1]}]}]})")));
    RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
    h.step(1, kStep);
    // Mass shared by volume (1 and 2 kg): the centre of mass is a third of the way toward the large part.
    EXPECT_NEAR(rb.centerOfMass().x, 1.0f / 3.0f, 1e-5f);
    // About x both parts are 1 x 1 across: m (1 + 1) / 12 summed.
    EXPECT_NEAR(rb.inertiaTensor().x, 3.0f * 2.0f / 12.0f, 1e-3f);

    rb.setInertiaTensor({2, 2, 2});
    rb.addTorque({0, 4, 0});
    h.step(1, kStep);
    EXPECT_NEAR(rb.angularVelocity().y, 4.0f / 2.0f * kStep, 1e-5f);
    EXPECT_EQ(rb.inertiaTensor(), (Vec3{2, 2, 2}));
}

TEST(RigidBody, TheObjectFollowsTheBodyAndCodeCanMoveIt) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Body", "position": [0, 100, 0], "behaviours": [
        {"type": "RigidBody"}, {"type": "SphereCollider"}]})")));
    RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
    Transform& t = h.find("Body")->transform();
    h.step(50, kStep); // one second of free fall
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.01f);
    EXPECT_NEAR(t.position().y, 100.0f - 0.5f * 9.81f * 1.0f, 0.15f);

    // A teleport keeps the velocity.
    t.setPosition({20, 50, 0});
    h.step(1, kStep);
    EXPECT_NEAR(t.position().x, 20.0f, 1e-4f);
    EXPECT_NEAR(t.position().y, 50.0f - 10.0f * kStep, 0.01f);
    EXPECT_NEAR(rb.velocity().y, -9.81f - 9.81f * kStep, 0.01f);

    // Without gravity it coasts.
    rb.useGravity = false;
    h.step(10, kStep);
    EXPECT_NEAR(rb.velocity().y, -9.81f - 9.81f * kStep, 0.01f);
}

// A hidden aeroplane must cost the solver nothing: its body and colliders (its own and its
// children's) leave the world while it is hidden and come back when it is shown.
TEST(RigidBody, AHiddenObjectLeavesTheWorldUntilShown) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Body", "position": [0, 100, 0], "behaviours": [
        {"type": "RigidBody"}, {"type": "SphereCollider"}],
        "children": [{"name": "Wing", "behaviours": [{"type": "BoxCollider", "size": [4, 0.2, 1]}]}]})")));
    PhysicsWorld& world = h.context().physics;
    h.step(1, kStep);
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 2u);
    SceneObject* body = h.find("Body");
    body->setActive(false);
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_EQ(world.colliderCount(), 0u);
    const float y = body->transform().position().y;
    h.step(10, kStep);
    EXPECT_EQ(body->transform().position().y, y) << "nothing moves it while hidden";
    body->setActive(true);
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 2u);
    h.step(10, kStep);
    EXPECT_LT(body->transform().position().y, y) << "and it falls again once shown";
}

TEST(RigidBody, AKinematicBodyIsMovedByItsTransformAndPushesOthers) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(groundJson() + R"(,
        {"name": "Pusher", "position": [-2, 0.5, 0], "behaviours": [{"type": "RigidBody", "isKinematic": true},
            {"type": "BoxCollider"}]},
        {"name": "Crate", "position": [0, 0.5, 0], "behaviours": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})")));
    Transform& pusher = h.find("Pusher")->transform();
    for (int i = 0; i < 100; ++i) {
        pusher.translate({0.02f, 0, 0}, Space::World);
        h.step(1, kStep);
    }
    EXPECT_NEAR(pusher.position().y, 0.5f, 1e-5f); // no gravity on it
    EXPECT_GT(h.find("Crate")->transform().position().x, 0.4f);
}

TEST(RigidBody, BadValuesAreReportedOnceAndLeaveTheBodyUnharmed) {
    auto run = [](Harness& h, bool poison) {
        const float nan = std::nanf("");
        const float inf = INFINITY;
        EXPECT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Body", "position": [0, 10, 0], "behaviours": [
            {"type": "RigidBody", "mass": 2}, {"type": "BoxCollider"}]}]})"));
        RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
        for (int i = 0; i < 20; ++i) {
            rb.addForce({0, 5, 0});
            if (poison) {
                rb.addForce({nan, 0, 0});
                rb.addForceAtPosition({0, 1, 0}, {inf, 0, 0});
                rb.addTorque({0, -inf, 0});
                rb.addRelativeTorque({nan, nan, nan});
                // Finite one by one, infinite together.
                rb.addTorque({3e38f, 0, 0});
                rb.addTorque({3e38f, 0, 0});
                rb.addTorque({-3e38f, 0, 0});
                rb.addTorque({-3e38f, 0, 0});
            }
            h.step(1, kStep);
        }
        return std::make_pair(h.find("Body")->transform().position(), rb.velocity());
    };
    Harness clean, poisoned;
    const auto expected = run(clean, false);
    const auto got = run(poisoned, true);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.second, expected.second);
    EXPECT_EQ(poisoned.log().count("not finite"), 1u) << logText(poisoned);

    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Body", "position": [0, 10, 0], "behaviours": [
        {"type": "RigidBody", "mass": -1}, {"type": "BoxCollider", "size": [0, 1, 1]}, {"type": "SphereCollider"}]})")));
    RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
    h.step(10, kStep);
    rb.mass = 0;
    rb.setInertiaTensor({0, 1, 1});
    h.step(10, kStep);
    EXPECT_EQ(h.log().count("mass"), 1u) << logText(h);
    EXPECT_EQ(h.log().count("a box with a zero"), 1u) << logText(h);
    EXPECT_EQ(h.log().count("moments of inertia"), 1u) << logText(h);
    // Still falling as a 1 kg sphere.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 20 * kStep, 0.01f);
    EXPECT_GT(rb.inertiaTensor().x, 0.0f);
}

// A pose that is not finite set on a body's object is ignored however the body takes it up: by a
// move between steps, or when the body is built (its first step, a change of its colliders, a
// switch to kinematic, being shown again). A body built from such a pose would hold values that
// are not finite for good: the check after each step can only put back the state before it.
TEST(RigidBody, APoseThatIsNotFiniteIsIgnoredWhenTheBodyTakesItUp) {
    const float nan = std::nanf("");
    struct Case {
        const char* label;
        bool beforeFirstStep; // set while time is held at 0, before the body has ever stepped
        bool badRotation;     // else a bad position
        void (*change)(SceneObject&);
        bool staysPut; // false: it has no place of its own to stay at, only its values stay finite
    };
    const Case cases[] = {
        {"moved between steps", false, false, [](SceneObject&) {}, true},
        {"turned between steps", false, true, [](SceneObject&) {}, true},
        {"before its first step", true, false, [](SceneObject&) {}, true},
        {"turned before its first step", true, true, [](SceneObject&) {}, true},
        {"as a collider changes size", false, false,
         [](SceneObject& o) {
             o.getBehaviour<BoxCollider>()->size = {2, 1, 1};
         },
         true},
        {"as it becomes kinematic", false, false,
         [](SceneObject& o) { o.getBehaviour<RigidBody>()->isKinematic = true; }, true},
        {"while hidden, then shown", false, false,
         [](SceneObject& o) {
             o.setActive(false);
             o.setActive(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(scene(floatingBox("Body"))));
        SceneObject& o = *h.find("Body");
        RigidBody& rb = behaviourOf<RigidBody>(h, "Body");
        if (c.beforeFirstStep) {
            h.clock().setTimeScale(0);
            h.step(5, kStep);
            ASSERT_EQ(physicsOf(h).stepCount(), 0u);
        } else {
            rb.setVelocity({0, 1, 0});
            h.step(5, kStep);
        }
        const Vec3 before = o.transform().position();
        if (c.badRotation)
            o.transform().setRotation(Quat{nan, 0, 0, 1});
        else
            o.transform().setPosition({nan, 0, 0});
        c.change(o);
        h.clock().setTimeScale(1);
        h.step(5, kStep);
        EXPECT_EQ(h.log().count("left the step"), 0u) << logText(h);
        EXPECT_EQ(h.log().count("was given a pose that is not finite"), 1u) << logText(h);
        const Vec3 v = rb.velocity();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        const Vec3 at = rb.worldCenterOfMass();
        const bool finite = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
        EXPECT_TRUE(finite);
        if (!finite) continue;
        if (c.staysPut) {
            // Where it was, moved on only by its own velocity (a kinematic body has none).
            const bool coasts = !c.beforeFirstStep && !rb.isKinematic;
            EXPECT_NEAR(at.x, before.x, 1e-4f);
            EXPECT_NEAR(at.y, before.y + (coasts ? 5 * kStep : 0.0f), 1e-3f);
        }
        // A dynamic body's object follows it again.
        if (!rb.isKinematic) {
            EXPECT_EQ(o.transform().position(), at);
        }
    }
}

TEST(RigidBody, TwoRunsOfTheSameSceneGiveIdenticalTrajectories) {
    auto run = []() {
        Harness h;
        std::string objects = groundJson();
        for (int i = 0; i < 8; ++i)
            objects += R"(, {"name": "B)" + std::to_string(i) + R"(", "position": [)" +
                       std::to_string(0.3f * (i % 3)) + ", " + std::to_string(1 + 1.1f * i) +
                       R"(, 0], "rotation": [10, )" + std::to_string(17 * i) +
                       R"(, 5], "behaviours": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})";
        EXPECT_TRUE(h.loadSceneJson(scene(objects)));
        std::vector<float> trace;
        for (int f = 0; f < 150; ++f) {
            behaviourOf<RigidBody>(h, "B7").addForceAtPosition({1, 0, 0}, {0, 9, 0});
            h.step(1, kStep);
            for (int i = 0; i < 8; ++i) {
                const Transform& t = h.find(("B" + std::to_string(i)).c_str())->transform();
                trace.insert(trace.end(), {t.position().x, t.position().y, t.position().z, t.rotation().x,
                                           t.rotation().y, t.rotation().z, t.rotation().w});
            }
        }
        return trace;
    };
    const std::vector<float> a = run();
    const std::vector<float> b = run();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

TEST(RigidBody, NoStepsRunWhileTimeIsFrozen) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Body", "position": [0, 10, 0], "behaviours": [
        {"type": "RigidBody"}, {"type": "SphereCollider"}]})")));
    h.clock().setTimeScale(0);
    const std::uint64_t steps = physicsOf(h).stepCount();
    h.step(30, kStep);
    EXPECT_EQ(physicsOf(h).stepCount(), steps);
    EXPECT_EQ(h.find("Body")->transform().position().y, 10.0f);
    h.clock().setTimeScale(1);
    h.step(30, kStep);
    EXPECT_EQ(physicsOf(h).stepCount(), steps + 30);
}

} // namespace
} // namespace kestrel::test
