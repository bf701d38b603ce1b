#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gamestate/LevelTerrain.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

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
        {"narrow shore", R"("seaPoint": [0, -500], "seaDirection": [0.3, -1], "seaDepth": 60, "shoreWidth": 20)"},
        {"shore width given negative", R"("seaPoint": [0, -500], "seaDirection": [0, -1], "seaDepth": 60, "shoreWidth": -20)"},
        {"sharp runway blend", R"("noiseHeight": 30, "noiseScale": 90, "flatBlend": 5, "flatHalfSize": [40, 300])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(std::string(R"({"objects": [{"name": "T", "behaviours": [{"type": "LevelTerrain",
            "size": [2000, 2000], "samples": 41, "textureSize": 16, )") + c.settings + "}]}]}"));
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
