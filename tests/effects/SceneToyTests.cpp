/*
 * Holds keys or lets time run on small movement behaviours, then compares the object's position or
 * axes with values worked out by hand. The tests step 60 frames as one second, so a speed per
 * second is also the expected total. Starting rotations are chosen so that movement in the
 * object's own frame differs from movement in the world's. Opposite keys are held together to pin
 * down which one wins.
 */
#include <gtest/gtest.h>

#include "effects/SceneToys.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Compares by component so that a failure shows which axis is off; the label tells apart the cases
// of a table.
void expectNear(Vec3 a, Vec3 b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

TEST(SceneToys, ArrowKeysSlideWithRightAndUpWinning) {
    struct Case {
        const char* label;
        std::vector<Key> keys;
        Vec3 expected; // after 1 s at 2 m/s, in the object's own frame turned 90 degrees about y
    };
    // Turned 90 degrees about y, the object's own +x points along the world's -z. Right for 1 s at
    // 2 m/s therefore ends at z = -2 and left at z = +2, while up and down are unaffected by the
    // turn.
    const Case cases[] = {
        {"right and left: right only", {Key::Right, Key::Left}, {0, 0, -2}},
        {"right and up: diagonal", {Key::Right, Key::Up}, {0, 2, -2}},
        {"left and down", {Key::Left, Key::Down}, {0, -2, 2}},
        {"up and down: up only", {Key::Up, Key::Down}, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "S", "rotation": [0, 90, 0],
            "behaviours": [{"type": "MoveAlongSide", "_speed": 2}]}]})"));
        for (Key k : c.keys)
            h.pressKey(k);
        h.step(60);
        // One frame at 2 m/s is about 0.033 m, so the tolerance forgives one frame more or less
        // but not a wrong direction.
        expectNear(h.find("S")->transform().position(), c.expected, c.label, 0.05f);
    }
}

TEST(SceneToys, TiltKeysTurnAboutTheObjectsOwnAxes) {
    struct Case {
        const char* label;
        std::vector<Key> keys;
        Vec3 expectedForward;
        Vec3 expectedUp;
    };
    const float s = 0.70710678f;
    // A positive turn about the right axis dips the nose, so forward gains -y, and a positive turn
    // about forward leans up towards -x. With both keys of a pair held, the result must equal that
    // of the first alone, not cancel out.
    const Case cases[] = {
        {"J: +45 about right", {Key::J}, {0, -s, s}, {0, s, s}},
        {"J and L: J only", {Key::J, Key::L}, {0, -s, s}, {0, s, s}},
        {"L: -45 about right", {Key::L}, {0, s, s}, {0, s, -s}},
        {"I: +45 about forward", {Key::I}, {0, 0, 1}, {-s, s, 0}},
        {"I and K: I only", {Key::I, Key::K}, {0, 0, 1}, {-s, s, 0}},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "P",
            "behaviours": [{"type": "RotatePlaneOnPress", "_degreesPerSecond": 45}]}]})"));
        for (Key k : c.keys)
            h.pressKey(k);
        h.step(60);
        const Transform& t = h.find("P")->transform();
        expectNear(t.forward(), c.expectedForward, std::string(c.label) + " forward", 0.02f);
        expectNear(t.up(), c.expectedUp, std::string(c.label) + " up", 0.02f);
    }
}

TEST(SceneToys, LocalRotateTurnsAboutItsOwnAxisOnGameTime) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "R", "rotation": [0, 0, 90],
        "behaviours": [{"type": "LocalRotate", "_axisOfRotation": [0, 1, 0], "_degreesPerSecond": 90}]}]})"));
    h.step(60);
    // Rolled 90 degrees, the object's own y is the world's -x: a turn about it swings forward to up... or
    // down.
    const Transform& t = h.find("R")->transform();
    // The turn stands on the right of the product, so it's made about the object's own axis. Here
    // forward goes to the object's own right, which the 90 degree roll has pointed at the world's
    // up. With the factors swapped, forward would end along +x instead.
    expectNear(t.forward(), (Quat::euler(0, 0, 90) * Quat::angleAxis(90, Vec3::up())) * Vec3::forward(),
               "own-axis turn", 0.02f);
    // Scaling time to 0 stops game time while frames still run, so the 30 steps below must add no
    // turn at all.
    h.clock().setTimeScale(0);
    const Quat frozen = t.rotation();
    h.step(30);
    EXPECT_EQ(t.rotation(), frozen) << "stands still while the game is paused";
}
