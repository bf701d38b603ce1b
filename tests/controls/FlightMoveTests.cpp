/*
 * Checks how FlightMove moves a lone object by its starting height and the held keys: cruising
 * when high enough, driven by Jump, and pitching and turning within limits. Each test calls load
 * first, then presses keys and steps frames, and reads the speed, flags and transform.
 */
#include <gtest/gtest.h>

#include "controls/FlightMove.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// The pointers stay null until load has run, and they point into the scene owned by h.
class FlightMoveScene : public ::testing::Test {
  protected:
    // Returns void because ASSERT_TRUE needs that. The height becomes the object's y, which
    // decides whether it starts above the take-off height (191, 300) or below it (5).
    void load(float height) {
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Mover", "position": [0, )" +
                                    std::to_string(height) +
                                    R"(, 0], "behaviours": [{"type": "FlightMove"}]}]})"));
        mover = h.find("Mover");
        fm = mover->getBehaviour<FlightMove>();
    }
    Harness h;
    SceneObject* mover = nullptr;
    FlightMove* fm = nullptr;
};

} // namespace

TEST_F(FlightMoveScene, AboveTheTakeOffHeightItCruisesWithoutInput) {
    load(191);
    h.step(60); // one second
    EXPECT_TRUE(fm->isTakenOff);
    EXPECT_EQ(fm->currentSpeed, 100.0f);
    EXPECT_NEAR(mover->transform().position().z, 100.0f, 3.0f) << "about 100 m along the nose in a second";
    EXPECT_NEAR(fm->currentAlitude, 191.0f, 1e-3f);
}

TEST_F(FlightMoveScene, HoldingJumpSetsTheSpeedEveryFrameEvenAboveTheTakeOffHeight) {
    load(191);
    h.pressKey(Key::Space);
    h.step(40); // the axis eases to full deflection in a third of a second
    EXPECT_FLOAT_EQ(fm->takeoff(), 10.0f);
    EXPECT_FLOAT_EQ(fm->currentSpeed, 10.0f) << "Jump wins over the cruise speed in the same frame";
    EXPECT_TRUE(fm->isTakenOff);
    h.releaseKey(Key::Space);
    h.step(40);
    EXPECT_EQ(fm->currentSpeed, 100.0f);
}

TEST_F(FlightMoveScene, BelowTheTakeOffHeightItStaysPutUntilJumpIsHeld) {
    load(5);
    h.step(30);
    EXPECT_FALSE(fm->isTakenOff);
    EXPECT_EQ(fm->currentSpeed, 0.0f);
    EXPECT_EQ(mover->transform().position().z, 0.0f);
    h.pressKey(Key::Space);
    h.step(30);
    EXPECT_GT(mover->transform().position().z, 0.0f);
    EXPECT_FALSE(fm->isTakenOff) << "speed alone does not count as flying";
}

TEST_F(FlightMoveScene, PitchStopsAtSixtyDegreesNoseUpAndSettlesBackWhenLetGo) {
    load(300);
    h.pressKey(Key::Up);
    h.step(600); // 500 physics steps of 0.2 degrees would be 40 degrees past the limit
    // This is the quaternion's x, the sine of half the pitch, not an angle: 60 degrees nose-up
    // gives -sin(30) = -0.5. One step of 0.2 degrees changes it by about 0.0015 there, hence the
    // 0.002 margin.
    const float pitchX = mover->transform().rotation().x;
    EXPECT_LE(pitchX, -0.49f);
    EXPECT_GE(pitchX, -0.5f - 0.002f) << "no more than one step past x = -0.5";
    h.releaseKey(Key::Up);
    h.step(600);
    EXPECT_GE(mover->transform().rotation().x, 0.0f);
    EXPECT_LT(mover->transform().rotation().x, 0.002f) << "back to level, not nosing down";
}

TEST_F(FlightMoveScene, NoseDownAndTurnsGoBothWays) {
    load(300);
    h.pressKey(Key::Down);
    h.step(600);
    const float x = mover->transform().rotation().x;
    EXPECT_GE(x, 0.49f);
    EXPECT_LE(x, 0.5f + 0.002f) << "the nose-down limit mirrors the nose-up one";
    h.releaseKey(Key::Down);
    h.step(1);

    struct Case {
        Key key;
        float sign;
    };
    for (const Case c : {Case{Key::Right, 1}, Case{Key::Left, -1}}) {
        // Each side starts from straight ahead, so the turn made by the previous case cannot
        // affect the sign of f.x.
        mover->transform().setRotation(Quat::identity());
        h.pressKey(c.key);
        h.step(30);
        h.releaseKey(c.key);
        const Vec3 f = mover->transform().forward();
        EXPECT_GT(f.x * c.sign, 0.1f) << "turned toward the held side";
        h.step(1);
    }
}
