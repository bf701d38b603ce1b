// On-screen pictures feeding named axes and buttons next to the keyboard and gamepads.
#include "platform/input/Input.h"
#include "platform/ui/ScreenControlInput.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

constexpr float kDt = 0.1f;

// On the headless 1280 × 720 screen: UpKey covers x 640..690, y 360..410; DownKey x 640..690, y 144..194;
// Start x 100..150, y 72..122.
const char* kScene = R"({"objects": [
  {"name": "UpKey", "position": [0.5, 0.5, 0],
   "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 50, "height": 50}}]},
  {"name": "DownKey", "position": [0.5, 0.2, 0],
   "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 50, "height": 50}}]},
  {"name": "Start", "position": [0.078125, 0.1, 0],
   "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 50, "height": 50}}]},
  {"name": "Controls", "behaviours": [{"type": "ScreenControlInput", "axisName": "Pitch",
   "positive": "UpKey", "negative": "DownKey", "buttonName": "EngineStart", "button": "Start"}]}]})";

class ScreenControls : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(h.loadSceneJson(kScene)) << h.lastError(); }
    float pitch() { return h.input().axis("Pitch"); }
    Harness h;
};

TEST_F(ScreenControls, PicturesPushTheAxisLikeKeysAndLetItReturn) {
    h.pressPointer({660, 380});
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 1.0f);
    h.releasePointer();
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 0.0f);

    // A finger on DownKey counts even when it is not the first one on the screen.
    h.touch(1, {10, 10}, true);
    h.touch(2, {650, 150}, true);
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), -1.0f);
    h.touch(2, {650, 150}, false);
    h.touch(1, {10, 10}, false);
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 0.0f);
}

TEST_F(ScreenControls, KeyboardGamepadAndScreenWorkTogether) {
    // Keys, the screen and the stick move the same axis in turn; none is locked out by another.
    h.pressKey(Key::Down);
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), -1.0f);
    h.releaseKey(Key::Down);
    h.pressPointer({660, 380});
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 1.0f);
    h.releasePointer();
    h.setGamepadAxis(GamepadAxis::LeftY, 1.0f); // stick pulled back: "Pitch" reads the stick inverted
    h.step(2, kDt);
    EXPECT_FLOAT_EQ(pitch(), -1.0f);
}

TEST_F(ScreenControls, ButtonPictureHoldsTheNamedButtonAndHiddenPicturesDoNothing) {
    h.pressPointer({120, 100});
    h.step(2, kDt);
    EXPECT_TRUE(h.input().button("EngineStart"));
    h.releasePointer();
    h.step(2, kDt);
    EXPECT_FALSE(h.input().button("EngineStart"));

    SceneObject* up = h.find("UpKey");
    up->setActive(false);
    h.pressPointer({660, 380});
    h.step(5, kDt);
    EXPECT_FLOAT_EQ(pitch(), 0.0f);

    // Switching the controls off while held lets go of the axis.
    h.releasePointer();
    up->setActive(true);
    h.pressPointer({660, 380});
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 1.0f);
    h.find("Controls")->setActive(false);
    h.step(20, kDt);
    EXPECT_FLOAT_EQ(pitch(), 0.0f);
}

} // namespace
} // namespace kestrel
