// The window may start on a thread of its own while the first scene loads against the headless
// renderer; once taken over it draws exactly what a window opened first draws.
#include <gtest/gtest.h>

#include "platform/render/Renderer.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

// Lit and unlit surfaces, a screen picture and a text, so that shaders, textures and a font all
// come into the first frames.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -2],
   "behaviours": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 500}]},
  {"name": "Sun", "rotation": [20, -90, 0], "behaviours": [{"type": "Light", "lightType": "Directional", "intensity": 1.1}]},
  {"name": "Ground", "behaviours": [{"type": "MeshFilter", "shape": "Plane", "size": [400, 1, 400], "segments": 1},
                                    {"type": "MeshRenderer", "color": [0.25, 0.45, 0.2, 1]}]},
  {"name": "Crate", "position": [0, 1, 6], "rotation": [0, 45, 0],
   "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [2, 2, 2]},
                  {"type": "MeshRenderer", "color": [0.8, 0.8, 0.8, 1]}]},
  {"name": "Button", "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 10, "y": 10, "width": 40, "height": 30},
                                     "color": [1, 0, 0, 1]}]},
  {"name": "Counter", "position": [0.5, 0.95, 1],
   "behaviours": [{"type": "ScreenText", "text": "3/6 HELLO", "fontSize": 24, "anchor": "UpperCenter",
                   "color": [1, 1, 0, 1]}]}
]})";

HarnessOptions offscreen(bool besideLoad) {
    HarnessOptions o;
    o.offscreen = true;
    o.windowBesideLoad = besideLoad;
    o.width = 200;
    o.height = 120;
    return o;
}

TEST(WindowBesideLoad, LoadsHeadlessAtTheWindowsSizeThenDrawsWhatAWindowOpenedFirstDraws) {
    ScreenPixels first;
    {
        Harness h(offscreen(false));
        Renderer& r = h.engine().renderer();
        KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
        r.setKeepPicture(true);
        ASSERT_TRUE(h.loadSceneJson(kScene)) << h.lastError();
        h.step(2);
        first = r.lastPicture();
    }

    Harness h(offscreen(true));
    HostEngine& engine = h.engine();
    Renderer& r = engine.renderer();
    // Until it is taken over the renderer is the headless one, with the window's size.
    ASSERT_TRUE(r.headless());
    EXPECT_EQ(r.screen().width(), 200);
    EXPECT_EQ(r.screen().height(), 120);
    EXPECT_EQ(r.dataFolder(), h.dataDir());
    r.setKeepPicture(true);
    engine.scenes().loadText(kScene, "Test");
    ASSERT_TRUE(engine.scenes().applyPendingLoad()) << h.lastError();

    ASSERT_TRUE(engine.finishWindow().ok());
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    ASSERT_NE(r.window(), nullptr);
    EXPECT_EQ(r.dataFolder(), h.dataDir());
    EXPECT_TRUE(engine.finishWindow().ok()) << "a second call has nothing to wait for";
    engine.runFrame(0.0f);
    h.step(2);
    const ScreenPixels& beside = r.lastPicture();
    ASSERT_EQ(beside.width, first.width);
    ASSERT_EQ(beside.height, first.height);
    EXPECT_TRUE(beside.rgba == first.rgba) << "the pictures differ";
}

TEST(WindowBesideLoad, AnEngineThatEndsBeforeTakingTheWindowOverClosesIt) {
    for (int i = 0; i < 2; ++i) {
        Harness h(offscreen(true));
        EXPECT_TRUE(h.engine().renderer().headless());
    }
    // The display is free again for a window opened the usual way.
    Harness h(offscreen(false));
    KESTREL_NEEDS_GL(!h.engine().renderer().headless(), "no offscreen GL here");
}

} // namespace
} // namespace kestrel
