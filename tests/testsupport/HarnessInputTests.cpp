// Input injected through the harness reaches behaviours through the real frame, one step later, with
// the committed input settings loaded by the engine.
#include "testsupport/Harness.h"

#include "platform/scene/Reflect.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

// Records what a behaviour sees of the input in each of its frames.
struct Seen {
    bool escapeDown = false;
    bool escapeHeld = false;
    bool pointerDown = false;
    bool pointerHeld = false;
    bool pointerUp = false;
    Vec2 pointer;
    float horizontal = 0.0f;
    bool jumpDown = false;
};

class InputWatcher : public Behaviour {
  public:
    static inline std::vector<Seen> frames;
    void onFrame() override {
        const Input& in = context().input;
        frames.push_back(Seen{in.keyDown(Key::Escape), in.key(Key::Escape), in.pointerDown(),
                              in.pointerHeld(), in.pointerUp(), in.pointerPosition(), in.axis("Horizontal"),
                              in.buttonDown("Jump")});
    }
};

const bool kRegistered = registerBehaviour<InputWatcher>("InputWatcher", [](auto&) {});

class HarnessInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kRegistered);
        InputWatcher::frames.clear();
        ASSERT_TRUE(
            h.loadSceneJson(R"({"objects": [{"name": "W", "behaviours": [{"type": "InputWatcher"}]}]})"));
        InputWatcher::frames.clear();
    }
    const Seen& last() const { return InputWatcher::frames.back(); }
    Harness h;
};

TEST_F(HarnessInput, KeyEdgesReachBehavioursForOneStep) {
    h.pressKey(Key::Escape);
    h.step();
    EXPECT_TRUE(last().escapeDown);
    EXPECT_TRUE(last().escapeHeld);
    h.step();
    EXPECT_FALSE(last().escapeDown);
    EXPECT_TRUE(last().escapeHeld);
    h.releaseKey(Key::Escape);
    h.step();
    EXPECT_FALSE(last().escapeHeld);

    // A tap between two steps is one press, seen once.
    h.tapKey(Key::Escape);
    h.step(2);
    const auto& f = InputWatcher::frames;
    EXPECT_TRUE(f[f.size() - 2].escapeDown);
    EXPECT_FALSE(f.back().escapeDown);
}

TEST_F(HarnessInput, PointerPressMoveAndRelease) {
    h.pressPointer({100, 50});
    h.step();
    EXPECT_TRUE(last().pointerDown);
    EXPECT_EQ(last().pointer.x, 100);
    EXPECT_EQ(last().pointer.y, 50);

    // Moving while held keeps the button held and raises no second press.
    h.movePointer({130, 40});
    h.step();
    EXPECT_TRUE(last().pointerHeld);
    EXPECT_FALSE(last().pointerDown);
    EXPECT_EQ(last().pointer.x, 130);

    h.releasePointer();
    h.step();
    EXPECT_TRUE(last().pointerUp);
    EXPECT_FALSE(last().pointerHeld);
    EXPECT_EQ(last().pointer.x, 130);

    // The first finger on a touch screen is the pointer.
    h.touch(7, {10, 20}, true);
    h.step();
    EXPECT_TRUE(last().pointerDown);
    EXPECT_EQ(last().pointer.y, 20);
}

TEST_F(HarnessInput, CommittedSettingsDriveNamedAxesFromKeysAndInjectedValues) {
    // "Horizontal" eases in from the arrow keys of the committed file.
    h.pressKey(Key::Right);
    h.step(1, 0.1f);
    const float first = last().horizontal;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    h.step(10, 0.1f);
    EXPECT_FLOAT_EQ(last().horizontal, 1.0f);
    h.releaseKey(Key::Right);
    h.step(10, 0.1f);
    EXPECT_FLOAT_EQ(last().horizontal, 0.0f);

    // An injected value (as an on-screen control sets it) also eases and holds until changed.
    h.setAxis("Horizontal", -1.0f);
    h.step(20, 0.1f);
    EXPECT_FLOAT_EQ(last().horizontal, -1.0f);
    h.setAxis("Horizontal", 0.0f);
    h.step(20, 0.1f);
    EXPECT_FLOAT_EQ(last().horizontal, 0.0f);

    // A named button from a gamepad button.
    h.setGamepadButton(GamepadButton::A, true);
    h.step();
    EXPECT_TRUE(last().jumpDown);
    h.step();
    EXPECT_FALSE(last().jumpDown);
}

} // namespace
} // namespace kestrel
