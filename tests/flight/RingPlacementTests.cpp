// The trainer set down at rest just before a ring, with the level's terrain, kit and coin collector:
// it falls, is caught by the ground (or flies through the ring's trigger) and its state stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/Quat.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

std::string vec(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

struct Placement {
    const char* what;
    float ringHeight; ///< m, the ring's centre above the terrain's flat middle
    Vec3 offset;      ///< the aeroplane's start from the ring's centre, m (the ring faces +z)
    Vec3 eulerDeg;    ///< the aeroplane's turn
};

// Ring 20 m across (trigger 18 x 18 x 4 m, hoop radius 10.4 m).
const Placement kPlacements[] = {
    {"on the axis 1 m before the trigger", 45.0f, {0, 0, -3}, {0, 0, 0}},
    {"on the axis 1 m before the ring's plane", 45.0f, {0, 0, -1}, {0, 0, 0}},
    {"lower edge at the aeroplane's height", 45.0f, {0, -10.4f, -1}, {0, 0, 0}},
    {"just inside the trigger's lower face", 45.0f, {0, -9.0f, -1}, {0, 0, 0}},
    {"nose down", 45.0f, {0, 0, -1}, {90, 0, 0}},
    {"rolled on its side", 45.0f, {0, 0, -1}, {0, 0, 90}},
    {"inverted", 45.0f, {0, 0, -1}, {0, 0, 180}},
    {"facing away", 45.0f, {0, 0, -1}, {0, 180, 0}},
    {"low ring, on the axis", 10.4f, {0, 0, -1}, {0, 0, 0}},
    {"low ring, lower edge at the ground", 10.4f, {0, -9.0f, -1}, {0, 0, 0}},
};

} // namespace

TEST(RingPlacement, TrainerAtRestBeforeARingStaysFinite) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        Harness h;
        const Vec3 ring{0, p.ringHeight, 600};
        const Vec3 start = ring + p.offset;
        // The terrain of level 1, flat around the runway; the kit carries the ring-burst template.
        const std::string json = R"({"objects": [
            {"name": "Terrain", "position": [0, 0, 2000], "behaviours": [{"type": "LevelTerrain", "sandHeight": -6, "size": [9000, 9000], "samples": 181, "baseHeight": 3, "noiseHeight": 10, "noiseScale": 600, "seed": 3, "flatCentre": [0, -1400], "flatHalfSize": [90, 720], "flatBlend": 250}]},
            {"prefab": "prefabs/level/level-kit.json"},
            {"prefab": "prefabs/level/ring.json", "name": "Ring", "position": )" +
                                 vec(ring) + R"(},
            {"prefab": "prefabs/level/slot1.json", "name": "Plane", "position": )" +
                                 vec(start) + R"(, "rotation": )" + vec(p.eulerDeg) + "}]}";
        ASSERT_TRUE(h.loadSceneJson(json)) << h.lastError();
        SceneObject* plane = h.find("Plane");
        ASSERT_NE(plane, nullptr);
        // The level kit holds the clock still until play starts; here time runs at once.
        for (int frame = 0; frame < 300; ++frame) {
            h.clock().setTimeScale(1.0f);
            h.step();
        }
        EXPECT_EQ(h.log().count("not finite"), 0u);
        EXPECT_EQ(h.log().count("not a number"), 0u);
        const Vec3 end = plane->transform().position();
        ASSERT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
        // It fell to the ground: the run really simulated the five seconds.
        EXPECT_LT(end.y, 3.0f);
        EXPECT_GT(end.y, 0.0f);
    }
}
