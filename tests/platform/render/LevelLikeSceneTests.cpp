// The level-like scene that the drawing benchmark uses: it reads as sky, terrain, runway, water and
// aeroplanes, and its HUD sits on top.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/Renderer.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"
#include "testsupport/LevelLikeScene.h"

namespace kestrel {
namespace {

struct Rgb {
    int r, g, b;
};
Rgb at(const ScreenPixels& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

TEST(LevelLikeScene, HasTheBenchmarksContentAndReadsAsSkyOverLand) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 640;
    o.height = 360;
    Harness h(o);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": []})"));
    const LevelLikeSceneStats stats = buildLevelLikeScene(*h.scene());
    EXPECT_EQ(stats.aeroplanes, 5);
    EXPECT_EQ(stats.rings, 30);
    EXPECT_EQ(stats.pictures, 9);
    EXPECT_EQ(stats.texts, 3);
    EXPECT_GT(stats.triangles, 5u * 2000u + 30u * 300u);

    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    h.step(1);
    const ScreenPixels& p = r.lastPicture();
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(p, std::filesystem::path(dir) / "level-like.png");
    }
    // Sky at the top centre, ground (green or grey, not blue) at the bottom centre, under the HUD.
    const Rgb sky = at(p, 320, 300), ground = at(p, 320, 20);
    EXPECT_GT(sky.b, sky.r + 30);
    EXPECT_LE(ground.b, ground.g + 10);

    // From over the sea, looking back at the coast: water in front, land beyond, then sky.
    SceneObject* cam = h.find("Main Camera");
    cam->transform().setPosition({0, 160, 1500});
    cam->transform().setEulerAngles({10, 180, 0});
    h.step(1);
    const ScreenPixels& aerial = r.lastPicture();
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(aerial, std::filesystem::path(dir) / "level-like-aerial.png");
    }
    const Rgb sea = at(aerial, 320, 30);
    EXPECT_GT(sea.b, sea.r + 20) << "water is blue";
}

} // namespace
} // namespace kestrel
