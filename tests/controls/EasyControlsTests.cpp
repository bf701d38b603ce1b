// Easy controls on a real level scene (level 2, the trainer): off by default and then nothing
// changes; on, the on-screen buttons ease like the keyboard's axis, released controls level the
// wings and the nose, the elevator has less authority when slow in the air, and switching it off
// hands the controllers back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/EasyControls.h"
#include "controls/FlightInputRouter.h"
#include "flight/ControlSurface.h"
#include "flight/InputController.h"
#include "gamestate/MenuPage.h"
#include "math/MathUtil.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

// Every step uses this length, so frame counts stand for time: 30 frames are half a second.
constexpr float kDt = 1.0f / 60.0f;

// Loads the level, finds the player's aeroplane and keeps pointers to its pitch and roll
// controllers, which the tests read to see what the easy controls feed them. The pointers belong
// to the loaded scene, so a test that loads again must go through load(), which looks them up
// afresh.
class Easy : public ::testing::Test {
  protected:
    void SetUp() override {
        // These are static and outlive the test, so they are set before each one, and TearDown
        // puts the level back to 1.
        MenuPage::currentLevel = 2;
        MenuPage::planenumber = 1;
    }
    void TearDown() override { MenuPage::currentLevel = 1; }
    void load(bool easy) {
        // Passing false does not switch the setting off, it only leaves it alone. A test that runs
        // both ways on the same Harness has to call easycontrols::set itself before loading.
        if (easy) easycontrols::set(h.context(), true);
        ASSERT_TRUE(h.loadScene("LEVEL2")) << h.lastError();
        h.step(2, kDt);
        plane = h.scene()->findWithTag("Player");
        ASSERT_NE(plane, nullptr);
        easyControls = h.scene()->findBehaviour<EasyControls>();
        ASSERT_NE(easyControls, nullptr);
        // The surfaces are told apart by the axis name of their controller; where several share a
        // name, the last one found is kept.
        for (Behaviour* b : plane->getBehavioursInChildren<Behaviour>(true))
            if (auto* s = dynamic_cast<ControlSurface*>(b)) {
                if (s->Controller.AxisName == "Pitch") elevator = &s->Controller;
                if (s->Controller.AxisName == "Roll") aileron = &s->Controller;
            }
        ASSERT_NE(elevator, nullptr);
        ASSERT_NE(aileron, nullptr);
    }
    Vec2 centreOf(const std::string& picture) {
        const PixelRect r = h.find(picture)->getBehaviour<ScreenImage>()->screenRect();
        return {r.x + 0.5f * r.width, r.y + 0.5f * r.height};
    }
    /// In the air, level heading +z, then turned by bank and pitch (degrees), at `speed` with full power.
    void airborne(float bankDeg, float pitchDeg, float speed) {
        // Pitch 0 gives plain +z; pitch 18 gives about (0, 0.31, 0.95), nose up.
        const Vec3 fwd{0, std::sin(pitchDeg * kDeg2Rad), std::cos(pitchDeg * kDeg2Rad)};
        // The look rotation comes first and the bank is then made about the heading, so banking
        // leaves the nose where it points.
        const Quat q = Quat::angleAxis(bankDeg, fwd) * Quat::lookRotation(fwd);
        auto* body = plane->getBehaviour<RigidBody>();
        // Twice: the first step after leaving the runway still feels the wheels' last contact.
        for (int i = 0; i < 2; ++i) {
            plane->transform().setPositionAndRotation({0, 300, 1600}, q);
            body->setVelocity(fwd * speed);
            body->setAngularVelocity({0, 0, 0});
            // Only the first pass steps. The second puts pose, speed and spin back after those
            // five frames, so the caller starts from the exact values.
            if (i == 0) h.step(5, kDt);
        }
        h.tapKey(Key::T); // the throttle latch
    }
    float bank() const {
        const Transform& t = plane->transform();
        // Positive with the right wing down: right.y = -0.5 and up.y = 0.87 give 30 degrees. Pitch
        // scales both parts alike and cancels out, and atan2 keeps the result valid past 90
        // degrees, when inverted.
        return std::atan2(-t.right().y, t.up().y) * kRad2Deg;
    }
    // Positive with the nose up, and independent of bank, because rolling about the heading does
    // not move the forward vector.
    float pitch() const { return std::asin(plane->transform().forward().y) * kRad2Deg; }

    Harness h;
    SceneObject* plane = nullptr;
    EasyControls* easyControls = nullptr;
    InputController* elevator = nullptr;
    InputController* aileron = nullptr;
};

TEST_F(Easy, OffByDefaultTheButtonsActAtOnceAsBefore) {
    load(false);
    EXPECT_FALSE(easycontrols::on(h.context()));
    h.pressPointer(centreOf("UpKey"));
    h.step(1, kDt);
    EXPECT_FALSE(easyControls->engaged());
    EXPECT_EQ(elevator->Source, InputSource::Mobile);
    EXPECT_FLOAT_EQ(std::fabs(elevator->GetAxisInput()), 1.0f) << "full deflection on the first frame";
}

TEST_F(Easy, ButtonsEaseInAndOutLikeTheKeyboardAxis) {
    // The keyboard's own ramp, measured on the same engine: up arrow held, then released.
    load(true);
    std::vector<float> keys, buttons;
    h.pressKey(Key::Up);
    for (int i = 0; i < 30; ++i) {
        h.step(1, kDt);
        // The keyboard's ramp is read from the input axis. The 30 frames after the release let it
        // fall back to zero, so the button run starts from rest.
        keys.push_back(h.input().axis("Pitch"));
    }
    h.releaseKey(Key::Up);
    for (int i = 0; i < 30; ++i) {
        h.step(1, kDt);
        keys.push_back(h.input().axis("Pitch"));
    }
    h.pressPointer(centreOf("UpKey"));
    for (int i = 0; i < 30; ++i) {
        h.step(1, kDt);
        // With the source on Manual, this is the value that the easy controls write each frame.
        buttons.push_back(elevator->ManualInput);
    }
    h.releasePointer();
    for (int i = 0; i < 30; ++i) {
        h.step(1, kDt);
        buttons.push_back(elevator->ManualInput);
    }
    ASSERT_TRUE(easyControls->engaged());
    EXPECT_EQ(elevator->Source, InputSource::Manual);
    EXPECT_LT(buttons[0], 0.1f) << "no jump to full deflection";
    // Index 25 is the 26th frame, about 0.43 s, so the ramp must not be done early; index 29 is
    // the full half second.
    EXPECT_LT(buttons[25], 1.0f);
    // The aeroplane is still on the runway here, where the elevator keeps full authority, so the
    // ramp can reach 1.
    EXPECT_FLOAT_EQ(buttons[29], 1.0f) << "full after half a second";
    EXPECT_FLOAT_EQ(buttons[59], 0.0f);
    // Both lists hold 30 held and 30 released frames, so equal indices are equal times since the
    // press.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_NEAR(buttons[i], keys[i], 0.02f) << "frame " << i;
}

TEST_F(Easy, ReleasedControlsLevelTheWingsAndTheNose) {
    struct Case {
        float bank, pitch;
    };
    for (const bool easy : {true, false}) {
        for (const Case& c : {Case{35, 8}, Case{-45, -4}, Case{5, 18}}) {
            SCOPED_TRACE(std::string(easy ? "easy" : "ordinary") + " from bank " + std::to_string(c.bank) +
                         ", pitch " + std::to_string(c.pitch));
            // Set on each round, because the Harness and its setting carry over from the round
            // before.
            easycontrols::set(h.context(), easy);
            load(easy);
            airborne(c.bank, c.pitch, 42.0f);
            h.step(1, kDt);
            // Sizes are compared because the signs differ: airborne() turning by +35 about the
            // heading raises the right wing, which bank() counts as negative.
            ASSERT_NEAR(std::fabs(bank()), std::fabs(c.bank), 2.0f);
            // Nothing is pressed during these 8 seconds, so any levelling comes from the controls
            // alone.
            h.stepSeconds(8.0f, kDt);
            const float vs = plane->getBehaviour<RigidBody>()->velocity().y;
            if (easy) {
                // The three limits work together: wings and nose can be near level while the
                // aeroplane still sinks, so the vertical speed is checked too.
                EXPECT_LT(std::fabs(bank()), 5.0f);
                EXPECT_LT(std::fabs(pitch()), 8.0f);
                EXPECT_LT(std::fabs(vs), 3.0f);
            } else if (std::fabs(c.bank) > 20) {
                // The ordinary controls leave the bank where it was, and the turn tightens.
                EXPECT_GT(std::fabs(bank()), 15.0f);
            }
        }
    }
}

TEST_F(Easy, ElevatorAuthorityIsEasedWhenSlowInTheAir) {
    struct Case {
        float speed;
        bool inAir;
        float elevator;
    };
    for (const Case& c :
         {Case{22, true, 0.35f}, Case{38, true, 0.68f}, Case{52, true, 1.0f}, Case{20, false, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.inAir ? " m/s in the air" : " m/s on the runway"));
        load(true);
        if (c.inAir) {
            airborne(0, 0, c.speed);
        } else {
            // Same button and a low speed, but on the wheels: the easing applies only in the air,
            // so full deflection is expected.
            plane->getBehaviour<RigidBody>()->setVelocity(plane->transform().forward() * c.speed);
        }
        h.pressPointer(centreOf("UpKey"));
        // Half a second lets the button's ramp finish, so what is left below 1 is the authority
        // limit and not the ramp.
        h.step(30, kDt);
        // Read while the speed is still near the case's: the elevator scales with the speed now.
        const float speed = plane->getBehaviour<RigidBody>()->velocity().length();
        // Authority rises from 0.35 at 30 m/s to 1 at 46 m/s: 22 is clamped to 0.35, 38 is halfway
        // at 0.35 + 0.65 * 0.5 = 0.675, and 52 is clamped to 1.
        const float expected = c.inAir ? 0.35f + 0.65f * clamp((speed - 30.0f) / 16.0f, 0.0f, 1.0f) : 1.0f;
        EXPECT_NEAR(elevator->ManualInput, expected, 0.01f);
        // The looser check ties the result to the case's own speed; without it, an aeroplane that
        // had drifted far from that speed would still agree with the formula.
        EXPECT_NEAR(elevator->ManualInput, c.elevator, 0.15f);
        h.releasePointer();
    }
}

TEST_F(Easy, AHeldRollButtonStopsAddingBankBeforeASpiral) {
    for (const bool easy : {true, false}) {
        SCOPED_TRACE(easy ? "easy" : "ordinary");
        easycontrols::set(h.context(), easy);
        load(easy);
        airborne(0, 0, 45.0f);
        h.pressPointer(centreOf("RightKey"));
        float steepest = 0.0f;
        for (int i = 0; i < 6 * 60; ++i) {
            h.step(1, kDt);
            // The maximum over all frames is kept, because an aeroplane that rolls right round
            // could show a small bank again at the end.
            steepest = std::max(steepest, std::fabs(bank()));
        }
        h.releasePointer();
        if (easy)
            EXPECT_LT(steepest, 62.0f) << "held for 6 s";
        else
            EXPECT_GT(steepest, 80.0f) << "the ordinary controls roll on";
    }
}

TEST_F(Easy, SwitchedOffItHandsTheControllersBack) {
    load(true);
    h.pressPointer(centreOf("RightKey"));
    h.step(5, kDt);
    ASSERT_TRUE(easyControls->engaged());
    EXPECT_EQ(aileron->Source, InputSource::Manual);
    // The button is still held while the setting changes, so the handover happens in the middle of
    // an input.
    easycontrols::set(h.context(), false);
    h.step(2, kDt);
    EXPECT_FALSE(easyControls->engaged());
    EXPECT_NE(aileron->Source, InputSource::Manual);
    EXPECT_FLOAT_EQ(std::fabs(aileron->GetAxisInput()), 1.0f) << "the held button acts at once again";
}

} // namespace
} // namespace kestrel
