// Drawing a small scene with real GL into SDL's offscreen window, then reading pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenImage.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

struct Px {
    int r, g, b;
    int sum() const { return r + g + b; }
};

Px at(const ScreenPixels& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

// Camera at the origin looking along +z; a box ahead turned 45 degrees so its -x and +x sides both
// face the camera; the sun shines from +x (and a little from above), so the right-hand side is lit.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -2],
   "behaviours": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 500}]},
  {"name": "Sun", "rotation": [20, -90, 0], "behaviours": [{"type": "Light", "lightType": "Directional", "intensity": 1.1}]},
  {"name": "Ground", "position": [0, 0, 0],
   "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [400, 1, 400], "segments": 1},
                  {"type": "MeshRenderer", "color": [0.25, 0.45, 0.2, 1]}]},
  {"name": "Crate", "position": [0, 1, 6], "rotation": [0, 45, 0],
   "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [2, 2, 2]},
                  {"type": "MeshRenderer", "color": [0.8, 0.8, 0.8, 1]}]},
  {"name": "Button", "position": [0, 0, 0],
   "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 10, "y": 10, "width": 40, "height": 30},
                   "color": [1, 0, 0, 1]}]},
  {"name": "Counter", "position": [0.5, 0.95, 1],
   "behaviours": [{"type": "ScreenText", "text": "3/6 HELLO", "fontSize": 24, "anchor": "UpperCenter",
                   "color": [1, 1, 0, 1]}]}
]})";

TEST(RenderScene, SkyLitBoxPictureAndTextLandWhereExpected) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 320;
    o.height = 180;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(kScene)) << h.lastError();
    h.step(2);
    const ScreenPixels& p = r.lastPicture();
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 180);
    if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
        writeImageFile(p, std::filesystem::path(dir) / "render-scene.png");
    }

    // Sky above the horizon: blue over red, at the top corners.
    for (int x : {5, 314}) {
        const Px sky = at(p, x, 170);
        EXPECT_GT(sky.b, sky.r + 40) << "x " << x;
    }
    // The ground below the box is green.
    const Px ground = at(p, 250, 20);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);

    // The box's two visible sides, either side of its near edge at the screen's centre line.
    const Px shaded = at(p, 150, 80), lit = at(p, 170, 80);
    EXPECT_GT(lit.sum(), shaded.sum() + 60) << "lit " << lit.sum() << " shaded " << shaded.sum();

    // The red picture fills its inset rectangle: left and bottom edges inclusive, right and top not.
    for (auto [x, y, inside] : {std::tuple{10, 10, true},
                                {49, 39, true},
                                {30, 25, true},
                                {50, 25, false},
                                {30, 40, false},
                                {9, 25, false}}) {
        const Px c = at(p, x, y);
        const bool red = c.r > 200 && c.g < 40 && c.b < 40;
        EXPECT_EQ(red, inside) << "pixel " << x << "," << y;
    }

    // The yellow text is drawn near the top centre.
    int yellow = 0;
    for (int y = 140; y < 180; ++y)
        for (int x = 100; x < 220; ++x) {
            const Px c = at(p, x, y);
            if (c.r > 180 && c.g > 180 && c.b < 100) ++yellow;
        }
    EXPECT_GT(yellow, 40);
}

TEST(RenderScene, DisabledPictureAndRendererDrawNothing) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 160;
    o.height = 90;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera", "clearToColor": true,
                                                            "backgroundColor": [0, 0, 0, 1]}]},
      {"name": "Wall", "position": [0, 0, 5],
       "behaviours": [{"type": "MeshFilter", "shape": "Quad", "size": [20, 20, 1]},
                      {"type": "MeshRenderer", "material": null, "color": [1, 1, 1, 1]}]},
      {"name": "Pic", "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 20, "height": 20},
                                      "color": [0, 0, 1, 1]}]}]})"))
        << h.lastError();
    h.step();
    // Lit white wall fills the view; the blue picture sits at the bottom-left.
    EXPECT_GT(at(r.lastPicture(), 80, 60).sum(), 200);
    EXPECT_GT(at(r.lastPicture(), 5, 5).b, 200);

    h.find("Wall")->behaviours()[1]->setEnabled(false);
    h.find("Pic")->behaviours()[0]->setEnabled(false);
    h.step();
    EXPECT_LT(at(r.lastPicture(), 80, 60).sum(), 10);
    EXPECT_LT(at(r.lastPicture(), 5, 5).b, 10);
}

TEST(RenderScene, TurnedPictureDrawsTurnedAboutItsCentre) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 160;
    o.height = 90;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    // A flat 60 x 10 bar centred at (80, 45), turned a quarter counter-clockwise: it stands upright.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera", "clearToColor": true,
                                                            "backgroundColor": [0, 0, 0, 1]}]},
      {"name": "Bar", "position": [0.5, 0.5, 0], "behaviours": [{"type": "ScreenImage", "rotation": 90,
        "pixelInset": {"x": -30, "y": -5, "width": 60, "height": 10}, "color": [1, 1, 1, 1]}]}]})"))
        << h.lastError();
    h.step();
    struct Case {
        int x, y;
        bool lit;
    };
    for (const Case& c : {Case{80, 45, true}, Case{80, 70, true}, Case{80, 20, true}, Case{105, 45, false},
                          Case{55, 45, false}})
        EXPECT_EQ(at(r.lastPicture(), c.x, c.y).sum() > 600, c.lit) << c.x << "," << c.y;
    // The hit test keeps the unturned rectangle.
    auto* bar = h.find("Bar")->getBehaviour<ScreenImage>();
    EXPECT_TRUE(bar->hitTest({105, 45}));
}

} // namespace
// The sky round the eye: looking straight at the sun shows its bright disc in the middle of the view
// and plain sky a little way off it; an orthographic lens still sees sky.
TEST(RenderScene, SkyShowsTheSunDiscAheadAndAnOrthographicLensSeesSky) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 200;
    o.height = 120;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    // The light travels along its forward axis; the camera looks back along it, 25 degrees up.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "rotation": [-25, 180, 0],
       "behaviours": [{"type": "Camera", "fieldOfView": 40, "farClipPlane": 800}]},
      {"name": "Sun", "rotation": [25, 0, 0], "behaviours": [{"type": "Light", "lightType": "Directional"}]}]})"))
        << h.lastError();
    h.step(2);
    const ScreenPixels& p = r.lastPicture();
    const Px disc = at(p, 100, 60), off = at(p, 140, 60), far = at(p, 100, 110);
    EXPECT_GT(disc.sum(), 3 * 245) << "the disc is white";
    EXPECT_LT(off.sum(), disc.sum() - 60) << "8 degrees off the sun";
    EXPECT_GT(off.b, off.r) << "sky blue off the disc";
    EXPECT_GT(far.b, far.r);

    // An orthographic lens has no sphere round the eye to look at: its sky is the full-screen one
    // (here turned away from the sun).
    SceneObject* cam = h.find("Main Camera");
    cam->getBehaviour<Camera>()->orthographic = true;
    cam->transform().setEulerAngles({-25, 0, 0});
    h.step(1);
    for (auto [x, y] : {std::pair{5, 5}, {100, 60}, {194, 114}}) {
        const Px sky = at(r.lastPicture(), x, y);
        EXPECT_GT(sky.b, sky.r + 20) << "pixel " << x << "," << y;
    }
}

// The sky sphere is drawn only in the parts in view: whichever way a wide or a narrow lens looks,
// rolled or not, no pixel keeps the clear colour.
TEST(RenderScene, SkyCoversTheWholeViewWhereverTheCameraLooks) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 160;
    o.height = 90;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "behaviours": [{"type": "Camera", "farClipPlane": 3000}]},
      {"name": "Sun", "rotation": [30, 20, 0], "behaviours": [{"type": "Light", "lightType": "Directional"}]}]})"))
        << h.lastError();
    SceneObject* cam = h.find("Main Camera");
    Camera* lens = cam->getBehaviour<Camera>();
    lens->backgroundColor = Color{1, 0, 1, 1};
    const struct {
        Vec3 euler;
        float fov;
    } views[] = {{{0, 0, 0}, 60},      {{-89, 0, 0}, 60},    {{89, 40, 0}, 60},  {{-30, 123, 40}, 100},
                 {{10, 250, -70}, 25}, {{-20, 200, 0}, 150}, {{30, 200, 0}, 10}, {{5, 317, 180}, 90}};
    for (const auto& v : views) {
        cam->transform().setEulerAngles(v.euler);
        lens->fieldOfView = v.fov;
        h.step(1);
        const ScreenPixels& p = r.lastPicture();
        int bare = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const Px c = at(p, x, y);
                if (c.r > 200 && c.b > 200 && c.g < 60) ++bare;
            }
        EXPECT_EQ(bare, 0) << "looking " << v.euler.x << "," << v.euler.y << "," << v.euler.z << " through "
                           << v.fov << " degrees";
    }
}

// An opaque surface that a projector reaches in part is drawn in parts: a big mesh patch by patch,
// the patches in view that the projector reaches with it and the rest without (and the detail
// picture only on the patches near enough for it); one of a few big triangles whole without it,
// then again with it inside the screen rectangle it reaches. A see-through one (here in name only,
// opacity 1) is drawn whole. Both must look the same, fog included.
TEST(RenderScene, ProjectorOverOpaqueGroundLooksAsOverSeeThroughGround) {
    struct Case {
        const char* label;
        const char* projector; // the Projector behaviour's fields
        bool fog;
        int segments = 24;    // of the ground's sides
        float detailFade = 0; // metres; a detail picture on the ground when above 0
    };
    const Case cases[] = {
        {"orthographic blob", R"("orthographic": true, "orthographicSize": 3, "farClipPlane": 20,
                                 "material": "materials/effects/blob0.json")",
         false},
        {"perspective blob in fog", R"("fieldOfView": 30, "farClipPlane": 40,
                                        "material": "materials/effects/blob0.json")",
         true},
        {"adding light",
         R"("fieldOfView": 40, "farClipPlane": 40, "material": "materials/effects/frame-wall.json")", false},
        {"blob on two triangles", R"("orthographic": true, "orthographicSize": 3, "farClipPlane": 20,
                                     "material": "materials/effects/blob0.json")",
         true, 1},
        {"adding light on two triangles", R"("fieldOfView": 40, "farClipPlane": 40,
                                             "material": "materials/effects/frame-wall.json")",
         false, 1},
        // Patches near the camera with the detail picture, farther ones without, some out of view.
        {"blob on a big ground with a detail picture", R"("orthographic": true, "orthographicSize": 3,
                                                         "farClipPlane": 20,
                                                         "material": "materials/effects/blob0.json")",
         true, 64, 14},
    };
    auto render = [](const Case& c, bool withProjector, bool seeThrough) {
        HarnessOptions o;
        o.offscreen = true;
        o.width = 240;
        o.height = 160;
        Harness h(o);
        Renderer& r = h.engine().renderer();
        if (r.headless()) return ScreenPixels{};
        r.setKeepPicture(true);
        const std::string fog = c.fog ? R"(, "fog": true, "fogColor": [0.7, 0.75, 0.8, 1], "fogStart": 2,
                                           "fogEnd": 30)"
                                      : "";
        const std::string projector =
            withProjector ? std::string(R"(, {"name": "Blob", "position": [1, 8, 9], "rotation": [90, 0, 0],
                                              "behaviours": [{"type": "Projector", )") +
                                c.projector + "}]}"
                          : "";
        const std::string scene = std::string(R"({"objects": [
          {"name": "Env", "behaviours": [{"type": "SceneEnvironment")") +
                                  fog + R"(}]},
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, 0], "rotation": [35, 0, 0],
           "behaviours": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 200}]},
          {"name": "Sun", "rotation": [50, -30, 0], "behaviours": [{"type": "Light", "lightType": "Directional"}]},
          {"name": "Ground", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [60, 1, 60],
                                             "segments": )" +
                                  std::to_string(c.segments) + R"(},
                                            {"type": "MeshRenderer", "color": [0.6, 0.55, 0.4, 1]}]})" +
                                  projector + "]}";
        if (!h.loadSceneJson(scene)) {
            ADD_FAILURE() << h.lastError();
            return ScreenPixels{};
        }
        Material& ground = h.find("Ground")->getBehaviour<MeshRenderer>()->material();
        if (c.detailFade > 0) {
            auto detail = std::make_shared<Texture>(8, 8);
            auto& px = detail->editPixels();
            for (size_t i = 0; i < px.size(); i += 4) {
                // Four squares, dark and light, 3 m a side on the ground.
                const uint8_t k = ((i / 4) % 8 < 4) != ((i / 4) / 8 < 4) ? 40 : 220;
                px[i] = px[i + 1] = px[i + 2] = k;
                px[i + 3] = 255;
            }
            ground.setTexture(Material::kDetailTex, detail);
            ground.setFloat("_DetailScale", 6.0f);
            ground.setFloat("_DetailFade", c.detailFade);
        }
        if (seeThrough) ground.blend = BlendMode::Transparent;
        h.step(2);
        return r.lastPicture();
    };
    for (const Case& c : cases) {
        const ScreenPixels over = render(c, true, false);
        KESTREL_NEEDS_GL(over.width > 0, "no offscreen GL here");
        const ScreenPixels inShader = render(c, true, true), bare = render(c, false, false);
        ASSERT_EQ(over.rgba.size(), inShader.rgba.size()) << c.label;
        ASSERT_EQ(over.rgba.size(), bare.rgba.size()) << c.label;
        int worst = 0, changed = 0;
        for (size_t i = 0; i < over.rgba.size(); i += 4) {
            int moved = 0;
            for (size_t k = 0; k < 3; ++k) {
                worst = std::max(worst, std::abs(over.rgba[i + k] - inShader.rgba[i + k]));
                moved = std::max(moved, std::abs(over.rgba[i + k] - bare.rgba[i + k]));
            }
            if (moved > 12) ++changed;
        }
        EXPECT_LE(worst, 2) << c.label;
        // The projector does show, on a patch of the ground and not all over it.
        EXPECT_GT(changed, 200) << c.label;
        EXPECT_LT(changed, 240 * 160 / 2) << c.label;
    }
}

} // namespace kestrel
