#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "gamestate/LevelTerrain.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

// The terrain hands the level's water a map of how deep the ground lies under its surface, placed
// over the terrain's extent in world x and z: 0 on dry ground, 1 from shoreDepth down.
TEST(LevelTerrain, GivesItsWaterAShoreMapOfTheDepthUnderTheSurface) {
    Harness h;
    // Ground at -20 m around a hill whose top rises 20 m above the water at -10 m, terrain placed at
    // x 1000, z 2000.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Terrain", "position": [1000, 0, 2000], "behaviours": [{"type": "LevelTerrain", "water": "Water",
         "size": [600, 600], "samples": 61, "baseHeight": -20, "noiseHeight": 0, "flatHalfSize": [0, 0],
         "flatBlend": 1, "hills": [{"centre": [0, 0], "radius": 150, "height": 30}], "shoreDepth": 8,
         "shoreMapSize": 60, "textureSize": 16}]},
      {"name": "Water", "position": [1000, -10, 2000], "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [2000, 1, 2000]},
         {"type": "MeshRenderer", "color": [0.1, 0.25, 0.4, 1]}]}]})"))
        << h.lastError();
    const auto water = h.find("Water")->getBehaviour<MeshRenderer>()->drawnMaterial();
    const TexturePtr map = water->texture(Material::kShoreTex);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->width(), 60);
    EXPECT_EQ(map->wrap, TextureWrap::Clamp);
    EXPECT_EQ(water->getFloat("_ShoreMinX"), 700.0f);
    EXPECT_EQ(water->getFloat("_ShoreMinZ"), 1700.0f);
    EXPECT_EQ(water->getFloat("_ShoreSizeX"), 600.0f);
    EXPECT_EQ(water->getFloat("_ShoreSizeZ"), 600.0f);
    const LevelTerrain* t = h.find("Terrain")->getBehaviour<LevelTerrain>();
    // Texel (i, j) centres at terrain x, z = ((i + 0.5) / 60 - 0.5) * 600: 5 m off the grid's samples.
    for (auto [i, j] : {std::pair{30, 30}, {30, 42}, {44, 30}, {36, 36}, {2, 50}, {59, 0}}) {
        const float x = (static_cast<float>(i) + 0.5f) * 10 - 300,
                    z = (static_cast<float>(j) + 0.5f) * 10 - 300;
        const float expected = std::clamp((-10.0f - t->heightAt(x, z)) / 8.0f, 0.0f, 1.0f);
        EXPECT_NEAR(map->pixel(i, j).r, expected, 0.05f)
            << "texel " << i << ", " << j << " over ground at " << t->heightAt(x, z);
    }
}

// The bound the autopilot's path checks look at first: it must never fall below the ground,
// between the stored samples too, whatever makes the ground steep; and it must know nothing
// off the grid.
TEST(LevelTerrain, HeightBoundNeverFallsBelowTheGround) {
    struct Case {
        const char* label;
        const char* settings;
    };
    const Case cases[] = {
        {"gentle noise", R"("noiseHeight": 12, "noiseScale": 500)"},
        {"rough noise", R"("noiseHeight": 40, "noiseScale": 60, "seed": 7)"},
        {"steep hill and basin", R"("hills": [{"centre": [300, 200], "radius": 60, "height": 250},
                                             {"centre": [-400, -300], "radius": 40, "height": -80}])"},
        {"narrow shore",
         R"("seaPoint": [0, -500], "seaDirection": [0.3, -1], "seaDepth": 60, "shoreWidth": 20)"},
        {"shore width given negative",
         R"("seaPoint": [0, -500], "seaDirection": [0, -1], "seaDepth": 60, "shoreWidth": -20)"},
        {"sharp runway blend",
         R"("noiseHeight": 30, "noiseScale": 90, "flatBlend": 5, "flatHalfSize": [40, 300])"},
        // Each cell's slope counts only the parts that bend the ground there: a hill straddling
        // the runway's blend and the shore, a hill given a radius under 1 m, and a tall narrow one.
        {"everything at once",
         R"("noiseHeight": 20, "noiseScale": 150, "flatCentre": [0, -300], "flatHalfSize": [60, 300],
            "flatBlend": 120, "seaPoint": [0, 100], "seaDirection": [0, 1], "seaDepth": 45, "shoreWidth": 80,
            "hills": [{"centre": [150, 60], "radius": 90, "height": 220}, {"centre": [-500, 500], "radius": 0.2, "height": 30},
                      {"centre": [520, -610], "radius": 25, "height": 300}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(
            h.loadSceneJson(std::string(R"({"objects": [{"name": "T", "behaviours": [{"type": "LevelTerrain",
            "size": [2000, 2000], "samples": 41, "textureSize": 16, )") +
                            c.settings + "}]}]}"));
        const LevelTerrain* t = h.find("T")->getBehaviour<LevelTerrain>();
        ASSERT_NE(t, nullptr);
        float worst = std::numeric_limits<float>::infinity(), slack = 0.0f;
        int n = 0;
        for (float x = -999.0f; x <= 999.0f; x += 7.3f)
            for (float z = -999.0f; z <= 999.0f; z += 7.9f) {
                const float gap = t->heightBound(x, z) - t->heightAt(x, z);
                worst = std::min(worst, gap);
                slack += gap;
                ++n;
            }
        EXPECT_GE(worst, 0.0f);
        EXPECT_TRUE(std::isfinite(slack)) << "on the grid the bound is a number";
        for (auto [x, z] : {std::pair{1001.0f, 0.0f}, {0.0f, -1001.0f}, {NAN, 0.0f}})
            EXPECT_EQ(t->heightBound(x, z), std::numeric_limits<float>::infinity()) << x << ", " << z;
    }
}

} // namespace
} // namespace kestrel
