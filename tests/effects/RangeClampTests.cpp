/*
 * Places a light or projector in front of a wall and checks the range that its clamp behaviour
 * sets. The scene builder takes the caster's behaviours as JSON, so one layout serves both kinds.
 * In each test the clamp runs during the harness steps and the result is read from the light or
 * projector itself. The cases cover a hit, a miss, a surface that disappears and settings that are
 * reported in the log.
 */
#include <gtest/gtest.h>

#include "effects/RangeClamps.h"
#include "platform/render/Light.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// A light or projector at the origin facing +z, and a wall whose near face is `wallAt` metres ahead.
std::string scene(const std::string& caster, float wallAt, int wallLayer = 0) {
    // The collider is 1 m thick and placed by its centre, so half a metre is added to put the near
    // face at wallAt.
    return R"({"objects": [
        {"name": "Caster", "behaviours": [)" +
           caster + R"(]},
        {"name": "Wall", "layer": )" +
           std::to_string(wallLayer) + R"(, "position": [0, 0, )" + std::to_string(wallAt + 0.5f) +
           R"(], "behaviours": [{"type": "BoxCollider", "size": [10, 10, 1]}]}]})";
}

} // namespace

TEST(ClampLightRange, CutsTheRangeJustBeyondTheFirstSurfaceWithinItsLimits) {
    struct Case {
        const char* label;
        float wallAt;
        int layer;
        float expected;
    };
    // A hit gives its distance plus 0.5, held between 4 and 100. A wall at 2 gives 2.5, which is
    // raised to 4, and a wall at 50 gives 50.5. The starting range of 7 matches no expected value,
    // so a clamp that did nothing would fail every case.
    const Case cases[] = {
        {"wall at 2: clamped up to the minimum", 2, 0, 4},
        {"wall at 50", 50, 0, 50.5f},
        {"wall beyond the maximum: no hit, range stays at the maximum", 150, 0, 100},
        {"wall on the ignore-ray layer", 10, 2, 100},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(
            scene(R"({"type": "Light", "range": 7}, {"type": "ClampLightRange"})", c.wallAt, c.layer)))
            << h.lastError();
        h.step(2);
        EXPECT_NEAR(h.find("Caster")->getBehaviour<Light>()->range, c.expected, 1e-3f) << c.label;
    }
}

// Losing a surface differs from never having hit one: the table above gives the maximum when no
// hit was ever made, while here the 20.5 from the last hit stays.
TEST(ClampLightRange, KeepsTheLastValueWhenTheSurfaceGoesAway) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(scene(R"({"type": "Light"}, {"type": "ClampLightRange"})", 20)))
        << h.lastError();
    h.step(2);
    ASSERT_NEAR(h.find("Caster")->getBehaviour<Light>()->range, 20.5f, 1e-3f);
    h.find("Wall")->setActive(false);
    h.step(2);
    EXPECT_NEAR(h.find("Caster")->getBehaviour<Light>()->range, 20.5f, 1e-3f);
}

TEST(ClampProjectorRange, SetsTheClipPlanesAndFollowsTheSurface) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        scene(R"({"type": "Projector"}, {"type": "ClampProjectorRange", "_minRange": 0.25})", 3)))
        << h.lastError();
    h.step(2);
    const Projector* p = h.find("Caster")->getBehaviour<Projector>();
    // The near plane takes the configured minimum as it is, and the far plane is the wall's 3 m
    // plus 0.5.
    EXPECT_EQ(p->nearClipPlane, 0.25f);
    EXPECT_NEAR(p->farClipPlane, 3.5f, 1e-3f);
}

TEST(RangeClamps, ReportMissingComponentsAndInvertedLimits) {
    Harness h;
    // No object here has a collider, so no ray can hit and the ranges on Odd settle at the maximum
    // of 10, although the minimum is 50.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Bare", "behaviours": [{"type": "ClampLightRange"}, {"type": "ClampProjectorRange"}]},
        {"name": "Odd", "behaviours": [{"type": "Light"}, {"type": "ClampLightRange", "_minRange": 50, "_maxRange": 10},
                                        {"type": "Projector"}, {"type": "ClampProjectorRange", "_minRange": 50, "_maxRange": 10}]}]})"))
        << h.lastError();
    h.step(2);
    // Two steps have run, so a count of one shows that the report isn't repeated per frame.
    EXPECT_EQ(h.log().count("ClampLightRange::Start(): Script must be attached to a Light"), 1u);
    EXPECT_EQ(h.log().count("ClampProjectorRange::Start(): Script must be attached to a Projector"), 1u);
    EXPECT_EQ(h.log().count("ClampLightRange::Start(): minRange needs to be less than or equal to max range"),
              1u);
    EXPECT_EQ(
        h.log().count("ClampProjectorRange::Start(): minRange needs to be less than or equal to max range"),
        1u);
    // The inverted limits are used as they are.
    EXPECT_EQ(h.find("Odd")->getBehaviour<Light>()->range, 10.0f);
    EXPECT_EQ(h.find("Odd")->getBehaviour<Projector>()->farClipPlane, 10.0f);
}
