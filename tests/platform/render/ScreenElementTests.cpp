// Screen pictures, cameras and captures, headless: the arithmetic callers rely on for layout and
// hit tests, and the capture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/UiSlider.h"
#include "support/Probe.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

TEST(ScreenImage, RectangleFollowsAnchorAndInsetWithLeftBottomInclusiveEdges) {
    Harness h; // headless screen 1280 x 720
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "UpKey", "position": [0.25, 0.5, 0],
      "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": -10, "y": 20, "width": 85, "height": 85}}]}]})"))
        << h.lastError();
    auto* img = h.find("UpKey")->getBehaviour<ScreenImage>();
    const PixelRect r = img->screenRect();
    EXPECT_FLOAT_EQ(r.x, 310.0f);
    EXPECT_FLOAT_EQ(r.y, 380.0f);
    struct Case {
        Vec2 p;
        bool inside;
    };
    for (const Case& c : {Case{{310, 380}, true}, Case{{394.9f, 464.9f}, true}, Case{{395, 400}, false},
                          Case{{350, 465}, false}, Case{{309.99f, 400}, false}, Case{{350, 379.99f}, false}})
        EXPECT_EQ(img->hitTest(c.p), c.inside) << c.p.x << "," << c.p.y;

    // A 1920 x 1080 screen moves the anchor, not the inset.
    const PixelRect big = img->screenRect(1920, 1080);
    EXPECT_FLOAT_EQ(big.x, 470.0f);
    EXPECT_FLOAT_EQ(big.y, 560.0f);
    EXPECT_FLOAT_EQ(big.width, 85.0f);
}

TEST(Camera, RaysThroughScreenPointsAndBack) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "behaviours": [{"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5}]},
      {"name": "Other", "behaviours": [{"type": "Camera"}]}]})"))
        << h.lastError();
    Camera* cam = Camera::main(h.context());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(&cam->object(), h.find("Cam")) << "the tagged camera wins over the first one";
    EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-6f);

    // Centre pixel: straight along the camera's forward axis (+x after the 90 degree turn), from the near
    // plane.
    const Ray centre = cam->screenPointToRay({640, 360});
    EXPECT_NEAR(centre.direction.x, 1.0f, 1e-4f);
    EXPECT_NEAR(centre.origin.x, 1.5f, 1e-3f);
    // Top edge: 30 degrees up (half the vertical field of view).
    const Ray top = cam->screenPointToRay({640, 720});
    EXPECT_NEAR(std::atan2(top.direction.y, top.direction.x) * 180.0f / 3.14159265f, 30.0f, 0.01f);

    // World to screen and back.
    const Vec3 world{11, 4, 1};
    const Vec3 s = cam->worldToScreenPoint(world);
    EXPECT_NEAR(s.z, 10.0f, 1e-3f);
    const Vec3 back = cam->screenToWorldPoint(s);
    EXPECT_NEAR(back.x, world.x, 1e-2f);
    EXPECT_NEAR(back.y, world.y, 1e-2f);
    EXPECT_NEAR(back.z, world.z, 1e-2f);
    EXPECT_LT(cam->worldToScreenPoint({-5, 2, 3}).z, 0.0f) << "behind the camera";

    // Orthographic: parallel rays, offset by the visible half height at the top edge.
    cam->orthographic = true;
    cam->orthographicSize = 4;
    const Ray o = cam->screenPointToRay({640, 720});
    EXPECT_NEAR(o.direction.x, 1.0f, 1e-4f);
    EXPECT_NEAR(o.origin.y, 6.0f, 1e-3f);

    // No tagged camera: the first live one; none at all: null.
    h.find("Cam")->setTag("Untagged");
    EXPECT_EQ(&Camera::main(h.context())->object(), h.find("Cam"));
    h.find("Cam")->setActive(false);
    EXPECT_EQ(&Camera::main(h.context())->object(), h.find("Other"));
    h.find("Other")->setActive(false);
    EXPECT_EQ(Camera::main(h.context()), nullptr);
}

TEST(UiSlider, PointerDragSetsValueAndCallsTheBoundOperation) {
    test::journal().clear();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Bar", "position": [0, 0, 0],
      "behaviours": [{"type": "UiSlider", "rect": {"x": 100, "y": 100, "width": 200, "height": 20},
                      "minValue": 0, "maxValue": 10, "wholeNumbers": true, "onValueChanged": "ping"},
                     {"type": "Probe"}]}]})"))
        << h.lastError();
    auto* s = h.find("Bar")->getBehaviour<UiSlider>();
    auto pings = [] { return std::count(test::journal().begin(), test::journal().end(), "Bar:ping"); };
    h.pressPointer({50, 110}); // outside: no grab, even when dragged in
    h.step();
    h.movePointer({160, 110});
    h.step();
    EXPECT_FALSE(s->dragging());
    EXPECT_FLOAT_EQ(s->value, 0.0f);
    h.releasePointer();
    h.step();

    h.pressPointer({160, 110});
    h.step();
    EXPECT_TRUE(s->dragging());
    EXPECT_FLOAT_EQ(s->value, 3.0f);
    h.movePointer({500, 300}); // past the end and outside: still dragging, clamped
    h.step();
    EXPECT_FLOAT_EQ(s->value, 10.0f);
    h.step(); // no change, no call
    EXPECT_EQ(pings(), 2);
    h.releasePointer();
    h.step();
    EXPECT_FALSE(s->dragging());
    EXPECT_EQ(s->describe(), "Bar (slider value 10)");
}

TEST(ScreenCapture, WritesTheScreenAsJpegOrPngAndRefusesPaths) {
    Harness h;
    Renderer& r = h.engine().renderer();
    EXPECT_TRUE(r.captureScreenshot("KestrelScreenshot.jpg"));
    EXPECT_TRUE(r.captureScreenshot("shot.PNG"));
    for (const char* bad : {"../escape.jpg", "sub/dir.jpg", "..", "a\\b.png", "", "x..y.jpg"}) {
        h.log().clear();
        EXPECT_FALSE(r.captureScreenshot(bad)) << bad;
        EXPECT_TRUE(h.log().contains("Screen capture refused")) << bad;
    }
    // Nothing is written before the end of the frame.
    EXPECT_FALSE(std::filesystem::exists(h.dataDir() / "KestrelScreenshot.jpg"));
    h.step();
    for (const char* name : {"KestrelScreenshot.jpg", "shot.PNG"}) {
        const auto read = readImageFile(h.dataDir() / name);
        ASSERT_TRUE(read.ok()) << read.error();
        const ScreenPixels& p = read.value();
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
    }
    // JPEG by its signature, PNG by its.
    auto magic = [&](const char* name) {
        std::ifstream in(h.dataDir() / name, std::ios::binary);
        unsigned char b[2] = {};
        in.read(reinterpret_cast<char*>(b), 2);
        return (b[0] << 8) | b[1];
    };
    EXPECT_EQ(magic("KestrelScreenshot.jpg"), 0xFFD8);
    EXPECT_EQ(magic("shot.PNG"), 0x8950);
    EXPECT_FALSE(std::filesystem::exists(h.dataDir().parent_path() / "escape.jpg"));
}

} // namespace
} // namespace kestrel
