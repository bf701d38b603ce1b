/*
 * Exercises the HUD and trainer prefabs together, from the layout of the on-screen pictures to an
 * aeroplane that takes off. Pointer, key and gamepad input goes in through the Harness, and the
 * results are read from the engine, control surfaces, labels and cockpit lever. The throttle is a
 * latch that a press flips, while pitch and roll last as long as their button is held, so tests
 * press the throttle first and then slide or switch to the elevator. The Hud tests and the
 * take-off test share kLevel; the last test loads a real level instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/CockpitControls.h"
#include "controls/EngineButtonState.h"
#include "controls/MobileControls.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "gamestate/MenuPage.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// The runway is a flat quad at y = 0, 600 wide and running from z = -1000 to 5000, so an aeroplane
// starting at z = 0 has 5000 ahead of it. Both triangles are wound so that the cross product of
// their edges points up.
const char* kLevel = R"({"objects": [
    {"name": "Runway", "behaviours": [{"type": "MeshCollider",
        "vertices": [[-300, 0, -1000], [300, 0, -1000], [300, 0, 5000], [-300, 0, 5000]], "triangles": [0, 2, 1, 0, 3, 2]}]},
    {"prefab": "prefabs/trainer.json", "position": [0, 1.0, 0]},
    {"prefab": "prefabs/hud.json"}]})";

struct Hud : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(h.loadSceneJson(kLevel)) << h.lastError(); }
    // Gives the middle of a picture in screen pixels, ready to pass to pressPointer or
    // movePointer. The name must belong to an object with a ScreenImage, since neither lookup is
    // checked for null.
    Vec2 centreOf(const char* name) {
        const PixelRect r = h.find(name)->getBehaviour<ScreenImage>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Finds a control surface by the input axis it reads rather than by object name. The first
    // match wins, and the result is null when no surface reads that axis, so callers assert on it.
    ControlSurface* surfaceReading(const std::string& axis) {
        for (ControlSurface* s : h.scene()->findBehaviours<ControlSurface>())
            if (s->Controller.AxisName == axis) return s;
        return nullptr;
    }
    Harness h;
};

} // namespace

TEST_F(Hud, EveryPictureIsOnScreenInsideTheScreenAndClearOfTheOthers) {
    h.step();
    // Each picture is compared with those already collected, so every pair is tested once. GearBox
    // is left out of the list because the knob is meant to lie over the rod.
    std::vector<std::pair<std::string, PixelRect>> seen;
    for (const char* name : {"AccelerationKey", "UpKey", "LeftKey", "RightKey", "BrakeKey", "DownKey",
                             "CamerazoomKey", "GearRodKey"}) {
        SCOPED_TRACE(name);
        auto* image = h.find(name)->getBehaviour<ScreenImage>();
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->texture, nullptr) << "has its icon";
        const PixelRect r = image->screenRect();
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.x + r.width, 1280.0f);
        EXPECT_LE(r.y + r.height, 720.0f);
        for (const auto& [other, o] : seen) {
            // Two rectangles are apart when one ends before the other begins on either axis; edges
            // that merely touch pass, because the comparisons include equality.
            const bool apart = r.x >= o.x + o.width || o.x >= r.x + r.width || r.y >= o.y + o.height ||
                               o.y >= r.y + r.height;
            EXPECT_TRUE(apart) << "overlaps " << other;
        }
        seen.emplace_back(name, r);
    }
    // The knob runs along the rod over its whole travel.
    const PixelRect rod = h.find("GearRodKey")->getBehaviour<ScreenImage>()->screenRect();
    const PixelRect knob = h.find("GearBox")->getBehaviour<ScreenImage>()->screenRect();
    auto* mc = h.find("HUD")->getBehaviour<MobileControls>();
    EXPECT_NEAR(knob.x + knob.width / 2, rod.x + rod.width / 2, 1.0f);
    EXPECT_GE(mc->bottomBoundary, rod.y);
    // The boundaries limit the knob's lower edge, so its height is added to find where its top
    // ends up at full travel.
    EXPECT_LE(mc->topBoundary + knob.height, rod.y + rod.height);
}

TEST_F(Hud, ButtonsAloneStartTheEngineAndWorkThePitchAndRoll) {
    h.step(10);
    Engine* engine = h.scene()->findBehaviour<Engine>();
    ASSERT_NE(engine, nullptr);
    ControlSurface* elevator = surfaceReading("Pitch");
    ControlSurface* aileron = surfaceReading("Roll");
    ASSERT_TRUE(elevator && aileron);

    Aircraft* plane = h.scene()->findBehaviour<Aircraft>();
    // These references cross from the aeroplane's prefab to the HUD's, so comparing pointers
    // proves that the controllers hold the very pictures on screen.
    EXPECT_EQ(plane->ChangeCameraController.MobileButtonName,
              h.find("CamerazoomKey")->getBehaviour<ScreenImage>());
    EXPECT_EQ(engine->ThrottleController.MobileButtonName,
              h.find("AccelerationKey")->getBehaviour<ScreenImage>());
    ControlSurface* rudder = surfaceReading("Yaw");
    ASSERT_NE(rudder, nullptr);
    EXPECT_EQ(rudder->Controller.PosMobileAxisName, aileron->Controller.PosMobileAxisName)
        << "the rudder follows the roll buttons";

    h.pressPointer(centreOf("AccelerationKey"));
    h.step(3);
    EXPECT_TRUE(engine->startEngineThrottle);
    // The pointer slides to the next button without being released, as one finger would. The latch
    // must survive leaving the throttle button, while the elevator must react on arrival.
    h.movePointer(centreOf("UpKey"));
    h.step(3);
    EXPECT_TRUE(engine->startEngineThrottle) << "sliding off the button does not press it again";
    // A screen button counts as full input, 1.0, so the expected angle is the surface's own curve
    // at 1 times its maximum deflection.
    EXPECT_FLOAT_EQ(elevator->CurrentDeflection, elevator->InputCurve(1.0f) * elevator->MaxDeflectionDegrees);
    h.movePointer(centreOf("DownKey"));
    h.step(2);
    EXPECT_FLOAT_EQ(elevator->CurrentDeflection,
                    -elevator->InputCurve(1.0f) * elevator->MaxDeflectionDegrees);
    h.movePointer(centreOf("RightKey"));
    h.step(2);
    EXPECT_GT(std::abs(aileron->CurrentDeflection), 0.0f);
    h.releasePointer();
    h.step(2);
    EXPECT_EQ(elevator->CurrentDeflection, 0.0f);
    EXPECT_EQ(aileron->CurrentDeflection, 0.0f);

    // The latch is still on from the screen press, so this press of T turns it off.
    h.pressKey(Key::T); // the keyboard's throttle latch works beside the screen
    h.step(3);
    h.releaseKey(Key::T);
    h.step();
    EXPECT_FALSE(engine->startEngineThrottle);
}

TEST_F(Hud, TheReadoutLabelsShowTheAeroplane) {
    h.step(5);
    for (auto [name, prefix] : {std::pair{"GUIAirspeed", "Airspeed:"},
                                {"GUIAltitude", "Altitude:"},
                                {"GUIRateOfClimb", "RateOfClimb:"}}) {
        const std::string text = h.find(name)->getBehaviour<ScreenText>()->text;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with the prefix.
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << name << ": " << text;
    }
}

// The same aeroplane from each device alone: the throttle latch, then full up elevator held from the
// start of the roll (it rotates once fast enough).
TEST(HudFlight, TheTrainerTakesOffAndClimbsFromTheScreenTheKeyboardOrAGamepad) {
    enum class Device { Screen, Keyboard, Gamepad };
    for (Device device : {Device::Screen, Device::Keyboard, Device::Gamepad}) {
        SCOPED_TRACE(device == Device::Screen     ? "screen"
                     : device == Device::Keyboard ? "keyboard"
                                                  : "gamepad");
        // A new Harness for each device gives every run a fresh scene, with no latch or held key
        // left from the one before.
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(kLevel)) << h.lastError();
        auto centreOf = [&](const char* name) {
            const PixelRect r = h.find(name)->getBehaviour<ScreenImage>()->screenRect();
            return Vec2{r.x + r.width / 2, r.y + r.height / 2};
        };
        Aircraft* plane = h.scene()->findBehaviour<Aircraft>();
        ASSERT_NE(plane, nullptr);
        h.step(60); // settle on the wheels
        switch (device) {
        case Device::Screen:
            // There is one pointer, so it latches the throttle first and then slides to the up
            // button, where it stays for the whole flight.
            h.pressPointer(centreOf("AccelerationKey"));
            h.step(3);
            h.movePointer(centreOf("UpKey"));
            break;
        case Device::Keyboard:
            h.pressKey(Key::T);
            h.step(3);
            h.releaseKey(Key::T);
            h.pressKey(Key::Up);
            break;
        case Device::Gamepad:
            h.setGamepadButton(GamepadButton::X, true);
            h.step(3);
            h.setGamepadButton(GamepadButton::X, false);
            h.setGamepadAxis(GamepadAxis::LeftY, -1.0f); // stick pushed away: nose up
            break;
        }
        float seconds = 0;
        // Altitude is checked every 30 frames, which is half a second. The limit of 45 s ends the
        // loop after 90 rounds if the aeroplane never reaches 100, and the expectation below then
        // reports the failure.
        while (plane->GetAltitude() < 100.0f && seconds < 45.0f) {
            h.step(30);
            seconds += 0.5f;
        }
        EXPECT_GE(plane->GetAltitude(), 100.0f)
            << "after " << seconds << " s at " << plane->GetAirspeedKnots() << " kt";
        EXPECT_GT(plane->GetRateOfClimbFPM(), 0.0f);
    }
}

// In a level: the cockpit's throttle lever and the HUD's propeller button show the throttle latch the
// moment it changes, while the engine's speed follows only over seconds (the lever used to read the
// engine's speed, and so showed full power for about 5 s after switch-off).
TEST(HudInALevel, TheCockpitLeverAndThePropellerButtonFollowTheThrottleLatch) {
    // Both fields are static, so they are set before the scene loads and keep their values after
    // this test ends.
    MenuPage::currentLevel = 2;
    MenuPage::planenumber = 1;
    Harness h;
    ASSERT_TRUE(h.loadScene("level2")) << h.lastError();
    h.step(2);
    SceneObject* plane = h.scene()->findWithTag("Player");
    ASSERT_NE(plane, nullptr);
    auto* engine = plane->getBehaviourInChildren<Engine>();
    auto* lever = plane->getBehaviourInChildren<ThrottleStick>();
    ASSERT_TRUE(engine && lever);
    auto* button = h.find("AccelerationKey")->getBehaviour<ScreenImage>();
    auto* state = h.find("AccelerationKey")->getBehaviour<EngineButtonState>();
    ASSERT_TRUE(button && state && state->Label);
    EXPECT_EQ(state->Label, h.find("EngineLabel")->getBehaviour<ScreenText>());
    // Bound by reference, so later checks read the label's current text and not a copy from the
    // start.
    const std::string& label = state->Label->text;
    // The angle between the lever's present and initial rotation, in degrees. It has no sign, so
    // it shows how far the lever has moved but not which way.
    auto tilt = [&] { return Quat::angle(lever->transform().localRotation(), lever->InitialRotation); };
    const PixelRect r = button->screenRect();
    // One frame down and one frame up make a complete tap. Without the released frame the next tap
    // would not be a new press, and the latch would not flip back.
    auto tapThrottle = [&] {
        h.pressPointer({r.x + r.width / 2, r.y + r.height / 2});
        h.step();
        h.releasePointer();
        h.step();
    };
    EXPECT_LT(tilt(), 0.01f);
    EXPECT_EQ(label, "ENGINE OFF");
    EXPECT_EQ(button->color, state->OffColor);

    tapThrottle();
    EXPECT_LT(engine->CurrentRPM, 0.5f * engine->MaxRPM) << "the engine is still running up";
    EXPECT_NEAR(tilt(), lever->MaxDeflectionDegrees, 0.05f) << "the lever is at full at once";
    EXPECT_EQ(label, "ENGINE ON");
    EXPECT_EQ(button->color, state->OnColor);

    // Three seconds let the engine gain speed, so that after the switch-off its RPM is still
    // clearly above idle lever position and the two can be told apart.
    h.stepSeconds(3.0f);
    tapThrottle();
    EXPECT_GT(engine->CurrentRPM, 1000.0f) << "the engine is still running down";
    EXPECT_LT(tilt(), 0.01f) << "the lever is back at idle at once";
    EXPECT_EQ(label, "ENGINE OFF");
    EXPECT_EQ(button->color, state->OffColor);
}
