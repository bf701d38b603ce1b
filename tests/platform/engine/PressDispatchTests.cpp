// Presses: when the pointer goes down, the topmost screen picture that takes presses under it, or
// else the ray from the main camera through it, picks the object whose behaviours get onPressed.
#include <gtest/gtest.h>

#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

class PressCounter : public Behaviour {
  public:
    int presses = 0;
    void onPressed() override { ++presses; }
};
KESTREL_BEHAVIOUR(PressCounter, "PressCounter", [](auto&) {});

// Headless screen of 1280 x 720: the camera at the origin looks along +z at two buttons, one
// straight ahead and one behind it (hidden), and a third off to the right.
constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Front", "position": [0, 0, 5], "behaviours": [{"type": "BoxCollider"}, {"type": "PressCounter"}]},
  {"name": "Behind", "position": [0, 0, 9], "behaviours": [{"type": "BoxCollider"}, {"type": "PressCounter"}]},
  {"name": "Right", "position": [3, 0, 5], "behaviours": [{"type": "BoxCollider"}, {"type": "PressCounter"}]}
]})";

int pressesOf(Harness& h, const char* name) {
    return h.find(name)->getBehaviour<PressCounter>()->presses;
}

TEST(PressDispatch, PointerDownPressesTheNearestObjectUnderIt) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kScene)) << h.lastError();
    h.step();

    h.pressPointer({640, 360});
    h.step();
    EXPECT_EQ(pressesOf(h, "Front"), 1);
    EXPECT_EQ(pressesOf(h, "Behind"), 0);

    // Holding is not a new press; letting go presses nothing.
    h.step(3);
    h.releasePointer();
    h.step();
    EXPECT_EQ(pressesOf(h, "Front"), 1);

    // The right-hand box: 3 m right at 5 m ahead is at about 1.73 / (5 tan 30) of the half width.
    const float x =
        640.0f + 640.0f * 3.0f / (5.0f * std::tan(30.0f * 3.14159265f / 180.0f)) / (1280.0f / 720.0f);
    h.pressPointer({x, 360});
    h.step();
    EXPECT_EQ(pressesOf(h, "Right"), 1);
    h.releasePointer();
    h.step();

    // Empty sky, and a hidden object, press nothing.
    h.find("Front")->setActive(false);
    h.pressPointer({640, 700});
    h.step();
    h.releasePointer();
    h.step();
    EXPECT_EQ(pressesOf(h, "Right"), 1);
    EXPECT_EQ(pressesOf(h, "Behind"), 0);
    h.pressPointer({640, 360});
    h.step();
    EXPECT_EQ(pressesOf(h, "Behind"), 1) << "with the front box hidden the ray reaches the one behind";
}

TEST(PressDispatch, NoMainCameraMeansNoPress) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Front", "position": [0, 0, 5], "behaviours": [{"type": "BoxCollider"}, {"type": "PressCounter"}]}]})"));
    h.pressPointer({640, 360});
    h.step();
    EXPECT_EQ(pressesOf(h, "Front"), 0);
}

// Two pictures over the front box: "Low" (z 1) covers 600..700 x 300..400, "High" (z 2) covers
// 650..750 x 300..400, "Plain" at the far left does not take presses.
constexpr const char* kPictures = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Front", "position": [0, 0, 5], "scale": [30, 30, 1], "behaviours": [{"type": "BoxCollider"}, {"type": "PressCounter"}]},
  {"name": "Low", "position": [0.5, 0.5, 1], "behaviours": [{"type": "ScreenImage", "takesPresses": true,
    "pixelInset": {"x": -40, "y": -60, "width": 100, "height": 100}}, {"type": "PressCounter"}]},
  {"name": "High", "position": [0.5, 0.5, 2], "behaviours": [{"type": "ScreenImage", "takesPresses": true,
    "pixelInset": {"x": 10, "y": -60, "width": 100, "height": 100}}, {"type": "PressCounter"}]},
  {"name": "Plain", "position": [0.1, 0.5, 3], "behaviours": [{"type": "ScreenImage",
    "pixelInset": {"x": -50, "y": -50, "width": 100, "height": 100}}, {"type": "PressCounter"}]}
]})";

TEST(PressDispatch, APictureThatTakesPressesCoversWhatIsBehindIt) {
    struct Case {
        Vec2 at;
        const char* disabled; // a picture switched off first, or null
        const char* pressed;
        const char* label;
    };
    for (const Case c : {Case{{620, 350}, nullptr, "Low", "only the low picture"},
                         Case{{680, 350}, nullptr, "High", "overlap: the higher z is on top"},
                         Case{{680, 350}, "High", "Low", "the high one disabled"},
                         Case{{600, 300}, nullptr, "Low", "left and bottom edges are inside"},
                         Case{{750, 350}, nullptr, "Front", "the right edge is outside"},
                         Case{{620, 400}, nullptr, "Front", "the top edge is outside"},
                         Case{{128, 360}, nullptr, "Front", "a picture that does not take presses"}}) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(kPictures)) << h.lastError();
        h.step();
        if (c.disabled) h.find(c.disabled)->getBehaviour<ScreenImage>()->setEnabled(false);
        h.pressPointer(c.at);
        h.step();
        for (const char* name : {"Front", "Low", "High", "Plain"})
            EXPECT_EQ(pressesOf(h, name), std::string(name) == c.pressed ? 1 : 0) << name;
    }
}

TEST(PressDispatch, PicturesArePressedWithoutACamera) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Low", "position": [0.5, 0.5, 1], "behaviours": [{"type": "ScreenImage", "takesPresses": true,
        "pixelInset": {"x": -50, "y": -50, "width": 100, "height": 100}}, {"type": "PressCounter"}]}]})"));
    h.pressPointer({640, 360});
    h.step();
    EXPECT_EQ(pressesOf(h, "Low"), 1);
}

} // namespace
} // namespace kestrel
