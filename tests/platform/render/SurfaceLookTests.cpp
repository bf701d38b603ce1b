// The ground's detail picture, the water's shore map and texture filtering: drawn with real GL into
// SDL's offscreen window and read back, plus the rules that need no GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "gamestate/LevelTerrain.h"
#include "platform/render/GlDevice.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"
#include "platform/ui/ScreenImage.h"
#include "support/NeedsGl.h"

namespace kestrel {
namespace {

TEST(GlDevice, AnisotropyStaysWithinTheGlAndIsOffWithoutIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool supported, software;
        float gpuMax, wanted, expected;
        const char* label;
    };
    for (const Case& c : {Case{true, false, 16, 4, 4, "GL allows more than wanted"},
                          Case{true, false, 2, 4, 2, "GL allows less than wanted"},
                          Case{false, false, 16, 4, 1, "no extension: off, whatever the query said"},
                          Case{true, true, 16, 4, 1, "software rasteriser"},
                          Case{true, false, 0, 4, 1, "GL reports nothing"},
                          Case{true, false, nan, 4, 1, "GL reports nonsense"},
                          Case{true, false, 16, 0.5f, 1, "nothing wanted"}})
        EXPECT_EQ(GlDevice::anisotropyFor(c.supported, c.software, c.gpuMax, c.wanted), c.expected) << c.label;
    for (auto [name, software] : {std::pair{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                                  {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                                  {"Google SwiftShader", true}})
        EXPECT_EQ(GlDevice::softwareRenderer(name), software) << name;
}

TEST(Material, DetailAndShoreSettingsKeepMaterialsApart) {
    // Surfaces whose materials draw alike are merged and instanced: every setting of the detail
    // picture and the shore map has to tell two materials apart.
    auto picture = std::make_shared<Texture>(4, 4);
    Material base(Color{0.2f, 0.4f, 0.5f, 1});
    base.shader = ShaderKind::Water;
    struct Case {
        void (*change)(Material&, const TexturePtr&);
        const char* label;
    };
    for (const Case& c :
         {Case{[](Material& m, const TexturePtr& t) { m.setTexture(Material::kShoreTex, t); }, "shore map"},
          Case{[](Material& m, const TexturePtr&) { m.setFloat("_ShoreMinX", -4500); }, "shore map placement"},
          Case{[](Material& m, const TexturePtr& t) { m.setTexture(Material::kDetailTex, t); }, "detail picture"},
          Case{[](Material& m, const TexturePtr&) { m.setFloat("_DetailScale", 7); }, "detail repeat"}}) {
        Material other = base;
        c.change(other, picture);
        EXPECT_FALSE(other.drawsSameAs(base)) << c.label;
        EXPECT_TRUE(Material(other).drawsSameAs(other)) << c.label;
    }
}

struct Px {
    int r, g, b;
    int sum() const { return r + g + b; }
};

Px at(const ScreenPixels& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

// Camera 3 m over flat ground, looking down at it at 50 degrees; the lower rows are a few metres away.
constexpr const char* kGround = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, 0], "rotation": [50, 0, 0],
   "behaviours": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 500}]},
  {"name": "Sun", "rotation": [60, 0, 0], "behaviours": [{"type": "Light", "lightType": "Directional", "intensity": 1.0}]},
  {"name": "Ground", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [400, 1, 400], "segments": 1},
                                    {"type": "MeshRenderer", "color": [0.5, 0.5, 0.5, 1]}]}
]})";

TEST(SurfaceLook, DetailPictureShowsNearTheCameraAndFadesOut) {
    // A detail checker of black and white squares 1 m apart, 0.5 on average: drawn near, it makes the
    // ground darker and lighter square by square; faded out (or missing), the ground is even.
    auto checker = std::make_shared<Texture>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker->setPixel(x, y, ((x / 4 + y / 4) & 1) ? Color::white() : Color{0, 0, 0, 1});
    checker->filter = TextureFilter::Nearest;
    struct Case {
        bool detail;
        float fade;
        bool uneven;
        const char* label;
    };
    for (const Case& c : {Case{true, 1000, true, "detail within its distance"},
                          Case{true, 0.5f, false, "detail faded out before the ground"},
                          Case{false, 1000, false, "no detail picture"}}) {
        HarnessOptions o;
        o.offscreen = true;
        o.width = 160;
        o.height = 120;
        Harness h(o);
        Renderer& r = h.engine().renderer();
        KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
        r.setKeepPicture(true);
        ASSERT_TRUE(h.loadSceneJson(kGround)) << h.lastError();
        Material& m = h.find("Ground")->getBehaviour<MeshRenderer>()->material();
        if (c.detail) m.setTexture(Material::kDetailTex, checker);
        m.setFloat("_DetailScale", 2);
        m.setFloat("_DetailFade", c.fade);
        h.step(2);
        const ScreenPixels& p = r.lastPicture();
        int lo = 1000, hi = 0;
        for (int y = 5; y < 40; y += 2)
            for (int x = 20; x < 140; x += 3) {
                lo = std::min(lo, at(p, x, y).sum());
                hi = std::max(hi, at(p, x, y).sum());
            }
        EXPECT_EQ(hi - lo > 120, c.uneven) << c.label << ": darkest " << lo << ", lightest " << hi;
    }
}

// An island in deep water: a square 600 m terrain at 0, a hill in the middle up to 20 m, the open
// ground 20 m under the water's surface (at 0). Camera high above, looking straight down; the sun low
// enough to put no glint in the view.
constexpr const char* kIsland = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 900, 0], "rotation": [90, 0, 0],
   "behaviours": [{"type": "Camera", "fieldOfView": 40, "farClipPlane": 3000}]},
  {"name": "Sun", "rotation": [25, 30, 0], "behaviours": [{"type": "Light", "lightType": "Directional", "intensity": 1.0}]},
  {"name": "Terrain", "behaviours": [{"type": "LevelTerrain", "water": "Water", "size": [600, 600], "samples": 61,
     "baseHeight": -20, "noiseHeight": 0, "flatHalfSize": [0, 0], "flatBlend": 1,
     "hills": [{"centre": [0, 0], "radius": 200, "height": 40}], "shoreDepth": 8, "shoreMapSize": 128}]},
  {"name": "Water", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [2000, 1, 2000]},
                                   {"type": "MeshRenderer", "color": [0.1, 0.25, 0.4, 1]}]}
]})";

TEST(SurfaceLook, WaterIsLighterOverTheShallowsThanOverDeepWater) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 200;
    o.height = 200;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(kIsland)) << h.lastError();
    MeshRenderer* water = h.find("Water")->getBehaviour<MeshRenderer>();
    // The terrain handed its shore map to the water it was given.
    Material& m = water->material();
    ASSERT_TRUE(m.texture(Material::kShoreTex));
    EXPECT_EQ(m.getFloat("_ShoreMinX"), -300.0f);
    EXPECT_EQ(m.getFloat("_ShoreSizeZ"), 600.0f);
    m.shader = ShaderKind::Water;
    h.step(2);
    const ScreenPixels& p = r.lastPicture();
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        std::string error;
        writeImageFile(p, std::filesystem::path(dir) / "water-shore.png", error);
    }

    // The ground meets the surface where 40 e^-d^2/r^2 = 20, d = 166 m, and lies 8 m deep at 219 m.
    // The view is 2 * 900 * tan(20 degrees) = 655 m across 200 pixels: the shore is 51 pixels from
    // the centre, the water shallow to 67 and deep beyond.
    const int cx = 100, cy = 100;
    int shallow = 0, deep = 0;
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785398f;
        const auto ring = [&](float d) {
            return at(p, cx + static_cast<int>(std::lround(std::cos(a) * d)), cy + static_cast<int>(std::lround(std::sin(a) * d))).sum();
        };
        shallow = std::max(shallow, ring(55.0f));
        deep = std::max(deep, ring(88.0f));
    }
    EXPECT_GT(shallow, deep + 40) << "near the shore " << shallow << ", open water " << deep;
}

} // namespace
} // namespace kestrel
