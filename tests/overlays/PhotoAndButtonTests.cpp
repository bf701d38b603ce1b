// The photo page's timeline and capture, saveScreenshot, the sound toggle across restarts, the help
// popup, the more-games button and banner.
#include <SDL2/SDL_image.h>

#include <filesystem>

#include "OverlayTestSupport.h"
#include "overlays/SceneShotPage.h"
#include "overlays/SmallButtons.h"
#include "overlays/SoundToggle.h"
#include "platform/audio/AudioSystem.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace kestrel::test {
namespace {

// Builds the photo page's scene as JSON text. The page's children are assembled in a loop, and
// each generated background ends in a comma, which stays valid JSON only because the menuup object
// follows the list. The two panels are authored off screen, at heights 1.5 and -0.5, while the
// four "poss" markers give their outer and inner places.
std::string photoPage() {
    std::string bgs;
    // Counts from 1 so that the names run from MainBg1 to MainBg10 and line up with the level
    // numbers.
    for (int i = 1; i <= 10; ++i)
        bgs += R"({"name": "MainBg)" + std::to_string(i) +
               R"(", "tag": "bg", "position": [0.5, 0.5, 0], "behaviours": [{"type": "ScreenImage"}]},)";
    return R"({"objects": [
      {"name": "pagedowndownposs", "position": [0.5, -0.5, 0]},
      {"name": "pagedownmainposs", "position": [0.5, 0.25, 0]},
      {"name": "pageupupposs", "position": [0.5, 1.5, 0]},
      {"name": "pageupmainposs", "position": [0.5, 0.8, 0]},
      {"name": "PhotoPage", "behaviours": [{"type": "SceneShotPage", "menuup": "/PhotoPage/menuup", "menudown": "/PhotoPage/menudown"}],
       "children": [)" +
           bgs + R"(
        {"name": "menuup", "position": [0.5, 1.5, 2], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 400, "height": 100}}]},
        {"name": "menudown", "position": [0.5, -0.5, 2], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 400, "height": 100}}],
         "children": [{"name": "NextBtn", "position": [0, 0, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 90, "height": 90}}]}]},
        {"name": "LeftFan", "position": [0.2, 0.5, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 64, "height": 64}}]},
        {"name": "Plane", "position": [0.5, 0.6, 1], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 1280, "height": 300}}]},
        {"name": "Fb", "position": [0.7, 0.2, 3], "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 90, "height": 90}}]}
       ]}
    ]})";
}

TEST(SceneShotPage, ShowsOnlyTheCurrentLevelsBackground) {
    // Level 10 is there because its name begins like MainBg1. Level 11 has no picture of its own,
    // so i == level is false for all ten and none of them may be found.
    for (int level : {7, 1, 10, 11}) {
        SCOPED_TRACE(level);
        resetLevelState(level);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(photoPage())) << h.lastError();
        h.step();
        // Looks for all ten names, not just the wanted one, so a background that stays behind
        // fails the test as surely as one that is missing.
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(h.find("MainBg" + std::to_string(i)) != nullptr, i == level) << "MainBg" << i;
    }
}

TEST(SceneShotPage, CapturesOneAndAThirdSecondsAfterStartWithThePanelsIn) {
    resetLevelState(7);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(photoPage()));
    const auto file = h.dataDir() / "KestrelScreenshot.jpg";
    auto* page = h.find("PhotoPage")->getBehaviour<SceneShotPage>();
    // Five steps of 0.02 s make 0.1 s of game time, enough for the countdown to be running but far
    // from done.
    h.step(5, 0.02f); // 0.1 s
    EXPECT_TRUE(page->countactive);
    // 58 more steps add 1.16 s and bring the total to 1.26 s. That leaves 0.04 s before the
    // capture is due, so small rounding errors in the summed step times can't tip the result.
    h.step(58, 0.02f); // 1.26 s of game time since start
    EXPECT_FALSE(std::filesystem::exists(file)) << "not before 1.3 s";
    // Four steps more reach 1.34 s, which is as far past the 1.3 s mark as the check before was
    // short of it.
    h.step(4, 0.02f);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The upper panel has come down from 1.5 to the height of pageupmainposs, and the lower one up
    // from -0.5 to that of pagedownmainposs. The tolerance of 0.003 is about two pixels on a
    // screen 720 high.
    EXPECT_NEAR(h.find("menuup")->transform().position().y, 0.8f, 0.003f);
    EXPECT_NEAR(h.find("menudown")->transform().position().y, 0.25f, 0.003f);
    // Decoding the file shows that it holds a whole picture and not merely that something was
    // written. The size checked is the full 1280 x 720 screen. The surface belongs to the caller,
    // hence the SDL_FreeSurface at the end.
    SDL_Surface* image = IMG_Load(file.string().c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 1280);
    EXPECT_EQ(image->h, 720);
    SDL_FreeSurface(image);
}

TEST(SceneShotPage, FrozenFromTheStartItNeverCaptures) {
    resetLevelState(2);
    Harness h;
    // Time is frozen before the scene loads, so not even the first frame can start the countdown.
    h.clock().setTimeScale(0.0f);
    ASSERT_TRUE(h.loadSceneJson(photoPage()));
    // Three seconds is more than twice the usual wait. With time frozen, countactive has to stay
    // false, where the test above finds it true after 0.1 s.
    h.stepSeconds(3.0f);
    EXPECT_FALSE(h.find("PhotoPage")->getBehaviour<SceneShotPage>()->countactive);
    EXPECT_FALSE(std::filesystem::exists(h.dataDir() / "KestrelScreenshot.jpg"));
}

TEST(SceneShotPage, PressesOnThePageChangeNothingFansTurnPerFrameAndTheSkyScrolls) {
    resetLevelState(2);
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(photoPage()));
    // Waits past the capture so that the panels have come to rest. Otherwise their own slide would
    // change the position compared below and look like an effect of the press.
    h.stepSeconds(1.5f);
    const Vec3 before = h.find("menudown")->transform().position();
    // In this scene both objects carry only a ScreenImage and no ScreenButton, so a press has
    // nothing to trigger. The level scene further down has objects of the same names that do act.
    for (const char* button : {"NextBtn", "Fb"})
        tapAt(h, centreOf(h, button));
    EXPECT_EQ(h.find("menudown")->transform().position(), before);
    EXPECT_NE(h.find("PhotoPage"), nullptr);
    // The sky picture's texture moves 10 widths per second of game time since the run started.
    EXPECT_NEAR(picture(h, "Plane")->textureOffset.x, h.clock().time() * 10.0f, 1e-3f);
    // The picture scrolls sideways only, so the vertical offset is compared exactly.
    EXPECT_EQ(picture(h, "Plane")->textureOffset.y, 0.0f);
    // 1000 degrees per frame is 280 past a full turn.
    const float z0 = h.find("LeftFan")->transform().localEulerAngles().z;
    // Exactly one frame, because the turn is counted per frame and not per second.
    h.step();
    const float z1 = h.find("LeftFan")->transform().localEulerAngles().z;
    // The difference of two angles can be negative and fmod keeps the sign of its first argument,
    // so 720 is added first. From 100 to 20 degrees, for example, gives -80 + 720 = 640, which
    // leaves 280.
    EXPECT_NEAR(std::fmod(z1 - z0 + 720.0f, 360.0f), 280.0f, 0.05f);
}

// The photo button of a level (level 2 through the level kit): frozen it does nothing; running it
// opens a page that captures 1.3 s later, whose share button saves a copy and whose next button
// closes it; the next opening captures anew.
TEST(PhotoPageOpener, OpensAPageThatCapturesSharesAndClosesInALevel) {
    resetLevelState(2);
    Harness h;
    ASSERT_TRUE(h.loadScene("level2")) << h.lastError();
    h.step();
    // Two files are involved: the page's own capture, and the copy that the share button writes
    // under another name.
    const auto shot = h.dataDir() / "KestrelScreenshot.jpg";
    const auto shared = h.dataDir() / "Screenshot_new.jpg";
    h.clock().setTimeScale(0.0f);
    tapAt(h, centreOf(h, "PhotoBtn"));
    EXPECT_EQ(h.find("PhotoPage"), nullptr) << "a frozen game would never reach the capture";
    h.clock().setTimeScale(1.0f);

    // The second round shows that closing the page leaves it able to open and capture again.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // Removes the capture of the round before, so that finding the file later proves a new one
        // was taken. In the first round there may be nothing to remove, which
        // std::filesystem::remove accepts.
        std::filesystem::remove(shot);
        tapAt(h, centreOf(h, "PhotoBtn"));
        ASSERT_NE(h.find("PhotoPage"), nullptr);
        EXPECT_NE(h.find("MainBg2"), nullptr);
        // Runs 0.1 s past the 1.3 s wait. The shared copy must still be absent then, since only
        // the press on Fb may write it.
        h.stepSeconds(1.4f);
        EXPECT_TRUE(std::filesystem::exists(shot));
        EXPECT_FALSE(std::filesystem::exists(shared));
        tapAt(h, centreOf(h, "Fb"));
        EXPECT_TRUE(std::filesystem::exists(shared));
        // Without this the check that no copy exists before the press would fail in the second
        // round.
        std::filesystem::remove(shared);
        tapAt(h, centreOf(h, "NextBtn"));
        EXPECT_EQ(h.find("PhotoPage"), nullptr);
        EXPECT_EQ(timeScale(h), 1.0f);
    }
}

TEST(saveScreenshot, HidesTheNoticeAndCapturesAtOnce) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Notice", "behaviours": [{"type": "ScreenImage"}]},
      {"name": "Saver", "behaviours": [{"type": "saveScreenshot", "picSave": "/Notice"}]}]})"));
    h.step();
    // Only the picture is switched off. The Notice object stays in the scene, so it can still be
    // looked up here.
    EXPECT_FALSE(picture(h, "Notice")->enabled());
    EXPECT_TRUE(std::filesystem::exists(h.dataDir() / "Screenshot_new.jpg"));
}

// --- Sound toggle ---------------------------------------------------------------------------------

const char* kToggle = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "behaviours": [{"type": "Camera"}]},
  {"name": "SoundIcon", "behaviours": [{"type": "SpriteRenderer"},
    {"type": "mute_sprite", "sprite1": "textures/overlays/sound-on.png", "sprite2": "textures/overlays/sound-off.png"},
    {"type": "BoxCollider", "size": [1, 1, 0.2]}, {"type": "mute"}]}]})";

// The three places where the sound choice shows: the audible volume, the icon and the stored
// preference. The tests compare them together so that none can drift from the others.
struct ToggleState {
    float volume;
    bool mutedIcon;
    std::string saved;
};

// Reads the choice for both kinds of icon. The named object must exist and carry a mute_sprite, as
// neither is checked here. With a sprite renderer the sprite itself is compared with sprite2;
// without one the picture's texture is compared with sprite2's texture.
ToggleState stateOf(Harness& h, const std::string& icon) {
    auto* toggle = h.find(icon)->getBehaviour<mute_sprite>();
    const bool muted = toggle->spriteRenderer ? toggle->spriteRenderer->sprite == toggle->sprite2
                                              : toggle->screenIcon->texture == toggle->sprite2->texture;
    return {h.audio().masterVolume(), muted, h.context().prefs->getString("muteon")};
}

// The menus' toggle is a sprite in the world with a collider; the levels' is a picture in the top
// bar of the pause page that takes presses (every level scene carries it through the level kit).
TEST(mute, TheChoiceFlipsOnEveryPressAndSurvivesARestart) {
    // One way the toggle appears: the label for failure messages, the object to look up, and
    // whether the real level scene or the small JSON scene is loaded.
    struct Case {
        const char* label;
        const char* icon;
        bool level;
    };
    for (const Case c :
         {Case{"sprite in the world", "SoundIcon", false}, Case{"level 2's top bar", "SoundBtn", true}}) {
        SCOPED_TRACE(c.label);
        resetLevelState(2);
        // Both harnesses below use this one folder, which is how the choice passes from the first
        // run to the second. The process id keeps test processes running side by side out of each
        // other's folder.
        const auto data =
            std::filesystem::temp_directory_path() / ("kestrel-mute-" + std::to_string(::getpid()));
        // A choice left over from an earlier run would make the first start muted, so the folder
        // is cleared first.
        std::filesystem::remove_all(data);
        auto load = [&](Harness& h) {
            if (c.level) return h.loadScene("level2");
            return h.loadSceneJson(kToggle);
        };
        // The sprite sits at the world's origin, straight ahead of the camera, so it appears at
        // the centre of the 1280 x 720 screen. The level's icon is a picture and is found by its
        // own rectangle.
        auto press = [&](Harness& h) { tapAt(h, c.level ? centreOf(h, c.icon) : Vec2{640, 360}); };
        {
            // The block ends this harness before the next one is built, which plays the part of
            // quitting and starting the game again.
            Harness h(withData(data));
            ASSERT_TRUE(load(h)) << h.lastError();
            h.step();
            EXPECT_TRUE(h.log().contains("sounddddddddddd"));
            auto s = stateOf(h, c.icon);
            EXPECT_EQ(s.volume, 1.0f);
            EXPECT_FALSE(s.mutedIcon);
            press(h);
            s = stateOf(h, c.icon);
            EXPECT_EQ(s.volume, 0.0f);
            EXPECT_TRUE(s.mutedIcon);
            // The preference is stored as the text "true" or "false", and the comparison is with
            // that text.
            EXPECT_EQ(s.saved, "true");
            EXPECT_EQ(timeScale(h), 1.0f) << "the press went to the toggle alone";
        }
        {
            Harness h(withData(data));
            // Full volume is set by hand first, so the zero found after the start can only come
            // from the saved choice.
            h.audio().setMasterVolume(1.0f);
            ASSERT_TRUE(load(h));
            h.step();
            EXPECT_TRUE(h.log().contains("in muteeeeeeeeee"));
            auto s = stateOf(h, c.icon);
            EXPECT_EQ(s.volume, 0.0f) << "the muted choice is restored at start";
            EXPECT_TRUE(s.mutedIcon);
            // A press on a restored muted icon must switch the sound back on, so the restored
            // state has to drive the next flip as well as the picture.
            press(h);
            s = stateOf(h, c.icon);
            EXPECT_EQ(s.volume, 1.0f);
            EXPECT_FALSE(s.mutedIcon);
            EXPECT_EQ(s.saved, "false");
        }
        std::filesystem::remove_all(data);
    }
}

// --- Help popup and more games ----------------------------------------------------------------------

TEST(helpnew, HoldsTheGameUntilItsButtonIsPressed) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Help", "behaviours": [{"type": "helpnew", "helppopup": "/Popup"}]},
      {"name": "Popup", "children": [{"name": "OkBtn", "position": [0.5, 0.3, 0],
        "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": -60, "y": -30, "width": 120, "height": 60}},
                       {"type": "ScreenButton", "Target": "/Help", "Operation": "Helpbtn"}]}]}]})"));
    h.step();
    EXPECT_EQ(timeScale(h), 0.0f);
    // The button's picture is centred on x = 0.5 * 1280 = 640 and reaches 60 pixels to either
    // side, from 580 to 700. A press at x = 100 misses it.
    tapAt(h, {100, 100});
    EXPECT_EQ(timeScale(h), 0.0f) << "a press off the button changes nothing";
    // The press has to get through while the time scale is 0, since the button is the way out of
    // the frozen state.
    tapAt(h, centreOf(h, "OkBtn"));
    EXPECT_EQ(timeScale(h), 1.0f);
    EXPECT_EQ(h.find("Popup"), nullptr);
}

TEST(moregamesBtn, NotesOnlyPressesOnItsPicture) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "More", "position": [0.5, 0.5, 0],
      "behaviours": [{"type": "ScreenImage", "pixelInset": {"x": 0, "y": 0, "width": 100, "height": 50}}, {"type": "moregamesBtn"}]}]})"));
    h.step();
    // The picture starts at x = 0.5 * 1280 = 640 with no inset, so 639 is one pixel to its left
    // and 640, pressed next, is its first column. The edge itself counts as inside.
    tapAt(h, {639, 360});
    EXPECT_FALSE(h.log().contains("moregames...."));
    tapAt(h, {640, 360});
    EXPECT_TRUE(h.log().contains("moregames...."));
}

TEST(closemoregames, FitsTheBannerHidesItOnCloseAndShowsItAgain) {
    Harness h(sized(1920, 1080));
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "banner", "behaviours": [{"type": "ScreenImage"}]},
      {"name": "webclose", "position": [0.5, 0.5, 4], "behaviours": [
        {"type": "ScreenImage", "pixelInset": {"x": -40, "y": -40, "width": 80, "height": 80}}, {"type": "closemoregames"}]}]})"));
    h.step();
    // The banner is authored without any size, so these numbers are the window's, filled in at
    // start.
    const PixelRect b = picture(h, "banner")->pixelInset;
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 1920);
    EXPECT_EQ(b.height, 1080);
    // The close button is moved from the middle to the upper right corner and keeps its depth of
    // 4. At 1920 x 1080 its centre lands near (1843, 1005), so its 40 pixels to each side still
    // fit on the screen.
    const Vec3 p = h.find("webclose")->transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.96f);
    EXPECT_NEAR(p.y, 0.931f, 0.0005f);
    EXPECT_EQ(p.z, 4.0f);
    EXPECT_FALSE(picture(h, "banner")->enabled()) << "hidden after start";
    EXPECT_FALSE(picture(h, "webclose")->enabled());

    auto* close = h.find("webclose")->getBehaviour<closemoregames>();
    // Called directly because this scene has no more-games button. It must bring back both
    // pictures, the banner and the close button itself.
    close->enableClose();
    EXPECT_TRUE(picture(h, "banner")->enabled());
    EXPECT_TRUE(picture(h, "webclose")->enabled());
    EXPECT_TRUE(h.log().contains("in close button action in  second if condaion"));
    tapAt(h, centreOf(h, "webclose"));
    EXPECT_TRUE(h.log().contains("closing the url"));
    EXPECT_FALSE(picture(h, "banner")->enabled());
    EXPECT_FALSE(picture(h, "webclose")->enabled());
}

// The title page as the game loads it: the more-games button shows the banner, which then takes
// every press until its close button hides it.
TEST(closemoregames, TheTitlePagesMoreGamesButtonShowsTheBannerOverThePage) {
    Harness h(sized(1920, 1080));
    ASSERT_TRUE(h.loadScene("Menu")) << h.lastError();
    h.stepSeconds(3.5f); // the buttons have slid in
    // These buttons are placed in the world, so their press points come from projecting their
    // positions through the main camera, whereas centreOf is used for screen pictures.
    auto onScreen = [&](const char* name) {
        const Vec3 p = Camera::main(h.context())->worldToScreenPoint(h.find(name)->transform().position());
        return Vec2{p.x, p.y};
    };
    EXPECT_FALSE(picture(h, "banner")->enabled());
    tapAt(h, onScreen("moregamesbtn"));
    ASSERT_TRUE(picture(h, "banner")->enabled());
    EXPECT_TRUE(picture(h, "webclose")->enabled());
    // Checks the rectangle as it ends up on screen, position included, because the banner must
    // cover the whole page to catch every press.
    const PixelRect b = picture(h, "banner")->screenRect();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 1920);
    EXPECT_EQ(b.height, 1080);

    tapAt(h, onScreen("playbtn"));
    // Gives a scene change the time it would need, so that still being on "Menu" means the press
    // was caught. The same press and the same wait after closing do lead to "Selectlevel".
    h.stepSeconds(0.5f);
    EXPECT_EQ(h.scenes().currentName(), "Menu") << "the banner covers the play button";
    tapAt(h, centreOf(h, "webclose"));
    EXPECT_FALSE(picture(h, "banner")->enabled());
    tapAt(h, onScreen("playbtn"));
    h.stepSeconds(0.5f);
    EXPECT_EQ(h.scenes().currentName(), "Selectlevel");
}

TEST(closemoregames, EnableCloseWithNoBannerWritesNothing) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        R"({"objects": [{"name": "X", "behaviours": [{"type": "ScreenImage"}, {"type": "closemoregames"}]}]})"));
    h.step();
    // There is no object called banner here. The call must cope with that: it writes no message
    // and leaves its own picture hidden, as it was after start.
    h.find("X")->getBehaviour<closemoregames>()->enableClose();
    EXPECT_FALSE(h.log().contains("condaion"));
    EXPECT_FALSE(picture(h, "X")->enabled());
}

} // namespace
} // namespace kestrel::test
