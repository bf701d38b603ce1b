// What a frame costs, as the development view shows it (draw calls, triangles, frame times), and
// the overlay's quads drawn in few draws without changing what lies over what.
#include <gtest/gtest.h>

#include "platform/render/OverlayRuns.h"
#include "platform/render/Renderer.h"
#include "support/NeedsGl.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

OverlayQuad quad(float x, float y, TexturePtr t, float clipW = 0) {
    OverlayQuad q;
    q.x = x;
    q.y = y;
    q.w = q.h = 10;
    q.texture = std::move(t);
    q.clipW = q.clipH = clipW;
    return q;
}

TEST(OverlayRuns, QuadsJoinAnEarlierDrawOnlyWhereNothingBetweenOverlapsThem) {
    const TexturePtr a = std::make_shared<Texture>(4, 4), b = std::make_shared<Texture>(4, 4);
    const struct {
        const char* what;
        std::vector<OverlayQuad> quads;
        std::vector<std::vector<size_t>> runs;
    } cases[] = {
        {"apart: the third joins the first", {quad(0, 0, a), quad(20, 0, b), quad(40, 0, a)}, {{0, 2}, {1}}},
        {"the third lies over the second", {quad(0, 0, a), quad(20, 0, b), quad(25, 5, a)}, {{0}, {1}, {2}}},
        {"another clip rectangle", {quad(0, 0, a), quad(40, 0, a, 100)}, {{0}, {1}}},
        {"solid quads draw together", {quad(0, 0, nullptr), quad(20, 0, nullptr)}, {{0, 1}}},
        {"a turned quad reaches further",
         {quad(0, 0, a), quad(20, 0, b),
          [&] {
              OverlayQuad q = quad(31, 0, a);
              q.rotation = 45;
              return q;
          }()},
         {{0}, {1}, {2}}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<size_t>> got;
        for (const OverlayRun& r : planOverlayRuns(c.quads))
            got.push_back(r.quads);
        EXPECT_EQ(got, c.runs) << c.what;
    }
}

TEST(FrameFigures, DrawCallsAndTrianglesOfEveryPassAndTheDevelopmentView) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = 320;
    o.height = 180;
    Harness h(o);
    Renderer& r = h.engine().renderer();
    KESTREL_NEEDS_GL(!r.headless(), "no offscreen GL here");
    r.setKeepPicture(true);
    // Two boxes on their own (nothing to merge) and two pictures that share the overlay's draw.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera"}]},
      {"name": "A", "position": [-1, 0, 6], "behaviours": [{"type": "MeshFilter", "shape": "Box"},
                                                          {"type": "MeshRenderer", "color": [1, 0, 0, 1]}]},
      {"name": "B", "position": [1, 0, 6], "behaviours": [{"type": "MeshFilter", "shape": "Box"},
                                                         {"type": "MeshRenderer", "color": [0, 0, 1, 1]}]},
      {"name": "P", "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 4, "y": 4, "width": 20, "height": 20}}]},
      {"name": "Q", "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 40, "y": 4, "width": 20, "height": 20},
                                    "color": [0, 1, 0, 1]}]}]})"))
        << h.lastError();
    h.step(3);
    const DrawStats& s = r.device().lastFrameStats();
    // Two boxes, the sky (the cells in view of a sphere of 48 x 48 cells of two triangles, fewer
    // than half of them through this lens; no sun in this scene), the edge smoothing's two passes
    // and one overlay draw.
    EXPECT_EQ(s.drawCalls, 6u);
    const uint64_t others = 2u * 12u + 2u + 2u * 2u;
    EXPECT_GT(s.triangles, others);
    EXPECT_LT(s.triangles, others + 48u * 48u);
    EXPECT_GE(r.frameMeter().count(), 2u);
    EXPECT_GT(r.frameMeter().meanFrameMs(), 0.0);

    const int topRow = 175;
    const ScreenPixels before = r.lastPicture();
    r.setDebugView(true);
    h.step();
    const ScreenPixels& after = r.lastPicture();
    // The figures on a dark band across the top.
    const size_t i = (static_cast<size_t>(topRow) * 320u + 300u) * 4u;
    EXPECT_LT(after.rgba[i + 2] + 30, before.rgba[i + 2]) << "the band darkens the sky";
    const DrawStats& shown = r.frameMeter().last();
    EXPECT_EQ(shown.drawCalls, r.device().lastFrameStats().drawCalls);
    EXPECT_NE(r.frameMeter().text().find(std::to_string(shown.drawCalls) + " draw calls"), std::string::npos)
        << r.frameMeter().text();
}

TEST(FrameFigures, MeterKeepsTheLastSixtyFrames) {
    FrameMeter m;
    EXPECT_EQ(m.framesPerSecond(), 0.0);
    for (int i = 0; i < 100; ++i)
        m.add(i < 40 ? 100.0 : 20.0, {5, 1234567});
    EXPECT_EQ(m.count(), FrameMeter::kFrames);
    EXPECT_DOUBLE_EQ(m.meanFrameMs(), 20.0) << "the slow early frames have left";
    EXPECT_DOUBLE_EQ(m.framesPerSecond(), 50.0);
    EXPECT_EQ(m.text(), "20.0 ms (slowest 20.0)  50 fps  5 draw calls  1,234,567 triangles");
}

} // namespace
} // namespace kestrel
