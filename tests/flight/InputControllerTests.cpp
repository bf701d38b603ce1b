/*
 * Checks that an InputController gives the right axis value and button state for the four sources
 * used here: the InputManager, manual values, on-screen pictures and a named field of another
 * behaviour. The fixture loads a small scene into a Harness and attaches one controller to the
 * harness context. Tests then set up a source, step a frame where injected input must take effect,
 * and read the controller. The harness log is shared by the controllers in a test, so warning
 * counts add up over a test and depend on the order of the reads.
 */
#include <gtest/gtest.h>

#include "flight/InputController.h"
#include "platform/input/Input.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// A behaviour with one field of each kind the reflected source can meet.
class Dial : public Behaviour {
  public:
    float level = 0.0f;
    Vec2 stick{0, 0};
    Vec3 tilt{0, 0, 0};
    int count = 0;
    bool held = false;
};
// "TestDial" is the type name the scene text uses for this behaviour. The field strings are what
// ReflectedFieldName is matched against, so renaming one here means changing the lookups in the
// tests as well.
KESTREL_BEHAVIOUR(Dial, "TestDial", [](auto& t) {
    t.field("level", &Dial::level);
    t.field("stick", &Dial::stick);
    t.field("tilt", &Dial::tilt);
    t.field("count", &Dial::count);
    t.field("held", &Dial::held);
});

// Matched against the log word for word. Tests that expect silence count the shared prefix
// "InputController - " instead, so a new warning should keep that prefix to be caught by them.
const char* kWarnNoAxis = "InputController - Trying to get input from InputManager with no axis defined.";
const char* kWarnNoButton = "InputController - Trying to get input from InputManager with no button defined.";
const char* kWarnMobile = "InputController - Trying to get input from MobileManager with no axis defined.";
const char* kWarnManual = "InputController - Setting manual input when not in manual input mode.";

// Two overlapping on-screen pictures on a 1000 x 500 screen: Up covers x 100..199, y 50..149,
// Down covers x 150..249, y 50..149.
constexpr const char* kPictures = R"({"objects": [
  {"name": "Up", "position": [0.1, 0.1, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"width": 100, "height": 100}}]},
  {"name": "Down", "position": [0.15, 0.1, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"width": 100, "height": 100}}]},
  {"name": "Gauge", "behaviours": [{"type": "TestDial"}]}
]})";

class InputControllerTest : public ::testing::Test {
  protected:
    // The scene has to be loaded before the lookups. The three pointers refer to behaviours of
    // this scene, so a test that loads another one should not go on using them.
    void SetUp() override {
        ASSERT_TRUE(h.loadSceneJson(kPictures)) << h.lastError();
        up = h.find("Up")->getBehaviour<ScreenImage>();
        down = h.find("Down")->getBehaviour<ScreenImage>();
        dial = h.find("Gauge")->getBehaviour<Dial>();
        c.attach(h.context());
    }
    // The step after the injection lets the input system take in the new pointer state before the
    // controller is read. Positions are in pixels, with y counted up from the bottom edge.
    void pointer(Vec2 at, bool held) {
        h.input().injectPointer(at, held);
        h.step();
    }

    // The size turns the scene's fractional positions into pixels: Up starts at 0.1 * 1000 = 100
    // and 0.1 * 500 = 50, Down at 0.15 * 1000 = 150. Changing it moves the edges that the mobile
    // test probes.
    static HarnessOptions screen() {
        HarnessOptions o;
        o.width = 1000;
        o.height = 500;
        return o;
    }
    // Declared before the controller, so it is destroyed after it and the context stays alive as
    // long as the attached controller does.
    Harness h{screen()};
    ScreenImage* up = nullptr;
    ScreenImage* down = nullptr;
    Dial* dial = nullptr;
    InputController c;
};

} // namespace

TEST_F(InputControllerTest, ManualAxisIsClampedAndInverted) {
    c.SetInputSource(InputSource::Manual);
    c.SetManualInputMinusOneToOne(0.7f);
    c.Invert = true;
    EXPECT_FLOAT_EQ(c.GetAxisInput(), -0.7f);
    EXPECT_FALSE(h.log().contains(kWarnManual));

    InputController other;
    // The value is limited when it is stored, 3.0 to 1.0, and is stored even though the call logs
    // a warning.
    other.SetManualInputMinusOneToOne(3.0f); // still InputManager
    EXPECT_EQ(other.ManualInput, 1.0f);
    EXPECT_EQ(h.log().count(kWarnManual), 1u);
    // A value stored while not in manual mode is used once the source switches.
    other.SetInputSource(InputSource::Manual);
    EXPECT_EQ(other.GetAxisInput(), 1.0f);
}

TEST_F(InputControllerTest, ReflectedFieldsByKind) {
    dial->level = 2.5f;
    dial->tilt = {0.1f, 0.2f, 0.3f};
    dial->stick = {-0.4f, 0.6f};
    dial->count = 1;
    c.SetInputSource(InputSource::Reflected);
    c.ReflectedComponent = dial;
    // The kind of the field decides which index counts: axis2 for a Vec2, axis3 for a Vec3,
    // neither for a float.
    struct Case {
        const char* field;
        int axis2, axis3;
        float expected;
    };
    // Level is 2.5 and reads as 1.0 because the result is limited to the axis range. Count holds 1
    // yet reads 0, which shows that an int is not converted.
    for (const Case& k : {Case{"level", 0, 0, 1.0f}, Case{"tilt", 0, 2, 0.3f}, Case{"tilt", 0, 0, 0.1f},
                          Case{"stick", 1, 0, 0.6f}, Case{"count", 0, 0, 0.0f}, Case{"held", 0, 0, 0.0f},
                          Case{"nothing", 0, 0, 0.0f}, Case{"", 0, 0, 0.0f}}) {
        c.ReflectedFieldName = k.field;
        c.ReflectedFieldVector2Axis = k.axis2;
        c.ReflectedFieldVector3Axis = k.axis3;
        EXPECT_FLOAT_EQ(c.GetAxisInput(), k.expected) << k.field;
    }
    // The lookup is repeated on every read.
    c.ReflectedFieldName = "level";
    dial->level = -0.25f;
    EXPECT_FLOAT_EQ(c.GetAxisInput(), -0.25f);
    dial->level = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(c.GetAxisInput(), 0.0f) << "a non-number reads as no input";
    EXPECT_EQ(h.log().count("InputController - "), 0u) << "missing fields are silent";

    // A component that does not exist reads 0 and is reported once.
    c.ReflectedFieldName = "tilt";
    // Valid Vec3 indices are 0 to 2, so 3 is the first one past the end.
    c.ReflectedFieldVector3Axis = 3;
    EXPECT_EQ(c.GetAxisInput(), 0.0f);
    EXPECT_EQ(c.GetAxisInput(), 0.0f);
    EXPECT_EQ(h.log().count("has no component 3"), 1u);

    // Buttons take bool fields only.
    c.ReflectedFieldName = "held";
    dial->held = true;
    EXPECT_TRUE(c.GetButton());
    c.ReflectedFieldName = "level";
    dial->level = 1.0f;
    EXPECT_FALSE(c.GetButton());
    c.ReflectedComponent = nullptr;
    EXPECT_FALSE(c.GetButton());
    EXPECT_EQ(c.GetAxisInput(), 0.0f);
}

TEST_F(InputControllerTest, MobilePicturesGiveAxisAndButton) {
    c.SetInputSource(InputSource::Mobile);
    c.PosMobileAxisName = up;
    c.NegMobileAxisName = down;
    // Down serves as both the negative axis and the button, so the button is expected wherever the
    // held pointer lies inside Down, even when Up wins the axis.
    c.MobileButtonName = down;
    struct Case {
        Vec2 at;
        bool held;
        float axis;
        bool button;
        const char* what;
    };
    // At x = 170 the pointer is in Up (100..199) and Down (150..249), giving axis 1 with the
    // button held. At x = 220 only Down is left, giving -1. The rows at x = 250 and y = 150 sit
    // one pixel past the last covered one.
    for (const Case& k : {Case{{170, 100}, true, 1.0f, true, "inside both: the positive picture wins"},
                          Case{{220, 100}, true, -1.0f, true, "inside the negative one only"},
                          Case{{100, 50}, true, 1.0f, false, "left and bottom edges are inside"},
                          Case{{250, 149}, true, 0.0f, false, "the right edge is outside"},
                          Case{{170, 150}, true, 0.0f, false, "the top edge is outside"},
                          Case{{500, 400}, true, 0.0f, false, "outside both"},
                          Case{{170, 100}, false, 0.0f, false, "pointer not held"}}) {
        pointer(k.at, k.held);
        EXPECT_EQ(c.GetAxisInput(), k.axis) << k.what;
        EXPECT_EQ(c.GetButton(), k.button) << k.what;
    }
    EXPECT_EQ(h.log().count("InputController - "), 0u);

    // One missing picture: 0 and a warning on every read, even while the other is touched.
    c.NegMobileAxisName = nullptr;
    c.MobileButtonName = nullptr;
    pointer({170, 100}, true);
    EXPECT_EQ(c.GetAxisInput(), 0.0f);
    EXPECT_EQ(c.GetAxisInput(), 0.0f);
    EXPECT_EQ(h.log().count(kWarnMobile), 2u);
    EXPECT_FALSE(c.GetButton()) << "a missing button picture is silent";
    EXPECT_EQ(h.log().count(kWarnMobile), 2u);
}

TEST_F(InputControllerTest, InputManagerReadsNamedAxesAndWarnsWithoutNames) {
    InputSettings settings;
    AxisSettings pitch;
    pitch.name = "Pitch";
    pitch.sensitivity = 0.0f;
    pitch.gravity = 0.0f;
    settings.axes.push_back(pitch);
    ButtonSettings camera;
    camera.name = "ChangeCamera";
    camera.keys = {Key::C};
    settings.buttons.push_back(camera);
    h.input().setSettings(settings);
    h.setAxis("Pitch", 0.5f);
    h.pressKey(Key::C);
    h.step();

    // No source is set here, because a new controller starts on the InputManager.
    c.AxisName = "Pitch";
    c.ButtonName = "ChangeCamera";
    EXPECT_FLOAT_EQ(c.GetAxisInput(), 0.5f);
    EXPECT_TRUE(c.GetButton());

    InputController unnamed;
    unnamed.attach(h.context());
    EXPECT_EQ(unnamed.GetAxisInput(), 0.0f);
    EXPECT_EQ(unnamed.GetAxisInput(), 0.0f);
    EXPECT_FALSE(unnamed.GetButton());
    EXPECT_EQ(h.log().count(kWarnNoAxis), 2u) << "warned on every read";
    EXPECT_EQ(h.log().count(kWarnNoButton), 1u);
}

TEST_F(InputControllerTest, PressEdgeIsSeenOncePerPress) {
    c.SetInputSource(InputSource::Manual);
    c.SetManualInputButtonPressed(true);
    EXPECT_TRUE(c.GetButtonPressed());
    EXPECT_FALSE(c.GetButtonPressed()) << "held: no new edge";
    EXPECT_FALSE(c.GetButtonPressed());
    c.SetManualInputButtonPressed(false);
    // This read records the release. Without it the next press would look like the old one still
    // being held.
    EXPECT_FALSE(c.GetButtonPressed());
    c.SetManualInputButtonPressed(true);
    EXPECT_TRUE(c.GetButtonPressed()) << "a new press";
    // Any later read sees the edge already taken.
    c.SetManualInputButtonPressed(false);
    // Records the release first, so that the GetButton below is the read that meets the new edge.
    // Otherwise the final check would pass merely because the previous press was still remembered.
    c.GetButton();
    c.SetManualInputButtonPressed(true);
    EXPECT_TRUE(c.GetButton());
    EXPECT_FALSE(c.GetButtonPressed());
}

TEST_F(InputControllerTest, InvertedAndUnknownSources) {
    InputController inverted;
    inverted.SetInputSource(InputSource::Manual);
    inverted.Invert = true;
    EXPECT_TRUE(inverted.GetButton()) << "an untouched inverted button reads held";
    // The GetButton above has already recorded the button as held, so the memory is cleared by
    // hand to get back to the state before a first read.
    inverted.ButtonPressedLastFrame = false;
    EXPECT_TRUE(inverted.GetButtonPressed()) << "and its first read is a press";

    InputController unknown;
    unknown.Source = static_cast<InputSource>(7);
    // A full manual value is stored to show that an unknown source does not fall back to it.
    unknown.ManualInput = 1.0f;
    EXPECT_EQ(unknown.GetAxisInput(), 0.0f);
    EXPECT_FALSE(unknown.GetButton());
    unknown.Invert = true;
    EXPECT_TRUE(unknown.GetButton());
    // Invert is still applied to the fallback values: false becomes true and 0 becomes -0. The two
    // zeros compare equal, so either sign passes.
    EXPECT_EQ(unknown.GetAxisInput(), -0.0f);
}

TEST_F(InputControllerTest, ControllerFieldsLoadFromSceneData) {
    // The controller is a nested object inside the Engine behaviour. Its source is written by
    // name, and its references to other objects are written as scene paths such as "/Up".
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Up", "behaviours": [{"type": "ScreenImage"}]},
      {"name": "Gauge", "behaviours": [{"type": "TestDial"}]},
      {"name": "Owner", "behaviours": [{"type": "Engine", "ThrottleController":
        {"Source": "Mobile", "Invert": true, "PosMobileAxisName": "/Up", "MobileButtonName": "/Up",
         "ReflectedComponent": "/Gauge", "ReflectedFieldName": "tilt", "ReflectedFieldVector3Axis": 2,
         "ManualInput": 0.5}}]}]})"))
        << h.lastError();
    // An unknown source name must make the whole load fail rather than leave a default in place,
    // and the error has to quote the bad word so that it can be found in the data.
    EXPECT_FALSE(h.loadSceneJson(R"({"objects": [{"name": "Owner", "behaviours": [{"type": "Engine",
        "ThrottleController": {"Source": "Joystick"}}]}]})",
                                 "BadSource"));
    EXPECT_NE(h.lastError().find("Joystick"), std::string::npos) << h.lastError();
}
