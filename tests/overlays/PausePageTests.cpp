// The pause page (pictures sized for the screen, panels sliding in, the freeze one second later,
// close, retry and home) and the pause menu (buttons and the Escape toggle).
#include <cmath>

#include "OverlayTestSupport.h"
#include "overlays/PausePages.h"
#include "overlays/pausemenu.h"
#include "platform/prefs/PrefsStore.h"

namespace kestrel::test {
namespace {

// A page in the shape the level scenes use: the pause button, the two panels (the lower one holding
// retry, home and close), the four height markers and a background.
const char* kPausePage = R"({"objects": [
  {"name": "pagedowndownposs", "position": [0.5, -0.5, 0]},
  {"name": "pagedownmainposs", "position": [0.5, 0.3, 0]},
  {"name": "pageupupposs", "position": [0.5, 1.5, 0]},
  {"name": "pageupmainposs", "position": [0.5, 0.75, 0]},
  {"name": "PausePage", "behaviours": [{"type": "PausePages", "pauseup": "/PausePage/pauseup", "pausedown": "/PausePage/pausedown"}],
   "children": [
    {"name": "PausePageBtn", "position": [0.95, 0.9, 5], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 64, "height": 64}}]},
    {"name": "Shade", "tag": "bg", "position": [0.5, 0.5, 1], "behaviours": [{"type": "ScreenImage"}]},
    {"name": "pauseup", "position": [0.5, 1.5, 2], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 256, "height": 128}}]},
    {"name": "pausedown", "position": [0.5, -0.5, 2], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 512, "height": 160}}],
     "children": [
      {"name": "RetryBtn", "position": [-0.15, 0, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
      {"name": "HomeBtn", "position": [0, 0, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]},
      {"name": "CloseBtn", "position": [0.15, 0, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 100}}]}
     ]}
   ]}
]})";

// Looks the page up by object name and dereferences the result unchecked, so a scene with an
// object called PausePage must already be loaded. Call it afresh rather than keep the pointer,
// since Retry and Home replace the scene.
PausePages* page(Harness& h) {
    return h.find("PausePage")->getBehaviour<PausePages>();
}

// Runs the same layout on three screen sizes and reads back the pixel insets. A panel keeps its
// 2:1 shape and takes a fifth of the screen width whatever the height, while a picture tagged "bg"
// is stretched to the full screen.
TEST(PausePages, PicturesKeepTheirShapeAndBackgroundsCoverTheScreen) {
    struct Case {
        int width, height;
        PixelRect panel;      // authored 256 x 128
        PixelRect background; // tagged "bg"
    };
    // Worked for the tall screen: 256 of 1280 is 0.2, so the panel is 1081 * 0.2 = 216.2 wide and
    // half that, 108.1, high; the 2340 plays no part. Each rectangle is centred on its object,
    // hence x and y of minus half the size. The background's half width of 540.5 is expected as a
    // whole -540.
    const Case cases[] = {
        {1920, 1080, {-192, -96, 384, 192}, {-960, -540, 1920, 1080}},
        {1280, 720, {-128, -64, 256, 128}, {-640, -360, 1280, 720}},
        {1081, 2340, {-108.1f, -54.05f, 216.2f, 108.1f}, {-540, -1170, 1081, 2340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The level values are static and outlive a harness, so they are set before the scene is
        // loaded and its behaviours start.
        resetLevelState();
        Harness h(sized(c.width, c.height));
        ASSERT_TRUE(h.loadSceneJson(kPausePage)) << h.lastError();
        h.step();
        const PixelRect p = picture(h, "pauseup")->pixelInset;
        EXPECT_NEAR(p.x, c.panel.x, 0.01f);
        EXPECT_NEAR(p.y, c.panel.y, 0.01f);
        EXPECT_NEAR(p.width, c.panel.width, 0.01f);
        EXPECT_NEAR(p.height, c.panel.height, 0.01f);
        // Background numbers are whole pixels and compared exactly; the panel's are fractions and
        // get a small tolerance.
        const PixelRect b = picture(h, "Shade")->pixelInset;
        EXPECT_EQ(b.x, c.background.x);
        EXPECT_EQ(b.y, c.background.y);
        EXPECT_EQ(b.width, c.background.width);
        EXPECT_EQ(b.height, c.background.height);
        // The working values are those of the last non-background picture (CloseBtn, 100 x 100).
        EXPECT_FLOAT_EQ(page(h)->xval, 1.0f);
        // 480 * 100 / 1280 = 37.5. The figure is the same for all three cases, so the working
        // values depend on the picture's authored size and not on the screen.
        EXPECT_FLOAT_EQ(page(h)->xdashval, 37.5f);
    }
}

// Needs no scene: the arithmetic is called on a bare PausePages. Each result feeds the next, so
// the order of the calculations matters.
TEST(PausePages, LayoutOperationsComputeInTheirOwnOrder) {
    PausePages p;
    // 256 / 128 = 2 is the shape, 480 * 256 / 1280 = 96 the scaled width, 480 / 96 = 5 the width
    // divisor and 5 * 2 = 10 the height divisor. On a 1280 wide screen that gives back 1280 / 5 =
    // 256 by 1280 / 10 = 128.
    p.buttoncalculations(256, 128, 1280, 480);
    EXPECT_FLOAT_EQ(p.xval, 2.0f);
    EXPECT_FLOAT_EQ(p.xdashval, 96.0f);
    EXPECT_FLOAT_EQ(p.ydashval, 5.0f);
    EXPECT_FLOAT_EQ(p.zval, 10.0f);
    // ydashfun uses its argument, not the field.
    p.ydashfun(480, 48);
    // 480 / 48 = 10; dividing by the stored xdashval of 96 would have given 5 again.
    EXPECT_FLOAT_EQ(p.ydashval, 10.0f);
}

// Pins the hit test as half-open: a point counts from x up to but not including x + width, and
// likewise for y. Two buttons that share an edge therefore never both answer one press.
TEST(PausePages, ButtonEdgesLeftAndBottomCountRightAndTopDoNot) {
    resetLevelState();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPausePage));
    h.step();
    const PixelRect r = picture(h, "CloseBtn")->screenRect();
    struct Case {
        Vec2 at;
        bool counts;
    };
    const float midX = r.x + 0.5f * r.width, midY = r.y + 0.5f * r.height;
    const Case cases[] = {{{r.x, midY}, true},
                          {{midX, r.y}, true},
                          {{r.x + r.width, midY}, false},
                          {{midX, r.y + r.height}, false},
                          {{r.x - 0.5f, midY}, false}};
    for (const Case& c : cases) {
        // Freezing first makes the hit visible: a press that counts as Close sets the scale back
        // to 1, and a miss leaves it at 0. It has to be repeated for each case because a hit
        // undoes it.
        h.clock().setTimeScale(0.0f);
        page(h)->ButtonsFuntionality(c.at);
        EXPECT_EQ(timeScale(h), c.counts ? 1.0f : 0.0f) << "press at " << c.at.x << ", " << c.at.y;
    }
}

// Follows one full pause and resume through real pointer taps. The end heights come from the
// marker objects in the scene: 0.75 and 0.3 when in, 1.5 and -0.5 when out.
TEST(PausePages, PausePressSlidesThePanelsInAndFreezesOneSecondLater) {
    resetLevelState(3);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPausePage));
    h.step();
    ASSERT_EQ(timeScale(h), 1.0f) << "only level 1 opens frozen";
    EXPECT_TRUE(h.log().contains("3vvvvvvv"));
    tapAt(h, centreOf(h, "PausePageBtn"));
    // The two waits bracket the one second delay: still running after about 0.9 s, frozen after
    // about 1.1 s. The panels must arrive before the freeze, because they move on game time and
    // would otherwise stop halfway.
    h.stepSeconds(0.9f);
    EXPECT_EQ(timeScale(h), 1.0f);
    h.stepSeconds(0.2f);
    EXPECT_EQ(timeScale(h), 0.0f);
    EXPECT_NEAR(h.find("pauseup")->transform().position().y, 0.75f, 0.002f);
    EXPECT_NEAR(h.find("pausedown")->transform().position().y, 0.3f, 0.002f);
    h.stepSeconds(2.0f);
    EXPECT_NEAR(h.find("pausedown")->transform().position().y, 0.3f, 0.002f) << "frozen panels stay put";

    // Close resumes at once and the panels slide back out on game time.
    tapAt(h, centreOf(h, "CloseBtn"));
    EXPECT_EQ(timeScale(h), 1.0f);
    h.stepSeconds(1.2f);
    EXPECT_NEAR(h.find("pauseup")->transform().position().y, 1.5f, 0.002f);
    EXPECT_NEAR(h.find("pausedown")->transform().position().y, -0.5f, 0.002f);
    EXPECT_EQ(timeScale(h), 1.0f);
}

// The shipped page veils the level (HUD and all) while its panels are in: a dark picture over the
// whole screen, drawn above the HUD and below the panels, darkening as they slide in and gone once
// they are out again.
TEST(PausePages, AVeilCoversTheLevelWhileThePanelsAreIn) {
    resetLevelState(3);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"prefab": "prefabs/overlays/pause-page.json"}]})"))
        << h.lastError();
    h.step();
    // These pointers are kept across the steps below, which is fine as long as the scene is not
    // replaced. The local named picture also hides the helper function of that name for the rest
    // of the test.
    SceneObject* veil = h.scene()->find("PausePage/PauseVeil");
    ASSERT_NE(veil, nullptr);
    auto* picture = veil->getBehaviour<ScreenImage>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->enabled()) << "nothing over the level in play";
    EXPECT_FALSE(picture->takesPresses);

    tapAt(h, centreOf(h, "PausePageBtn"));
    // Samples the veil early in the slide, so that the later alpha of about 0.6 can be shown to
    // have grown from a smaller value.
    h.stepSeconds(0.1f);
    const float early = picture->color.a;
    EXPECT_TRUE(picture->enabled());
    h.stepSeconds(1.2f);
    ASSERT_EQ(timeScale(h), 0.0f);
    EXPECT_GT(picture->color.a, early) << "darkens as the panels slide in";
    EXPECT_NEAR(picture->color.a, 0.6f, 0.01f);
    // The harness screen is 1280 x 720 here. The veil may reach past the edges but must not leave
    // a strip uncovered.
    const PixelRect r = picture->screenRect();
    EXPECT_LE(r.x, 0.0f);
    EXPECT_LE(r.y, 0.0f);
    EXPECT_GE(r.x + r.width, 1280.0f);
    EXPECT_GE(r.y + r.height, 720.0f);
    const float z = veil->transform().position().z;
    EXPECT_GT(z, 2.0f) << "above the HUD's pictures and texts";
    EXPECT_LT(z, h.scene()->find("PausePage/pausedown")->transform().position().z) << "below the panels";

    tapAt(h, centreOf(h, "CloseBtn"));
    h.stepSeconds(1.2f);
    EXPECT_FALSE(picture->enabled());
}

TEST(PausePages, CloseDuringTheSlideInCancelsThePendingFreeze) {
    resetLevelState(2);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPausePage));
    h.step();
    tapAt(h, centreOf(h, "PausePageBtn"));
    h.stepSeconds(0.3f);
    // Pressed directly instead of with tapAt, so no frame passes between measuring the moving
    // button and testing the point. The 1.5 s that follow run well past the moment of the freeze,
    // which would show as a scale of 0 had it stayed pending.
    page(h)->ButtonsFuntionality(centreOf(h, "CloseBtn"));
    h.stepSeconds(1.5f);
    EXPECT_EQ(timeScale(h), 1.0f);
    EXPECT_NEAR(h.find("pausedown")->transform().position().y, -0.5f, 0.002f);
}

// In level 1 the page starts with lvlhelp set and time stopped. The pause button must then do
// nothing, while Close still starts the game.
TEST(PausePages, LevelOneOpensFrozenWithAnInertPauseButton) {
    resetLevelState(1);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPausePage));
    h.step();
    EXPECT_TRUE(page(h)->lvlhelp);
    EXPECT_EQ(timeScale(h), 0.0f);
    const float hiddenY = h.find("pauseup")->transform().position().y;
    page(h)->ButtonsFuntionality(centreOf(h, "PausePageBtn"));
    // Time is started by hand because a slide or a delayed freeze could not show itself while the
    // clock stands still.
    h.clock().setTimeScale(1.0f);
    h.stepSeconds(1.5f);
    EXPECT_EQ(h.find("pauseup")->transform().position().y, hiddenY) << "no slide in level 1";
    EXPECT_EQ(timeScale(h), 1.0f) << "no freeze pending";
    h.clock().setTimeScale(0.0f);
    page(h)->ButtonsFuntionality(centreOf(h, "CloseBtn"));
    EXPECT_EQ(timeScale(h), 1.0f);
}

// Both buttons clear the coins and score and restart time at once, but the new scene is current
// only after the next step. Retry builds its target from the level number, so level 4 gives
// "level4".
TEST(PausePages, RetryAndHomeLeaveWithTheLevelZeroedAndTimeRunning) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case c : {Case{"RetryBtn", "level4"}, Case{"HomeBtn", "Menu"}}) {
        SCOPED_TRACE(c.button);
        resetLevelState(4);
        Harness h;
        useStandInScenes(h);
        ASSERT_TRUE(h.loadSceneJson(kPausePage));
        h.step();
        // Set after the page has started, and to values other than zero, so the zeros checked
        // below must come from the button.
        MenuPage::lvlcoins = 3.0f;
        MenuPage::lvlscore = 300;
        h.clock().setTimeScale(0.0f);
        page(h)->ButtonsFuntionality(centreOf(h, c.button));
        EXPECT_EQ(timeScale(h), 1.0f);
        EXPECT_EQ(MenuPage::lvlcoins, 0.0f);
        EXPECT_EQ(MenuPage::lvlscore, 0);
        h.step();
        EXPECT_EQ(h.scenes().currentName(), c.scene);
    }
}

// --- The pause menu ---------------------------------------------------------------------------------

const char* kPauseMenu = R"({"objects": [
  {"name": "Ads", "behaviours": [{"type": "NotedAds"}]},
  {"name": "UI", "behaviours": [{"type": "pausemenu", "ResumeMenuParent": "/UI/Overlay", "Pausemenu": "/UI/InPlay"}],
   "children": [
    {"name": "InPlay", "children": [
      {"name": "Pause", "position": [0.95, 0.9, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": -32, "y": -32, "width": 64, "height": 64}},
        {"type": "pausemenuButton", "menu": "/UI"}]}]},
    {"name": "Overlay", "children": [
      {"name": "Resume", "position": [0.5, 0.6, 0], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": -50, "y": -20, "width": 100, "height": 40}},
        {"type": "pausemenuButton", "menu": "/UI"}]}]}
   ]}
]})";

pausemenu* menu(Harness& h) {
    return h.find("UI")->getBehaviour<pausemenu>();
}

// Relies on find passing over hidden objects: Overlay stays in the scene all along, yet is not
// found while the menu keeps it hidden.
bool shown(Harness& h, const char* name) {
    return h.find(name) != nullptr;
}

// The key toggles between two states, each with its own parent object visible: InPlay while
// running, Overlay while frozen. Unlike the on-screen button, this way of pausing must leave the
// list of ad placements empty.
TEST(pausemenu, EscapeTwicePausesThenResumesWithNoAd) {
    resetLevelState();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPauseMenu));
    h.step();
    EXPECT_FALSE(shown(h, "Overlay")) << "start hides the overlay";
    h.tapKey(Key::Escape);
    h.step();
    EXPECT_EQ(timeScale(h), 0.0f);
    EXPECT_TRUE(shown(h, "Overlay"));
    EXPECT_FALSE(shown(h, "InPlay"));
    h.tapKey(Key::Escape);
    h.step();
    EXPECT_EQ(timeScale(h), 1.0f);
    EXPECT_FALSE(shown(h, "Overlay"));
    EXPECT_TRUE(shown(h, "InPlay"));
    EXPECT_TRUE(NotedAds::placements.empty());
}

TEST(pausemenu, ButtonsPauseWithAnAdAndResume) {
    resetLevelState();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kPauseMenu));
    h.step();
    tapAt(h, centreOf(h, "Pause"));
    EXPECT_EQ(timeScale(h), 0.0f);
    EXPECT_TRUE(h.log().contains("pausebtn...."));
    // Comparing the whole list also proves that a single tap asks for a single ad.
    ASSERT_EQ(NotedAds::placements, std::vector<std::string>{"pause"});
    // Stops the test here if the overlay is missing, since centreOf could not find Resume and the
    // next tap would land at (-1, -1).
    ASSERT_TRUE(shown(h, "Overlay"));
    tapAt(h, centreOf(h, "Resume"));
    EXPECT_EQ(timeScale(h), 1.0f);
    EXPECT_TRUE(shown(h, "InPlay"));
    menu(h)->OnButtonClick("pause"); // names are case-sensitive
    EXPECT_EQ(timeScale(h), 1.0f);
}

TEST(pausemenu, RetryReloadsTheSameSceneAndHomeGoesToTheMenuAfterAnAd) {
    resetLevelState();
    {
        Harness h;
        useStandInScenes(h);
        ASSERT_TRUE(h.loadSceneJson(kPauseMenu, "level6"));
        h.step();
        // Retry comes back to a scene of the same name, so the name alone cannot show a reload;
        // the load count, taken after the first load, can.
        const int loads = h.scenes().loadCount();
        h.clock().setTimeScale(0.0f);
        menu(h)->OnButtonClick("Retry");
        EXPECT_EQ(timeScale(h), 1.0f);
        EXPECT_TRUE(h.log().contains("play btn Clicked"));
        // Health is already back at 3 in the stored preferences before the step that performs the
        // reload.
        EXPECT_EQ(h.context().prefs->getInt("health"), 3);
        h.step();
        EXPECT_EQ(h.scenes().loadCount(), loads + 1);
        EXPECT_EQ(h.scenes().currentName(), "level6");
    }
    {
        Harness h;
        useStandInScenes(h);
        ASSERT_TRUE(h.loadSceneJson(kPauseMenu));
        h.step();
        menu(h)->OnButtonClick("Home");
        // The placements list is static and was cleared once, before both blocks, so the check
        // looks at its last entry and not at the whole list.
        EXPECT_EQ(NotedAds::placements.back(), "pause");
        EXPECT_TRUE(h.log().contains("homebtn...."));
        h.step();
        EXPECT_EQ(h.scenes().currentName(), "Menu");
    }
}

} // namespace
} // namespace kestrel::test
