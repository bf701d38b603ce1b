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
// A body high over a height field is left out of the narrow phase; it must still land where the
// ground is, lift off and land again: bodies dropped over a tall plateau of a turned field and over
// its low ground come to rest on each, each hearing one collision per landing.
// A part of a body that turns from trigger to solid (or back) while the body flies: the part's
// trigger object leaves the world before its shape is rebuilt, and the body rests on what the part
// is at the end.
TEST(Contacts, APartThatTurnsBetweenTriggerAndSolidRestsTheBodyOnWhatItIsNow) {
    struct Case {
        const char* name;
        std::vector<bool> states; // the skid's isTrigger at the start and after each change
    };
    const Case cases[] = {{"trigger, then solid", {true, false}},
                          {"solid, then trigger", {false, true}},
                          {"trigger, solid, trigger, solid", {true, false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(scene(groundJson() + "," +
                                          R"({"name": "Body", "position": [0, 3, 0], "behaviours": [
            {"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.5}], "children": [
            {"name": "Skid", "position": [0, -1, 0], "behaviours": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4], "isTrigger": )" +
                                          std::string(c.states[0] ? "true" : "false") + "}]}]}")));
        Collider* skid = h.find("Skid")->getBehaviour<Collider>();
        for (std::size_t i = 1; i < c.states.size(); ++i) {
            h.step(3, kStep);
            skid->isTrigger = c.states[i];
        }
        h.step(150, kStep);
        const float y = h.find("Body")->transform().position().y;
        EXPECT_NEAR(y, c.states.back() ? 0.5f : 1.2f, 0.05f);
        EXPECT_EQ(h.log().count("not finite"), 0u);
    }
}

TEST(Contacts, BodiesOverAHeightFieldLandWhereItsGroundIs) {
    std::string heights;
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i) // a plateau 10 m high over samples 20..28 by 4..12; a far peak
            // keeps the bodies within the field's bounds
            heights +=
                std::string(heights.empty() ? "" : ",") + (i >= 20 && i <= 28 && j >= 4 && j <= 12 ? "10"
                                                           : i == 32 && j == 32                    ? "60"
                                                                                                   : "0");
    auto dropped = [](const std::string& name, Vec3 at) {
        return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + "," +
               std::to_string(at.y) + "," + std::to_string(at.z) +
               R"(], "behaviours": [{"type": "RigidBody"}, {"type": "ContactLog"},
                 {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "SphereCollider", "radius": 0.5, "center": [0, 1, 0]}]})";
    };
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Ground", "position": [-32, 0, 32], "rotation": [0, 90, 0],
        "behaviours": [{"type": "TerrainCollider", "columns": 33, "rows": 33, "cellSize": [2, 1, 2], "heights": [)" +
                                      heights + "]}]}")));
    const Transform& ground = h.find("Ground")->transform();
    const Vec3 plateau = ground.position() + ground.rotation() * Vec3{48, 0, 16};
    const Vec3 low = ground.position() + ground.rotation() * Vec3{16, 0, 48};
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"name": "Ground", "position": [-32, 0, 32], "rotation": [0, 90, 0],
        "behaviours": [{"type": "TerrainCollider", "columns": 33, "rows": 33, "cellSize": [2, 1, 2], "heights": [)" +
                                      heights + "]}]}," + dropped("High", plateau + Vec3{0, 30, 0}) + "," +
                                      dropped("Low", low + Vec3{0, 30, 0}))));
    struct Case {
        const char* name;
        float groundY;
    };
    for (int landing = 0; landing < 2; ++landing) {
        h.step(300, kStep);
        for (const Case& c : {Case{"High", 10.0f}, Case{"Low", 0.0f}}) {
            SCOPED_TRACE(std::string(c.name) + (landing ? ", second landing" : ", first landing"));
            EXPECT_NEAR(h.find(c.name)->transform().position().y, c.groundY + 0.5f, 0.1f);
            EXPECT_EQ(behaviourOf<ContactLog>(h, c.name).collisions.size(), std::size_t(landing + 1));
        }
        // Thrown up 20 m: the bodies leave the ground's reach and come back to it.
        for (const char* n : {"High", "Low"})
            behaviourOf<RigidBody>(h, n).setVelocity({0, 20, 0});
    }
}

} // namespace kestrel::test
