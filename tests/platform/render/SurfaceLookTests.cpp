// The ground's detail picture, the water's shore map and texture filtering: drawn with real GL into
// SDL's offscreen window and read back, plus the rules that need no GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/render/GlDevice.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenImage.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

TEST(GlDevice, AnisotropyStaysWithinTheGlAndIsOffWithoutIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool supported, software;
        float gpuMax, wanted, expected;
        const char* label;
    };
    for (const Case& c :
         {Case{true, false, 16, 4, 4, "GL allows more than wanted"},
          Case{true, false, 2, 4, 2, "GL allows less than wanted"},
          Case{false, false, 16, 4, 1, "no extension: off, whatever the query said"},
          Case{true, true, 16, 4, 1, "software rasteriser"}, Case{true, false, 0, 4, 1, "GL reports nothing"},
          Case{true, false, nan, 4, 1, "GL reports nonsense"},
          Case{true, false, 16, 0.5f, 1, "nothing wanted"}})
        EXPECT_EQ(GlDevice::anisotropyFor(c.supported, c.software, c.gpuMax, c.wanted), c.expected)
            << c.label;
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
         {Case{[](Material&m, const TexturePtr&t) { m.setTexture(Material::kShoreTex, t); }, "shore map"},
          Case{[](Material&m, const TexturePtr&) { m.setFloat("_ShoreMinX", -4500); }, "shore map placement"},
          Case{[](Material&m, const TexturePtr&t) { m.setTexture(Material::kDetailTex, t); },
               "detail picture"},
          Case{[](Material&m, const TexturePtr&) { m.setFloat("_DetailScale", 7); }, "detail repeat"}}) {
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
        for (int x = 0; x < 8; ++x)
            checker->setPixel(x, y, ((x / 4 + y / 4) & 1) ? Color::white() : Color{0, 0, 0, 1});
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

// Water seen from high above, looking straight down, with a shore map that makes the ground rise
// to the surface towards the middle: depth falls from 1 at the edges to 0 at 120 m from the centre
// (the shore), inside which lies dry ground. The sun is low enough to put no glint in the view.
constexpr const char* kWater = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 900, 0], "rotation": [90, 0, 0],
   "behaviours": [{"type": "Camera", "fieldOfView": 40, "farClipPlane": 3000}]},
  {"name": "Sun", "rotation": [25, 30, 0], "behaviours": [{"type": "Light", "lightType": "Directional", "intensity": 1.0}]},
  {"name": "Water", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [2000, 1, 2000]},
                                   {"type": "MeshRenderer", "color": [0.1, 0.25, 0.4, 1]}]}
]})";

TEST(SurfaceLook, WaterIsLighterOverTheShallowsAndFoamsAtTheShore) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 200;
    o.height = 200;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(kWater)) << h.lastError();
    // 64 texels over 600 m; depth grows 1/100 per metre beyond 120 m from the centre.
    auto shore = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot((static_cast<float>(x) + 0.5f) / 64 * 600 - 300,
                                       (static_cast<float>(y) + 0.5f) / 64 * 600 - 300);
            const float depth = std::clamp((d - 120.0f) / 100.0f, 0.0f, 1.0f);
            shore->setPixel(x, y, Color{depth, depth, depth, 1});
        }
    Material& m = h.find("Water")->getBehaviour<MeshRenderer>()->material();
    m.shader = ShaderKind::Water;
    m.setTexture(Material::kShoreTex, shore);
    for (auto [name, value] : {std::pair{"_ShoreMinX", -300.0f},
                               {"_ShoreMinZ", -300.0f},
                               {"_ShoreSizeX", 600.0f},
                               {"_ShoreSizeZ", 600.0f}})
        m.setFloat(name, value);
    h.step(2);
    const ScreenPixels& p = r.lastPicture();
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(p, std::filesystem::path(dir) / "water-shore.png");
    }

    // The view is 2 * 900 * tan(20 degrees) = 655 m across 200 pixels: the shore (120 m) lies 37
    // pixels from the centre, shallow water (depth under 0.3) to 46, deep water (1) from 67. Each
    // is looked at in eight directions, its brightest pixel kept.
    const auto brightest = [&](float d) {
        int best = 0;
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 0.785398f;
            best = std::max(best, at(p, 100 + static_cast<int>(std::lround(std::cos(a) * d)),
                                     100 + static_cast<int>(std::lround(std::sin(a) * d)))
                                      .sum());
        }
        return best;
    };
    const int foam = brightest(20.0f), shallow = brightest(43.0f), deep = brightest(85.0f);
    EXPECT_GT(shallow, deep + 40) << "shallow " << shallow << ", deep " << deep;
    EXPECT_GT(foam, shallow + 100) << "foam " << foam << ", shallow " << shallow;
}

} // namespace
} // namespace kestrel
