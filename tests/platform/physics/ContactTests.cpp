#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace kestrel::test {
namespace {

std::string scene(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

/// A body with no gravity flying along +x at 10 m/s, through whatever lies on its way.
std::string flyer(const std::string& name, const std::string& colliders, const std::string& children = "[]") {
    return R"({"name": ")" + name + R"(", "position": [-5, 0, 0], "behaviours": [
        {"type": "RigidBody", "useGravity": false, "drag": 0}, {"type": "ContactLog"}, )" +
           colliders + R"(], "children": )" + children + "}";
}

std::string triggerBox(const std::string& name, float x, const std::string& tag = "Coins") {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "behaviours": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "ContactLog"}]})";
}

TEST(Contacts, ATriggerCountsOneEntryPerPassNotOnePerStep) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        scene(flyer("Plane", R"({"type": "SphereCollider", "radius": 0.5})") + "," + triggerBox("Coin", 0))));
    RigidBody& rb = behaviourOf<RigidBody>(h, "Plane");
    rb.setVelocity({10, 0, 0});
    h.step(100, kStep); // through the trigger and 15 m beyond, about ten steps inside it
    ContactLog& plane = behaviourOf<ContactLog>(h, "Plane");
    ContactLog& coin = behaviourOf<ContactLog>(h, "Coin");
    EXPECT_EQ(plane.triggers, (std::vector<std::string>{"Coin"}));
    EXPECT_EQ(coin.triggers, (std::vector<std::string>{"Plane"}));
    EXPECT_TRUE(plane.collisions.empty());
    // A trigger pushes nothing.
    EXPECT_NEAR(rb.velocity().x, 10.0f, 1e-4f);

    // Back through it: a second entry.
    rb.setVelocity({-10, 0, 0});
    h.step(100, kStep);
    EXPECT_EQ(coin.triggers.size(), 2u);
    EXPECT_EQ(plane.triggers.size(), 2u);
}

TEST(Contacts, ABodyOfSeveralCollidersEntersATriggerOnceAndItsObjectHearsOfIt) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(
        flyer(
            "Plane", R"({"type": "BoxCollider", "size": [0.5, 0.5, 0.5]})",
            R"([{"name": "LeftWing", "position": [0, 0, 1], "behaviours": [{"type": "BoxCollider", "size": [0.5, 0.2, 1]},
                                                                     {"type": "ContactLog"}]},
                  {"name": "RightWing", "position": [0, 0, -1], "behaviours": [{"type": "BoxCollider", "size": [0.5, 0.2, 1]}]}])") +
        "," + triggerBox("Coin", 0))));
    behaviourOf<RigidBody>(h, "Plane").setVelocity({10, 0, 0});
    h.step(100, kStep);
    EXPECT_EQ(behaviourOf<ContactLog>(h, "Coin").triggers.size(), 1u);
    EXPECT_EQ(behaviourOf<ContactLog>(h, "Plane").triggers, (std::vector<std::string>{"Coin"}));
    // The wing's own object hears of its own entry only when it speaks for the body (the first
    // collider in creation order does); the body's object always does.
    EXPECT_LE(behaviourOf<ContactLog>(h, "LeftWing").triggers.size(), 1u);
}

TEST(Contacts, ACollisionReportsTheOtherObjectsTagPointsAndSpeedOnce) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(groundJson("WaterEffect") + R"(,
        {"name": "Box", "tag": "Player", "position": [0, 5.5, 0], "behaviours": [
            {"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "ContactLog"}]})")));
    h.find("Ground")->addBehaviour<ContactLog>();
    h.step(150, kStep);
    ContactLog& box = behaviourOf<ContactLog>(h, "Box");
    ASSERT_EQ(box.collisions.size(), 1u); // resting on the ground is not a new contact
    const Collision& c = box.collisions.front();
    EXPECT_EQ(c.tag(), "WaterEffect");
    EXPECT_EQ(c.object, h.find("Ground"));
    EXPECT_EQ(c.body, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts.front().normal.y, 1.0f, 1e-3f); // from the ground toward the box
    // Fell 5 m: about sqrt(2 g h) = 9.9 m/s, the ground coming up at it.
    EXPECT_NEAR(c.relativeSpeed(), 9.9f, 0.4f);
    EXPECT_GT(c.relativeVelocity.y, 0.0f);

    ContactLog& ground = behaviourOf<ContactLog>(h, "Ground");
    ASSERT_EQ(ground.collisions.size(), 1u);
    EXPECT_EQ(ground.collisions.front().tag(), "Player");
    EXPECT_EQ(ground.collisions.front().body, &behaviourOf<RigidBody>(h, "Box"));
    EXPECT_NEAR(ground.collisions.front().contacts.front().normal.y, -1.0f, 1e-3f);
}

TEST(Contacts, ThePartOfACompoundThatTouchesSpeaksForItAndBothObjectsHear) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(groundJson() + R"(,
        {"name": "Body", "position": [0, 3, 0], "behaviours": [{"type": "RigidBody"}, {"type": "ContactLog"}], "children": [
            {"name": "Top", "position": [0, 1, 0], "behaviours": [{"type": "BoxCollider"}, {"type": "ContactLog"}]},
            {"name": "Foot", "tag": "Gear", "position": [0, -1, 0], "behaviours": [{"type": "SphereCollider"},
                {"type": "ContactLog"}]}]})")));
    h.find("Ground")->addBehaviour<ContactLog>();
    h.step(120, kStep);
    ContactLog& body = behaviourOf<ContactLog>(h, "Body");
    ASSERT_EQ(body.collisions.size(), 1u);
    EXPECT_EQ(body.collisions.front().thisCollider->object().name(), "Foot");
    EXPECT_EQ(behaviourOf<ContactLog>(h, "Foot").collisions.size(), 1u);
    EXPECT_TRUE(behaviourOf<ContactLog>(h, "Top").collisions.empty());
    // The ground meets the foot: its tag, and the body it belongs to.
    ContactLog& ground = behaviourOf<ContactLog>(h, "Ground");
    ASSERT_EQ(ground.collisions.size(), 1u);
    EXPECT_EQ(ground.collisions.front().tag(), "Gear");
    EXPECT_EQ(ground.collisions.front().body, &behaviourOf<RigidBody>(h, "Body"));
    EXPECT_NEAR(h.find("Body")->transform().position().y, 1.5f, 0.02f);
}

TEST(Contacts, InactiveDestroyedOrDisabledCollidersProduceNone) {
    struct Case {
        const char* label;
        void (*before)(Harness&);
        std::size_t planeEntries;
    };
    const Case cases[] = {
        {"all there", [](Harness&) {}, 3},
        {"one coin inactive", [](Harness& h) { h.find("Coin2")->setActive(false); }, 2},
        {"one coin destroyed", [](Harness& h) { h.scene()->destroy(h.find("Coin2")); }, 2},
        {"one coin's collider disabled",
         [](Harness& h) { h.find("Coin2")->getBehaviour<BoxCollider>()->setEnabled(false); }, 2},
        // The first coin deactivates the third when entered.
        {"deactivated from a handler",
         [](Harness& h) { h.find("Coin1")->getBehaviour<ContactLog>()->deactivateOnTrigger = "Coin3"; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(scene(flyer("Plane", R"({"type": "SphereCollider", "radius": 0.5})") +
                                          "," + triggerBox("Coin1", 0) + "," + triggerBox("Coin2", 5) + "," +
                                          triggerBox("Coin3", 10))));
        c.before(h);
        h.step(1, kStep);
        behaviourOf<RigidBody>(h, "Plane").setVelocity({10, 0, 0});
        h.step(150, kStep);
        EXPECT_EQ(behaviourOf<ContactLog>(h, "Plane").triggers.size(), c.planeEntries);
    }
}

TEST(Contacts, TwoTargetsEnteredInOneStepBothCountAndMayBeDestroyedInTheHandler) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(
        flyer("Plane", R"({"type": "BoxCollider", "size": [1, 4, 1]})") + "," +
        R"({"name": "A", "tag": "Coins", "position": [0, 1, 0], "behaviours": [{"type": "SphereCollider", "isTrigger": true}]},
           {"name": "B", "tag": "Coins", "position": [0, -1, 0], "behaviours": [{"type": "SphereCollider", "isTrigger": true}]})")));
    ContactLog& plane = behaviourOf<ContactLog>(h, "Plane");
    plane.destroyOtherOnTrigger = true;
    behaviourOf<RigidBody>(h, "Plane").setVelocity({10, 0, 0});
    h.step(100, kStep);
    EXPECT_EQ(plane.triggers, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(h.find("A"), nullptr);
    EXPECT_EQ(h.find("B"), nullptr);
}

TEST(Contacts, AKinematicMoverCollectsTriggersButReportsNoCollisionWithStatics) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(triggerBox("Coin", 0) + R"(,
        {"name": "Wall", "position": [6, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [1, 4, 4]}]},
        {"name": "Mover", "position": [-5, 0, 0], "behaviours": [{"type": "RigidBody", "isKinematic": true},
            {"type": "SphereCollider"}, {"type": "ContactLog"}]})")));
    for (int i = 0; i < 100; ++i) {
        h.find("Mover")->transform().translate({0.2f, 0, 0}, Space::World);
        h.step(1, kStep);
    }
    ContactLog& mover = behaviourOf<ContactLog>(h, "Mover");
    EXPECT_EQ(mover.triggers, (std::vector<std::string>{"Coin"}));
    EXPECT_TRUE(mover.collisions.empty());
}

} // namespace
} // namespace kestrel::test
