/*
 * Checks how the router ties on-screen pictures to the controllers that read the same input name,
 * and how it then chooses the source for each of them. The shared scene holds one case per rule: a
 * pair of pictures, a single picture for a button, a single picture for an axis, a Manual
 * controller and a control below an inactive object. The fixture loads it and runs one frame, so
 * bindings are in place before a test sends touches, keys or stick movements. The yoke's position
 * is the main probe, since it shows what the controller really delivered.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/CockpitControls.h"
#include "controls/FlightInputRouter.h"
#include "flight/InputController.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Four 100 px pictures along the bottom of a 1280 x 720 screen, a router binding them, and cockpit
// controls that read the input settings' names (one of them on an aeroplane that is not shown yet).
const char* kScene = R"({"objects": [
    {"name": "UpKey", "position": [0, 0, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
    {"name": "DownKey", "position": [0.1, 0, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
    {"name": "BrakeKey", "position": [0.2, 0, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
    {"name": "LeftKey", "position": [0.3, 0, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
    {"name": "Router", "behaviours": [{"type": "FlightInputRouter", "Bindings": [
        {"Input": "Pitch", "Positive": "/UpKey", "Negative": "/DownKey"},
        {"Input": "Brake", "Positive": "/BrakeKey"},
        {"Input": "Throttle", "Positive": "/LeftKey"}]}]},
    {"name": "Yoke", "behaviours": [{"type": "Yoke", "Controllable": true, "PitchAxis": [0, 1, 0],
        "PitchController": {"AxisName": "Pitch"}, "RollController": {"AxisName": "Roll"}}]},
    {"name": "Stick", "behaviours": [{"type": "ThrottleStick", "Controller": {"AxisName": "Throttle"}}]},
    {"name": "Fixed", "behaviours": [{"type": "RudderPedal", "Controller": {"Source": "Manual", "AxisName": "Pitch"}}]},
    {"name": "Hidden", "active": false, "children": [{"name": "Wheel", "behaviours": [{"type": "WheelCollider"},
        {"type": "WheelBrake", "Controller": {"ButtonName": "Brake"}}]}]}]})";

struct Router : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(h.loadSceneJson(kScene));
        yoke = h.find("Yoke")->getBehaviour<Yoke>();
        router = h.find("Router")->getBehaviour<FlightInputRouter>();
        h.step();
    }
    // This yoke slides along y from 0, so the value is the pitch input times 0.3.
    float yokeY() { return h.find("Yoke")->transform().localPosition().y; }
    Harness h;
    Yoke* yoke = nullptr;
    FlightInputRouter* router = nullptr;
};

} // namespace

TEST_F(Router, BindsThePicturesOfEachNamedInputIntoEveryControllerThatReadsIt) {
    EXPECT_EQ(yoke->PitchController.PosMobileAxisName, h.find("UpKey")->getBehaviour<ScreenImage>());
    EXPECT_EQ(yoke->PitchController.NegMobileAxisName, h.find("DownKey")->getBehaviour<ScreenImage>());
    // Two pictures make an axis pair, so the button slot stays empty.
    EXPECT_EQ(yoke->PitchController.MobileButtonName, nullptr);
    EXPECT_EQ(yoke->RollController.PosMobileAxisName, nullptr) << "no binding for Roll";

    WheelBrake* brake = nullptr;
    // Wheel sits below an inactive object, so it is reached by walking through the scene's
    // objects.
    h.scene()->forEachObject([&](SceneObject& o) {
        if (o.name() == "Wheel") brake = o.getBehaviour<WheelBrake>();
    });
    ASSERT_NE(brake, nullptr);
    EXPECT_EQ(brake->Controller.MobileButtonName, h.find("BrakeKey")->getBehaviour<ScreenImage>())
        << "aeroplanes not shown yet are bound too";

    auto* stick = h.find("Stick")->getBehaviour<ThrottleStick>();
    EXPECT_EQ(stick->Controller.PosMobileAxisName, nullptr) << "one picture cannot make an axis";

    auto* fixed = h.find("Fixed")->getBehaviour<RudderPedal>();
    EXPECT_EQ(fixed->Controller.PosMobileAxisName, nullptr) << "a controller fed by code is left alone";
    // The two are the yoke's pitch and the wheel's brake. Roll has no binding, Throttle has only
    // one picture and Fixed is on Manual.
    EXPECT_EQ(router->boundControllers().size(), 2u);
}

TEST_F(Router, TheDeviceUsedLastDrivesEachControl) {
    h.pressPointer({50, 50}); // on UpKey
    h.step(2);
    EXPECT_EQ(yoke->PitchController.Source, InputSource::Mobile);
    EXPECT_FLOAT_EQ(yokeY(), 0.3f);
    // DownKey starts at 0.1 * 1280 = 128 and is 100 wide, so x = 150 is on it, while x = 50 is on
    // UpKey. The finger never lifts in between.
    h.movePointer({150, 50}); // slides onto DownKey
    h.step();
    EXPECT_FLOAT_EQ(yokeY(), -0.3f);
    h.releasePointer();
    h.step();
    EXPECT_FLOAT_EQ(yokeY(), 0.0f);
    EXPECT_EQ(yoke->PitchController.Source, InputSource::Mobile) << "nothing used since: the source stays";

    h.pressKey(Key::Up);
    // The keyboard axis ramps up instead of jumping, so full deflection needs a number of frames;
    // the same goes for the way back after the release.
    h.step(30);
    EXPECT_EQ(yoke->PitchController.Source, InputSource::InputManager);
    EXPECT_NEAR(yokeY(), 0.3f, 1e-5f);
    h.releaseKey(Key::Up);
    h.step(30);

    h.setGamepadAxis(GamepadAxis::LeftY, 1.0f); // stick pulled back: nose down
    h.step(2);
    EXPECT_NEAR(yokeY(), -0.3f, 1e-5f);
    // The stick is centred again, so that the touch that follows is the only input in use.
    h.setGamepadAxis(GamepadAxis::LeftY, 0.0f);

    h.pressPointer({50, 50});
    h.step(2);
    EXPECT_EQ(yoke->PitchController.Source, InputSource::Mobile) << "back to the screen on the next touch";
    EXPECT_FLOAT_EQ(yokeY(), 0.3f);
}

TEST_F(Router, KeyboardAndGamepadFlyTogether) {
    h.pressKey(Key::Left);                       // roll from the keyboard
    h.setGamepadAxis(GamepadAxis::LeftY, -1.0f); // pitch from the pad
    // Both inputs arrive through the same source, so neither device may push the other out: pitch
    // and roll must each reach full deflection.
    h.step(30);
    EXPECT_NEAR(yokeY(), 0.3f, 1e-5f);
    EXPECT_NEAR(Quat::angle(h.find("Yoke")->transform().localRotation(), Quat::identity()), 30.0f, 1e-3f);
}

TEST_F(Router, TouchesOffThePicturesOrOnHiddenPicturesChangeNothing) {
    // Using the keyboard first puts the source on InputManager, so a wrong switch to Mobile would
    // be seen.
    h.pressKey(Key::Up);
    h.step(30);
    h.releaseKey(Key::Up);
    h.pressPointer({700, 500});
    h.step();
    EXPECT_EQ(yoke->PitchController.Source, InputSource::InputManager);
    h.releasePointer();
    // The same point switches the source while UpKey is shown, so only the hiding can make the
    // difference here.
    h.find("UpKey")->setActive(false);
    h.pressPointer({50, 50});
    h.step();
    EXPECT_EQ(yoke->PitchController.Source, InputSource::InputManager);
}

TEST(RouterSettings, FollowingCanBeTurnedOff) {
    Harness h;
    std::string scene = kScene;
    // The 29 characters are the 28 of the searched text plus the space after it, which JSON does
    // not need.
    scene.replace(scene.find(R"("type": "FlightInputRouter",)"), 29,
                  R"("type": "FlightInputRouter", "FollowLastDevice": false,)");
    ASSERT_TRUE(h.loadSceneJson(scene));
    h.pressPointer({50, 50});
    h.step(2);
    auto* yoke = h.find("Yoke")->getBehaviour<Yoke>();
    // The touch is on UpKey, yet the source stays where it was, because only following the last
    // device would change it.
    EXPECT_EQ(yoke->PitchController.Source, InputSource::InputManager);
    EXPECT_EQ(yoke->PitchController.PosMobileAxisName, h.find("UpKey")->getBehaviour<ScreenImage>())
        << "still bound, for code that switches the source itself";
}

TEST(RouterSettings, ABindingWithoutAPictureIsReported) {
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "Router", "behaviours": [{"type": "FlightInputRouter",
        "Bindings": [{"Input": "Pitch"}]}]}]})"));
    // The report is looked for only after a frame has run, which gives the router the chance to go
    // through its bindings.
    h.step();
    EXPECT_TRUE(h.log().contains("FlightInputRouter: the binding for \"Pitch\" has no picture"));
}
