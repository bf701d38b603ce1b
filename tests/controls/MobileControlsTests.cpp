/*
 * Tests the on-screen controls built by MobileControls, mainly the gear lever: a knob dragged by
 * the pointer between two bounds. hudScene builds the pictures, and MobileControls sizes them and
 * finds them by name. Dragging works from frame to frame, each step moving the knob by nine tenths
 * of the pointer's travel, so a test has to step after every pointer change. The final test covers
 * Speedcontrols, which swaps the slider it holds for the one on its own object.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/MobileControls.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/UiSlider.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Every picture anchored at the screen's bottom-left corner, so on-screen rectangles equal insets.
std::string hudScene(const std::string& skip = "") {
    // Each picture's entry ends in a comma, which stays valid JSON because the HUD object always
    // follows. Passing a name in skip leaves that picture out.
    std::string objects;
    for (const char* name : {"AccelerationKey", "UpKey", "LeftKey", "RightKey", "BrakeKey", "DownKey",
                             "CamerazoomKey", "GearRodKey", "GearBox"}) {
        if (name == skip) continue;
        objects += R"({"name": ")" + std::string(name) + R"(", "behaviours": [{"type": "ScreenImage"}]},)";
    }
    return R"({"objects": [)" + objects + R"({"name": "HUD", "behaviours": [{"type": "MobileControls"}]}]})";
}

PixelRect inset(Harness& h, const char* name) {
    return h.find(name)->getBehaviour<ScreenImage>()->pixelInset;
}

// The first step in SetUp lets the pictures take their sizes before a test touches the knob. At
// 1280 x 720 the knob then covers x from 1136.64 to 1168.64 and y from 482.4 to 500.4.
struct Lever : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(h.loadSceneJson(hudScene()));
        mc = h.find("HUD")->getBehaviour<MobileControls>();
        h.step();
    }
    float knobY() { return inset(h, "GearBox").y; }
    void dragTo(float y) {
        // The x of 1140 lies within the knob's width, so a drag moves the pointer straight up or
        // down the rod.
        h.movePointer({1140, y});
        h.step();
    }
    Harness h; // 1280 x 720
    MobileControls* mc = nullptr;
};

} // namespace

TEST(MobileControls, SizesEveryPictureForTheScreenItStartsOn) {
    struct Case {
        int w, h;
        float button, rodW, rodH, knobW, knobH, knobX, knobY, bottom, top;
    };
    // Sizes are whole pixels with the fraction dropped: a fifteenth of 1280 is 85.3 and gives 85,
    // and a twenty-fifth of 1920 is 76.8 and gives 76. Positions and bounds keep their fractions,
    // as in 0.67 * 720 = 482.4 for the knob's y.
    for (const Case& c : {Case{1280, 720, 85, 51, 256, 32, 18, 1136.64f, 482.4f, 374.4f, 576},
                          Case{1920, 1080, 128, 76, 384, 48, 27, 1704.96f, 723.6f, 561.6f, 864}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HarnessOptions o;
        o.width = c.w;
        o.height = c.h;
        Harness h(o);
        ASSERT_TRUE(h.loadSceneJson(hudScene()));
        h.step();
        for (const char* name : MobileControls::kButtonNames) {
            const PixelRect r = inset(h, name);
            EXPECT_EQ(r.x, 0.0f) << name;
            EXPECT_EQ(r.y, 0.0f) << name;
            EXPECT_EQ(r.width, c.button) << name;
            EXPECT_EQ(r.height, c.button) << name;
        }
        const PixelRect rod = inset(h, "GearRodKey");
        EXPECT_EQ(rod.width, c.rodW);
        EXPECT_EQ(rod.height, c.rodH);
        const PixelRect knob = inset(h, "GearBox");
        EXPECT_FLOAT_EQ(knob.x, c.knobX);
        EXPECT_FLOAT_EQ(knob.y, c.knobY);
        EXPECT_EQ(knob.width, c.knobW);
        EXPECT_EQ(knob.height, c.knobH);
        auto* mc = h.find("HUD")->getBehaviour<MobileControls>();
        EXPECT_FLOAT_EQ(mc->bottomBoundary, c.bottom);
        EXPECT_FLOAT_EQ(mc->topBoundary, c.top);
        EXPECT_EQ(mc->upBtn, h.find("UpKey")->getBehaviour<ScreenImage>());
        EXPECT_EQ(mc->breakBtn, h.find("BrakeKey")->getBehaviour<ScreenImage>());
        EXPECT_EQ(mc->gearBox, h.find("GearBox")->getBehaviour<ScreenImage>());
    }
}

TEST(MobileControls, BoundsGivenByTheSceneAreKept) {
    Harness h;
    std::string scene = hudScene();
    // The 24 characters replaced are exactly the matched type entry, so the two bounds are added
    // to the same JSON object.
    scene.replace(scene.find(R"("type": "MobileControls")"), 24,
                  R"("type": "MobileControls", "topBoundary": 600, "bottomBoundary": 300)");
    ASSERT_TRUE(h.loadSceneJson(scene));
    auto* mc = h.find("HUD")->getBehaviour<MobileControls>();
    EXPECT_EQ(mc->topBoundary, 600.0f);
    EXPECT_EQ(mc->bottomBoundary, 300.0f);
}

TEST(MobileControls, AMissingPictureIsNamedAndTheRestStillWork) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(hudScene("DownKey")));
    h.step(3);
    EXPECT_TRUE(h.log().contains("MobileControls: no screen picture named \"DownKey\""));
    EXPECT_EQ(inset(h, "UpKey").width, 85.0f);
    EXPECT_EQ(inset(h, "GearBox").width, 32.0f);
    Harness noKnob;
    ASSERT_TRUE(noKnob.loadSceneJson(hudScene("GearBox")));
    // This point would be on the knob if there were one; with no knob the press must grab nothing.
    noKnob.pressPointer({1140, 485});
    noKnob.step(3);
    EXPECT_FALSE(noKnob.find("HUD")->getBehaviour<MobileControls>()->mouseHold);
}

TEST_F(Lever, FollowsThePointerAtNineTenthsWithoutAJumpOnTheGrab) {
    h.pressPointer({1140, 485});
    h.step();
    EXPECT_TRUE(mc->mouseHold);
    EXPECT_TRUE(mc->temp);
    EXPECT_FLOAT_EQ(knobY(), 482.4f) << "y_diff is 0 in the frame of the grab";
    // The pointer rises 50 px from 485, and nine tenths of that is 45.
    dragTo(535);
    EXPECT_FLOAT_EQ(knobY(), 482.4f + 45.0f);
    EXPECT_FLOAT_EQ(mc->y_diff, 50.0f);
    dragTo(435);
    EXPECT_FLOAT_EQ(knobY(), 482.4f + 45.0f - 90.0f) << "100 px down moves the knob 90 px down";
    EXPECT_FLOAT_EQ(inset(h, "GearBox").x, 1136.64f);
    EXPECT_EQ(inset(h, "GearBox").width, 32.0f);
}

TEST_F(Lever, StopsAtItsBoundsAndTheDebugLineShowsTheUnclampedValue) {
    h.pressPointer({1140, 485});
    h.step();
    // The pointer rises 120 px from 485, and 0.9 * 120 = 108 is added to 482.4.
    dragTo(605); // +108 px on the knob: 590.4, above the top bound of 576
    EXPECT_TRUE(h.log().contains("screenHeight 720pixins: 590.4"));
    EXPECT_EQ(knobY(), 576.0f);
    EXPECT_EQ(mc->y_diff, 0.0f);
    // The move is measured from the pointer's last position, 605, and the knob's clamped one: 576
    // - 0.9 * 200 = 396. The overshoot above the bound is not carried over.
    dragTo(405); // -180 px on the knob: 396
    EXPECT_FLOAT_EQ(knobY(), 396.0f);
    dragTo(355); // -45 px: 351, below the bottom bound
    EXPECT_FLOAT_EQ(knobY(), 374.4f);
    EXPECT_EQ(mc->y_diff, 0.0f);
    dragTo(100); // still held far below the knob: it stays on the bound
    EXPECT_FLOAT_EQ(knobY(), 374.4f);
}

TEST_F(Lever, OnlyAPressThatReachesTheKnobMovesIt) {
    h.pressPointer({900, 485}); // beside the knob
    h.step();
    h.movePointer({900, 600});
    h.step();
    EXPECT_FALSE(mc->mouseHold);
    EXPECT_FLOAT_EQ(knobY(), 482.4f);
    EXPECT_FALSE(h.log().contains("pixins"));

    // The point (1150, 490) is inside the knob's rectangle. The travel before the grab does not
    // count, so the knob stays at 482.4 and the next 10 px move it by 9.
    h.movePointer({1150, 490}); // slides onto the knob while held: grabbed on arrival
    h.step();
    EXPECT_TRUE(mc->mouseHold);
    EXPECT_FLOAT_EQ(knobY(), 482.4f);
    dragTo(500);
    EXPECT_FLOAT_EQ(knobY(), 482.4f + 9.0f);
}

TEST_F(Lever, HeldStillItLogsEveryFrameAndStaysPut) {
    h.pressPointer({1140, 485});
    h.step();
    // Clearing drops the line logged in the frame of the grab, leaving exactly one line for each
    // of the 4 steps.
    h.log().clear();
    h.step(4);
    EXPECT_EQ(h.log().count("screenHeight 720pixins: 482.4"), 4u);
    EXPECT_FLOAT_EQ(knobY(), 482.4f);
}

TEST_F(Lever, ReleaseFreesTheKnobWhereItWasAndANewPressGrabsAgain) {
    h.pressPointer({1140, 485});
    h.step();
    dragTo(535);
    h.releasePointer();
    h.step();
    EXPECT_FALSE(mc->mouseHold);
    EXPECT_FALSE(mc->temp);
    // With the button up, pointer movement must leave the knob at 482.4 + 45 = 527.4.
    h.movePointer({1140, 300});
    h.step();
    EXPECT_FLOAT_EQ(knobY(), 527.4f);
    // The knob now covers y from 527.4 to 545.4, so 530 hits it while the old grab point of 485
    // would miss.
    h.pressPointer({1140, 530}); // on the knob where it now is
    h.step();
    EXPECT_TRUE(mc->mouseHold);
    dragTo(540);
    EXPECT_FLOAT_EQ(knobY(), 527.4f + 9.0f);
}

TEST(Speedcontrols, LogsTheSliderItHeldThenTakesItsOwn) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Other", "behaviours": [{"type": "UiSlider", "value": 0.25}]},
        {"name": "Bar", "behaviours": [{"type": "UiSlider", "value": 0.5}, {"type": "Speedcontrols", "bar": "/Other"}]},
        {"name": "Empty", "behaviours": [{"type": "Speedcontrols"}]}]})"));
    auto* sc = h.find("Bar")->getBehaviour<Speedcontrols>();
    // Calls the method by its name through reflection, which also proves that it is registered
    // there. The log shows the slider from /Other because the line is written before bar is
    // replaced.
    ASSERT_TRUE(callOperation(*sc, "scrollbarcontrol"));
    EXPECT_TRUE(h.log().contains("barvalue...." + h.find("Other")->getBehaviour<UiSlider>()->describe()));
    EXPECT_EQ(sc->bar, h.find("Bar")->getBehaviour<UiSlider>());

    auto* empty = h.find("Empty")->getBehaviour<Speedcontrols>();
    empty->scrollbarcontrol();
    // The count includes the earlier call on Bar. With no slider held, the line is the bare
    // prefix, which is why the whole line is matched next.
    EXPECT_EQ(h.log().count("barvalue...."), 2u);
    EXPECT_TRUE(h.log().containsLine("barvalue...."));
    EXPECT_EQ(empty->bar, nullptr) << "no slider on its own object";
}
