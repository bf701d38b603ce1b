// Presses: when the pointer goes down, the ray from the main camera through it picks the object
// whose behaviours get onPressed.
#include <gtest/gtest.h>

#include "platform/scene/Reflect.h"
#include "platform/testing/Harness.h"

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

} // namespace
} // namespace kestrel
