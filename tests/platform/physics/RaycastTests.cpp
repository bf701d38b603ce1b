#include <cmath>
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace kestrel::test {
namespace {

std::string scene(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

std::string wall(const std::string& name, float z, int layer, bool trigger = false) {
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) + R"(, "position": [0, 0, )" +
           std::to_string(z) +
           R"(], "behaviours": [{"type": "BoxCollider", "size": [4, 4, 1], "isTrigger": )" +
           (trigger ? "true" : "false") + "}]}";
}

TEST(Raycast, HonoursLayersMaximumDistanceAndTriggers) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(wall("Glass", 3, 0, true) + "," + wall("Near", 5, 0) + "," +
                                      wall("Hidden", 7, kIgnoreRaycastLayer) + "," + wall("Far", 10, 3))));
    PhysicsWorld& w = physicsOf(h);
    const Vec3 o{0, 0, 0}, fwd{0, 0, 1};
    struct Case {
        const char* label;
        float maxDistance;
        LayerMask layers;
        QueryTriggers triggers;
        const char* expected; // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"nearest first, triggers by default", kUnlimitedDistance, kDefaultRaycastLayers,
         QueryTriggers::UseDefault, "Glass", 2.5f},
        {"triggers ignored", kUnlimitedDistance, kDefaultRaycastLayers, QueryTriggers::Ignore, "Near", 4.5f},
        {"only layer 3", kUnlimitedDistance, LayerMask::only(3), QueryTriggers::UseDefault, "Far", 9.5f},
        {"the ignore-ray layer when asked for", kUnlimitedDistance, LayerMask::only(kIgnoreRaycastLayer),
         QueryTriggers::UseDefault, "Hidden", 6.5f},
        {"short of the first surface", 2.4f, kDefaultRaycastLayers, QueryTriggers::UseDefault, nullptr, 0},
        {"just reaches it", 2.6f, kDefaultRaycastLayers, QueryTriggers::UseDefault, "Glass", 2.5f},
        {"layer 3 out of reach", 9.0f, LayerMask::only(3), QueryTriggers::UseDefault, nullptr, 0},
        {"no layers", kUnlimitedDistance, LayerMask::none(), QueryTriggers::Collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto hit = w.raycast(o, fwd, c.maxDistance, c.layers, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider->object().name(), c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
    }
    // Every hit, nearest first: the ignore-ray layer is left out by the default mask.
    std::vector<std::string> names;
    for (const RaycastHit& hit : w.raycastAll(o, fwd))
        names.push_back(hit.collider->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Glass", "Near", "Far"}));
}

// The box test before a batch of probes: it may say yes too often, never no where a ray in the box
// would hit something.
TEST(Raycast, AnyColliderNearSeesWhatARayInTheBoxCouldHit) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        scene(wall("Glass", 3, 0, true) + "," + wall("Near", 5, 0) + "," + wall("Far", 10, 3) +
              R"(, {"name": "Crate", "layer": 5, "position": [0, 0, 15], "behaviours": [
                                        {"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider"}]})")));
    PhysicsWorld& w = physicsOf(h);
    struct Case {
        const char* label;
        float z0, z1;
        LayerMask layers;
        QueryTriggers triggers;
        bool expected;
    };
    const Case cases[] = {
        {"a solid wall", 4.9f, 5.1f, kDefaultRaycastLayers, QueryTriggers::UseDefault, true},
        {"empty space between walls", 6.0f, 9.0f, kDefaultRaycastLayers, QueryTriggers::UseDefault, false},
        {"a wall on a layer left out", 9.9f, 10.1f, LayerMask::only(0), QueryTriggers::UseDefault, false},
        {"the same wall on its layer", 9.9f, 10.1f, LayerMask::only(3), QueryTriggers::UseDefault, true},
        {"a trigger by default", 2.9f, 3.1f, LayerMask::only(0), QueryTriggers::UseDefault, true},
        {"a trigger left out", 2.9f, 3.1f, LayerMask::only(0), QueryTriggers::Ignore, false},
        {"a body's collider on its layer", 14.9f, 15.1f, LayerMask::only(5), QueryTriggers::UseDefault, true},
        {"a body's collider on a layer left out", 14.9f, 15.1f, LayerMask::only(0), QueryTriggers::UseDefault,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(w.anyColliderNear({-0.5f, -0.5f, c.z0}, {0.5f, 0.5f, c.z1}, c.layers, c.triggers),
                  c.expected);
        // Whenever the box test says no, a ray through the box finds nothing.
        if (!c.expected) {
            EXPECT_FALSE(w.raycast({0, 0, c.z0}, {0, 0, 1}, c.z1 - c.z0, c.layers, c.triggers).has_value());
        }
    }
    // A box that is not a box of numbers cannot rule anything out.
    EXPECT_TRUE(w.anyColliderNear({0, 0, NAN}, {1, 1, 1}, LayerMask::none()));
}

// The neighbourhood of a batch of short probes: a height field counts only where a sample beneath
// the box rises to it, everything else by its bounds; a ray among the neighbourhood gives exactly
// what a ray through the whole world gives.
TEST(Raycast, NeighbourhoodRulesOutGroundBelowTheBoxAndAnswersLikeTheWorld) {
    // 33 x 33 samples 2 m apart, turned 90 degrees about y and centred on the origin; flat at 0 but
    // for a 10 m spike at sample (24, 24) and a gentle ramp along one edge; a post and two crates in
    // one place stand on it.
    std::string heights;
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i) {
            const float hgt = (i == 24 && j == 24) ? 10.0f : (i < 4 ? 0.5f * float(4 - i) : 0.0f);
            heights += (heights.empty() ? "" : ",") + std::to_string(hgt);
        }
    const std::string objects =
        R"({"name": "Ground", "position": [-32, 0, 32], "rotation": [0, 90, 0], "behaviours": [
             {"type": "TerrainCollider", "columns": 33, "rows": 33, "cellSize": [2, 1, 2], "heights": [)" +
        heights + R"(]}]},
           {"name": "Post", "position": [-20, 2, -20], "behaviours": [{"type": "BoxCollider", "size": [1, 4, 1]}]},
           {"name": "TwinA", "position": [20, 1, -20], "behaviours": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
           {"name": "TwinB", "position": [20, 1, -20], "behaviours": [{"type": "BoxCollider", "size": [2, 2, 2]}]})";
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(objects)));
    PhysicsWorld& w = physicsOf(h);
    // Where the spike and the ramp went: the field's samples in the world.
    const Transform& ground = h.find("Ground")->transform();
    const Vec3 spike = ground.position() + ground.rotation() * Vec3{48, 0, 48};
    const Vec3 ramp = ground.position() + ground.rotation() * Vec3{2, 0, 32}; // 1.5 m, 2 m at the edge

    struct Case {
        const char* label;
        Vec3 centre;   // of the probes' starts, 1 m wide in x and z; each probe reaches 3 m down
        bool anything; // whether anything may be near
    };
    const Case cases[] = {
        {"5 m above flat ground", {10, 5, 10}, false},
        {"2 m above flat ground", {10, 2, 10}, true},
        {"above the spike's top", spike + Vec3{0, 14, 0}, false},
        {"beside the spike, below its top", spike + Vec3{3, 8, 3}, true}, // the coarse grid is loose
        {"on the spike's slope", spike + Vec3{0.5f, 7, 0.3f}, true},
        {"above the ramp", ramp + Vec3{0, 5.2f, 0}, false},
        {"at the ramp", ramp + Vec3{0, 4.0f, 0}, true},
        {"beside the field", {80, 1, 0}, false},
        {"at the post's top", {-20, 5, -20}, true},
        {"over two crates in one place", {20, 2.5f, -20}, true}, // both are hit at the same point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Vec3 lo = c.centre - Vec3{0.5f, 3.0f, 0.5f}, hi = c.centre + Vec3{0.5f, 0.0f, 0.5f};
        PhysicsWorld::Neighbourhood near;
        w.collectNear(lo, hi, kDefaultRaycastLayers, QueryTriggers::UseDefault, near);
        EXPECT_TRUE(near.valid());
        EXPECT_EQ(!near.empty(), c.anything);
        EXPECT_EQ(w.anyColliderNear(lo, hi), c.anything);
        for (float dx : {-0.5f, 0.0f, 0.31f, 0.5f})
            for (float dz : {-0.5f, 0.17f, 0.5f}) {
                const Vec3 o = c.centre + Vec3{dx, 0, dz};
                const auto all = w.raycast(o, {0, -1, 0}, 3.0f);
                const auto among = w.raycast(near, o, {0, -1, 0}, 3.0f);
                ASSERT_EQ(all.has_value(), among.has_value()) << o;
                if (!all) continue;
                EXPECT_EQ(all->distance, among->distance) << o;
                EXPECT_EQ(all->normal, among->normal) << o;
                EXPECT_EQ(all->collider, among->collider) << o;
            }
    }
    // A box that is not finite rules nothing out, and rays through it search the whole world.
    PhysicsWorld::Neighbourhood odd;
    w.collectNear({0, NAN, 0}, {1, 1, 1}, kDefaultRaycastLayers, QueryTriggers::UseDefault, odd);
    EXPECT_FALSE(odd.valid());
    EXPECT_FALSE(odd.empty());
    EXPECT_TRUE(w.raycast(odd, {10, 2, 10}, {0, -1, 0}, 3.0f).has_value());
    // A collider that joins the world after the collection is seen by rays through it.
    ASSERT_TRUE(h.loadSceneJson(scene(objects + R"(, {"name": "Crate", "position": [10, 1, 10],
                                                    "behaviours": [{"type": "BoxCollider"}]})")));
    SceneObject* crateObject = h.find("Crate");
    ASSERT_NE(crateObject, nullptr);
    crateObject->setActive(false);
    PhysicsWorld& later = physicsOf(h);
    PhysicsWorld::Neighbourhood before;
    later.collectNear({9.5f, 0, 9.5f}, {10.5f, 3, 10.5f}, kDefaultRaycastLayers, QueryTriggers::UseDefault,
                      before);
    EXPECT_FALSE(before.empty()) << "the ground lies within reach";
    crateObject->setActive(true);
    const auto crate = later.raycast(before, {10, 3, 10}, {0, -1, 0}, 3.0f);
    ASSERT_TRUE(crate.has_value());
    EXPECT_EQ(crate->collider->object().name(), "Crate");
}

TEST(Raycast, ReturnsTheSurfaceNormalOfEveryKindOfShape) {
    // A quad of two triangles and a 3 x 3 height field sloping up along +x by 1 m per metre.
    const std::string objects =
        R"({"name": "Box", "position": [0, 0, 0], "rotation": [0, 0, 30], "behaviours": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
           {"name": "Ball", "position": [10, 0, 0], "behaviours": [{"type": "SphereCollider", "radius": 1}]},
           {"name": "Pill", "position": [20, 0, 0], "behaviours": [{"type": "CapsuleCollider", "radius": 0.5, "height": 3, "direction": 2}]},
           {"name": "Quad", "position": [30, 0, 0], "behaviours": [{"type": "MeshCollider",
               "vertices": [[-1, 0, -1], [1, 0, -1], [1, 0, 1], [-1, 0, 1]], "triangles": [0, 1, 2, 0, 2, 3]}]},
           {"name": "Slope", "position": [39, 0, -1], "behaviours": [{"type": "TerrainCollider", "columns": 3, "rows": 3,
               "cellSize": [1, 1, 1], "heights": [0, 1, 2, 0, 1, 2, 0, 1, 2]}]})";
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(objects)));
    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 direction;
        float distance;
        Vec3 normal;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        // The box's top face, turned 30 degrees about z: its normal is the box's up axis.
        {"Box",
         {0, 10, 0},
         {0, -1, 0},
         10.0f - 1.0f / std::cos(30 * kDeg2Rad),
         Quat::euler(0, 0, 30) * Vec3::up()},
        {"Ball", {10 - 5 * s, 5 * s, 0}, {s, -s, 0}, 4.0f, {-s, s, 0}},
        {"Pill", {20, 0, -10}, {0, 0, 1}, 8.5f, {0, 0, -1}},
        {"Quad", {30.5f, 5, 0.2f}, {0, -1, 0}, 5.0f, {0, 1, 0}},
        {"Quad", {30.5f, -5, 0.2f}, {0, 1, 0}, 5.0f, {0, -1, 0}}, // both faces, normal toward the ray
        {"Slope", {40, 10, 0}, {0, -1, 0}, 9.0f, {-s, s, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = physicsOf(h).raycast(c.origin, c.direction);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider->object().name(), c.name);
        EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
        EXPECT_NEAR((hit->normal - c.normal).length(), 0.0f, 2e-3f) << hit->normal;
    }
}

TEST(Raycast, SeesCollidersWhereTheyAreNowAndSkipsTheOneItStartsIn) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"(
        {"name": "Panel", "children": [{"name": "Button", "position": [0, 0, 5], "behaviours": [{"type": "BoxCollider"}]}]},
        {"name": "Body", "position": [0, 20, 0], "behaviours": [{"type": "RigidBody"}], "children": [
            {"name": "Part", "position": [3, 0, 0], "behaviours": [{"type": "SphereCollider", "radius": 0.5}]}]})")));
    PhysicsWorld& w = physicsOf(h);
    ASSERT_TRUE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1}).has_value());
    // Moved by code, no step in between (a paused menu).
    h.find("Button")->transform().setPosition({0, 0, -5});
    EXPECT_FALSE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1}).has_value());
    auto back = w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, -1});
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->distance, 4.5f, 1e-3f);
    // From inside the button, the ray leaves it without a hit.
    EXPECT_FALSE(w.raycast(Vec3{0, 0, -5}, Vec3{0, 0, -1}).has_value());
    // Moving its parent moves it too (a sliding strip of buttons).
    h.find("Panel")->transform().setPosition({0, 0, 20});
    auto slid = w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1});
    ASSERT_TRUE(slid.has_value());
    EXPECT_NEAR(slid->distance, 14.5f, 1e-3f);

    // A falling body's part, hit where the last step left it; the hit names the part.
    h.step(25, kStep);
    const float y = h.find("Part")->transform().position().y;
    auto part = w.raycast(Vec3{3, 100, 0}, Vec3{0, -1, 0});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->collider->object().name(), "Part");
    EXPECT_EQ(part->collider->attachedRigidBody(), &behaviourOf<RigidBody>(h, "Body"));
    EXPECT_NEAR(part->point.y, y + 0.5f, 1e-3f);
}

// The parts of a body are placed within it again only when a pose between the part and the body was
// set: a pose set in the middle of the chain right after the body itself moved, a turn, and a part
// moved to another parent must all be seen by the next ray.
TEST(Raycast, APartMovedWithinItsBodyIsHitWhereItIsNow) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"(
        {"name": "Body", "position": [0, 20, 0], "behaviours": [{"type": "RigidBody", "useGravity": false}],
         "children": [{"name": "Arm", "children": [
            {"name": "Tip", "position": [3, 0, 0], "behaviours": [{"type": "SphereCollider", "radius": 0.5}]}]}]})")));
    PhysicsWorld& w = physicsOf(h);
    h.step(1, kStep);
    auto hitTopOf = [&](Vec3 at) {
        auto hit = w.raycast(Vec3{at.x, 100, at.z}, Vec3{0, -1, 0});
        return hit ? hit->point.y : -1.0f;
    };
    EXPECT_NEAR(hitTopOf({3, 0, 0}), 20.5f, 1e-3f);

    h.find("Body")->transform().setPosition({0, 30, 0});
    h.find("Arm")->transform().setLocalPosition({0, 0, 4});
    EXPECT_NEAR(hitTopOf({3, 0, 4}), 30.5f, 1e-3f);
    EXPECT_EQ(hitTopOf({3, 0, 0}), -1.0f);
    h.step(1, kStep);
    EXPECT_NEAR(hitTopOf({3, 0, 4}), 30.5f, 1e-3f) << "nothing set: the part stays";

    h.find("Arm")->transform().setLocalRotation(Quat::angleAxis(90, {0, 1, 0}));
    const Vec3 turned = h.find("Tip")->transform().position();
    EXPECT_GT(std::fabs(turned.z - 4), 2.5f) << "the turn moved the tip";
    EXPECT_NEAR(hitTopOf(turned), 30.5f, 1e-3f);
    h.step(1, kStep);
    EXPECT_NEAR(hitTopOf(turned), 30.5f, 1e-3f);

    h.find("Tip")->setParent(h.find("Body"), false);
    EXPECT_NEAR(hitTopOf({3, 0, 0}), 30.5f, 1e-3f) << "its own pose, now straight under the body";
    EXPECT_EQ(hitTopOf(turned), -1.0f);
}

// The step moves the objects to their bodies without the queries looking at the scene again; what
// code moves after the step, and a trigger riding on a body, must still be where the query looks.
TEST(Raycast, AQueryAfterAStepSeesWhatCodeMovedSinceAndTriggersFollowTheirBody) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"(
        {"name": "Body", "position": [0, 20, 0], "behaviours": [{"type": "RigidBody"}], "children": [
            {"name": "Part", "behaviours": [{"type": "SphereCollider", "radius": 0.5}]},
            {"name": "Sensor", "position": [6, 0, 0], "behaviours": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true}]}]},
        {"name": "Post", "position": [-6, 0, 0], "behaviours": [{"type": "BoxCollider"}]})")));
    PhysicsWorld& w = physicsOf(h);
    auto topAt = [&](float x, float z) {
        auto hit = w.raycast(Vec3{x, 100, z}, Vec3{0, -1, 0});
        return hit ? hit->point.y : -1000.0f;
    };
    auto nearTopAt = [&](float x, float z) {
        PhysicsWorld::Neighbourhood near;
        w.collectNear({x - 1, -50, z - 1}, {x + 1, 100, z + 1}, kDefaultRaycastLayers,
                      QueryTriggers::UseDefault, near);
        auto hit = w.raycast(near, Vec3{x, 99, z}, Vec3{0, -1, 0}, 200);
        return hit ? hit->point.y : -1000.0f;
    };
    h.step(10, kStep);
    const float fallen = h.find("Body")->transform().position().y;
    ASSERT_LT(fallen, 19.9f);
    EXPECT_NEAR(topAt(0, 0), fallen + 0.5f, 1e-3f);
    EXPECT_NEAR(topAt(6, 0), fallen + 0.5f, 1e-3f) << "the trigger rode down with its body";

    // Moved by code between a step and the next query, with nothing else moving in between.
    h.find("Body")->transform().setPosition({0, 40, 10});
    h.find("Post")->transform().setPosition({-6, 0, 10});
    EXPECT_NEAR(topAt(0, 10), 40.5f, 1e-3f);
    EXPECT_NEAR(nearTopAt(0, 10), 40.5f, 1e-3f);
    EXPECT_NEAR(topAt(6, 10), 40.5f, 1e-3f);
    EXPECT_EQ(topAt(0, 0), -1000.0f);
    EXPECT_NEAR(nearTopAt(-6, 10), 0.5f, 1e-3f);
    EXPECT_EQ(nearTopAt(-6, 0), -1000.0f);
}

TEST(Raycast, ADegenerateRayHitsNothing) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(wall("Near", 5, 0))));
    PhysicsWorld& w = physicsOf(h);
    EXPECT_FALSE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 0}).has_value());
    EXPECT_FALSE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, 0.0f).has_value());
    EXPECT_FALSE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, -3.0f).has_value());
    EXPECT_FALSE(w.raycast(Vec3{NAN, 0, 0}, Vec3{0, 0, 1}).has_value());
    EXPECT_TRUE(w.raycast(Ray(Vec3{0, 0, 0}, Vec3{0, 0, 7})).has_value()); // normalised by the ray
}

} // namespace
} // namespace kestrel::test

namespace kestrel::test {
namespace {

TEST(PhysicsDebugDraw, OutlinesCollidersAndShowsTheRaysCastSinceTheLastDrawing) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Wall", "position": [0, 0, 5], "behaviours": [{"type": "BoxCollider"}]},
        {"name": "Coin", "position": [5, 0, 0], "behaviours": [{"type": "BoxCollider", "isTrigger": true}]},
        {"name": "Body", "position": [0, 10, 0], "behaviours": [{"type": "RigidBody", "useGravity": false},
            {"type": "BoxCollider"}]}]})"));
    PhysicsWorld& w = physicsOf(h);
    h.step(1, kStep);
    auto countLines = [&](int& green, int& yellow, int& cyan, int& red) {
        green = yellow = cyan = red = 0;
        w.drawDebug([&](Vec3, Vec3, Color c) {
            green += c == Color::green();
            yellow += c == Color::yellow();
            cyan += c == Color::cyan();
            red += c == Color::red();
        });
    };
    int green, yellow, cyan, red;
    countLines(green, yellow, cyan, red);
    EXPECT_EQ(green, 12); // a box's edges
    EXPECT_EQ(yellow, 12);
    EXPECT_EQ(cyan, 12);
    EXPECT_EQ(red, 0);
    ASSERT_TRUE(w.raycast(Vec3{0, 0, 0}, Vec3{0, 0, 1}).has_value());
    countLines(green, yellow, cyan, red);
    EXPECT_EQ(red, 1);
    countLines(green, yellow, cyan, red);
    EXPECT_EQ(red, 0);
}

} // namespace
} // namespace kestrel::test

namespace kestrel::test {
namespace {

// Wheel probes are short rays down onto whatever lies below; a runway or ground slab kilometres wide
// must be found under every point of it, however short the ray.
TEST(Raycast, ShortRaysFindAHugeBoxEverywhere) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [4000, 1, 4000]}]}]})"));
    PhysicsWorld& w = physicsOf(h);
    int misses = 0;
    std::string firstMiss;
    for (int i = 0; i < 400; ++i) {
        const Vec3 origin{-1900.0f + 9.7f * i, 0.6f, 1700.0f - 8.3f * i};
        auto hit = w.raycast(origin, Vec3::down(), 1.0f);
        if (!hit || std::fabs(hit->distance - 0.6f) > 1e-3f || hit->normal.y < 0.999f) {
            if (misses++ == 0)
                firstMiss =
                    ::testing::PrintToString(origin) + (hit ? " hit at " + std::to_string(hit->distance) +
                                                                  " normal y " + std::to_string(hit->normal.y)
                                                            : std::string(" no hit"));
        }
    }
    EXPECT_EQ(misses, 0) << "first at " << firstMiss;
}

} // namespace
} // namespace kestrel::test

namespace kestrel::test {
namespace {

// A button that grows in from scale 0 has no shape until it has a size, and that is not a fault; a
// collider whose own size is zero is.
TEST(Raycast, ObjectsScaledToNothingAreSilentlyLeftOutUntilTheyGrow) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Button", "position": [0, 0, 5], "scale": [0, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 2, 0.2]}]},
      {"name": "Flat", "position": [10, 0, 5], "behaviours": [{"type": "BoxCollider", "size": [2, 0, 0.2]}]}]})"));
    PhysicsWorld& w = physicsOf(h);
    EXPECT_FALSE(w.raycast({0, 0, 0}, Vec3::forward()).has_value());
    h.find("Button")->transform().setLocalScale({1, 1, 1});
    h.step();
    auto hit = w.raycast({0, 0, 0}, Vec3::forward());
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->object().name(), "Button");
    EXPECT_FALSE(h.log().contains("\"Button\"")) << ::testing::PrintToString(h.log().lines());
    EXPECT_EQ(h.log().count("\"Flat\" has a box with a zero or non-finite size; it is left out"), 1);
}

} // namespace
} // namespace kestrel::test
