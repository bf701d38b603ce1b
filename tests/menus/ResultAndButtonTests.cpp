// Result screens (banking, raising, showing), the button dispatch (pulse, double taps, ad order)
// and the flat pages' opening animations and clouds.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "gamestate/GameEnums.h"
#include "menus/FrontPages.h"
#include "menus/Onbtnclick.h"
#include "menus/ResultScreens.h"
#include "menus/selectedBikeData.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

// Drives pages through a Harness whose clock moves only when stepped, then checks what reached the
// stored preferences, the MenuPage and Loading statics, the scene manager and the log. The statics
// outlive a scene and a harness, so each test resets them first. Level and score are set before a
// result scene is loaded, because opening it banks them. Buttons are tapped where the main camera
// shows them and act only after their pulse, so taps are followed by enough steps for it to end.
// Texts are read by object name, with "<missing>" standing in for an absent one.
std::string shown(Harness& h, const char* name) {
    SceneObject* o = h.find(name);
    auto* t = o ? o->getBehaviour<WorldText>() : nullptr;
    return t ? t->text : "<missing>";
}

// The test framework builds a new fixture, and with it a new harness, for each test; only the
// statics have to be put back by hand.
class ResultScreen : public ::testing::Test {
  protected:
    void SetUp() override { resetGameState(); }
    PrefsStore& prefs() { return *h.context().prefs; }
    void enter(const char* scene) {
        ASSERT_TRUE(h.loadScene(scene)) << h.lastError();
        // One step runs the page's start, which does the banking and writes the texts.
        h.step();
    }
    Harness h;
};

// Opening the page adds the level's score to the stored total and sets the current and the highest
// unlocked level. Preferences, statics and texts are all checked, as they have to agree.
TEST_F(ResultScreen, BanksRaisesAndShows) {
    struct Case {
        const char* scene;
        int level, coins, totalBefore, unlockedBefore; // unlockedBefore < 0: key absent
        int shownTotal, unlockedAfter, levelAfter;
    };
    // First row: level 2 with 4 coins scores 400, so the total goes from 0 to 400 and both the
    // level and the stored unlock become 3. LevelFail banks the score too but leaves the level
    // alone: 1000 + 200 = 1200, still level 5. Gamewins counts on past level 10 to 11.
    const Case cases[] = {
        {"LevelComplete", 2, 4, 0, 2, 400, 3, 3},
        {"LevelComplete", 3, 1, 50, 7, 150, 7, 4}, // a lower level never lowers the stored one
        {"LevelComplete", 1, 0, 0, -1, 0, 2, 2},   // fresh install
        {"LevelFail", 5, 2, 1000, 5, 1200, 5, 5},
        {"LevelFail", 1, 3, 0, -1, 300, 1, 1}, // fresh install: failing level 1 stores 1
        {"Gamewins", 10, 15, 2000, 10, 3500, 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " after level " + std::to_string(c.level));
        // A new harness for each case, so that no key stored by the case before is left where a
        // row wants it absent.
        Harness fresh;
        PrefsStore& p = *fresh.context().prefs;
        p.setInt(GameEnums::Totalscore, c.totalBefore);
        // A negative entry writes nothing, because an absent key is a different starting point
        // from a stored 0.
        if (c.unlockedBefore >= 0) p.setInt(GameEnums::TotalUnlockedLevs, c.unlockedBefore);
        MenuPage::currentLevel = c.level;
        MenuPage::lvlscore = c.coins * 100;
        ASSERT_TRUE(fresh.loadScene(c.scene)) << fresh.lastError();
        fresh.step();
        EXPECT_EQ(shown(fresh, "lvlScoreTxt"), std::to_string(c.coins * 100));
        EXPECT_EQ(shown(fresh, "totalScoreTxt"), std::to_string(c.shownTotal));
        EXPECT_EQ(p.getInt(GameEnums::Totalscore), c.shownTotal);
        EXPECT_EQ(MenuPage::totalscore, c.shownTotal);
        EXPECT_EQ(p.getInt(GameEnums::TotalUnlockedLevs), c.unlockedAfter);
        EXPECT_EQ(MenuPage::currentLevel, c.levelAfter);
    }
}

// Banking is tied to opening the page, with no memory of having been done: each entry counts
// again.
TEST_F(ResultScreen, EnteringTwiceBanksTwiceAndRaisesTwice) {
    struct Case {
        const char* scene;
        int levelAfterTwo;
        int unlockedAfterTwo;
    };
    // All three start at level 3 with no stored unlock. Two entries take the winning pages through
    // 4 to 5, while the failed page stores 3 and stays there.
    for (auto [scene, levelAfter, unlockedAfter] :
         {Case{"LevelComplete", 5, 5}, Case{"Gamewins", 5, 5}, Case{"LevelFail", 3, 3}}) {
        SCOPED_TRACE(scene);
        Harness fresh;
        MenuPage::currentLevel = 3;
        MenuPage::lvlscore = 200;
        // Both rounds use one harness, so the second finds the preferences the first one left: 200
        // + 200 = 400.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(fresh.loadScene(scene));
            fresh.step();
        }
        EXPECT_EQ(fresh.context().prefs->getInt(GameEnums::Totalscore), 400);
        EXPECT_EQ(shown(fresh, "totalScoreTxt"), "400");
        EXPECT_EQ(MenuPage::currentLevel, levelAfter);
        EXPECT_EQ(fresh.context().prefs->getInt(GameEnums::TotalUnlockedLevs), unlockedAfter);
    }
}

TEST_F(ResultScreen, FailedScreenMovesItsButtonsBeforeTheScoresAreWritten) {
    MenuPage::lvlscore = 300;
    enter("LevelFail");
    // The entrance put the retry button at x = 10 and flat in the very start step.
    SceneObject* retry = h.find("retrybtn");
    ASSERT_NE(retry, nullptr);
    // After the single step in enter, two tweens already hold the button while its scale is still
    // 0: the entrance is set up but has not yet brought it in.
    EXPECT_EQ(Tweener::count(*retry), 2);
    EXPECT_FLOAT_EQ(retry->transform().localScale().x, 0.0f);
    EXPECT_EQ(shown(h, "lvlScoreTxt"), "300");
}

TEST_F(ResultScreen, NextGoesThroughLoadingToTheMenuWithTheScoreCleared) {
    // Both start above 0, so that the clearing further down can be seen.
    MenuPage::lvlscore = 200;
    MenuPage::lvlcoins = 2;
    enter("LevelComplete");
    // Lets the entrance finish, since tap aims at where the button is at that moment.
    h.stepSeconds(2.0f);
    tap(h, "nextbtn");
    // Longer than the 0.2 s pulse, so the button has acted and the Loading scene is open. That
    // page then goes on by itself to the scene named in Loading::levelName, within the next 0.3 s.
    h.stepSeconds(0.25f);
    EXPECT_EQ(Loading::levelName, "Menu");
    EXPECT_EQ(MenuPage::lvlscore, 0);
    EXPECT_EQ(MenuPage::lvlcoins, 0.0f);
    EXPECT_EQ(h.scenes().currentName(), "Loading");
    h.stepSeconds(0.3f);
    EXPECT_EQ(h.scenes().currentName(), "Menu");
}

TEST_F(ResultScreen, RetryReloadsTheLevelByItsLowerCaseName) {
    MenuPage::currentLevel = 6;
    MenuPage::lvlscore = 300;
    enter("LevelFail");
    h.stepSeconds(2.0f);
    tap(h, "retrybtn");
    h.stepSeconds(0.25f);
    // The name is built from the level number, 6 giving "level6", and failing has not changed that
    // number.
    EXPECT_EQ(Loading::levelName, "level6");
    EXPECT_EQ(MenuPage::lvlscore, 0);
    EXPECT_TRUE(h.log().contains("retrybtn..."));
}

// --- Button dispatch ------------------------------------------------------------------------------

constexpr const char* kButtonScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "behaviours": [{"type": "Camera"}]},
  {"name": "Ads", "behaviours": [{"type": "RecordingAds"}]},
  {"name": "playbtn", "behaviours": [{"type": "BoxCollider", "size": [2, 1, 0.5]}, {"type": "Onbtnclick"}]},
  {"name": "settingsbtn", "position": [0, 2, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 1, 0.5]}, {"type": "Onbtnclick"}]},
  {"name": "storebtn", "position": [0, -2, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 1, 0.5]}, {"type": "Onbtnclick"}]},
  {"name": "moregamesbtn", "position": [-4, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 1, 0.5]}, {"type": "Onbtnclick"}]},
  {"name": "Play btn", "position": [4, 0, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 1, 0.5]}, {"type": "Onbtnclick"}]}
]})";

// Puts the buttons in a bare scene without entrance animations, so they can be tapped at once. The
// recorded ad calls are static and outlive the harness, so they are cleared before each test.
class ButtonDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGameState();
        RecordingAds::calls.clear();
        ASSERT_TRUE(h.loadSceneJson(kButtonScene)) << h.lastError();
        h.step();
    }
    Harness h;
};

TEST_F(ButtonDispatch, ActsWhenThePulseEnds) {
    const Vec2 at = screenPointOf(h, "playbtn");
    h.pressPointer(at);
    h.step();
    h.releasePointer();
    // Taken after the frame with the pointer down, so the 0.2 s below counts from the release.
    const double pressedAt = h.clock().timePrecise();
    SceneObject* button = h.find("playbtn");
    bool pulsed = false;
    // The limit of one second ends the loop even if the button never acts; the time check below
    // then fails.
    while (!h.log().contains("playbtn...") && h.clock().timePrecise() - pressedAt < 1.0) {
        h.step();
        pulsed = pulsed || button->transform().localScale().x != 1.0f;
        // In no frame may a load be pending before the button has logged its action, so nothing is
        // requested while the pulse still runs.
        EXPECT_FALSE(h.scenes().hasPendingLoad() && !h.log().contains("playbtn..."));
    }
    EXPECT_TRUE(pulsed);
    // The clock moves in whole frames, hence a tolerance of one and a half of them, 0.025 s.
    EXPECT_NEAR(h.clock().timePrecise() - pressedAt, 0.2, 1.5 / 60.0);
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 1.0f) << "the pulse ends where it started";
    // The load was only requested so far; the next step carries it out.
    h.step();
    EXPECT_EQ(h.scenes().currentName(), "Selectlevel");
}

// A button ignores taps while its pulse runs and listens again once it has ended.
TEST_F(ButtonDispatch, DoubleTapActsOnceAndALaterTapAgain) {
    struct Case {
        float gapSeconds;
        std::size_t actions;
    };
    // A gap of 0.1 s falls inside the 0.2 s pulse and one of 0.3 s after it. The moregames button
    // suits this because it leaves the scene in place for the second tap.
    for (auto [gap, actions] : {Case{0.1f, 1}, Case{0.3f, 2}}) {
        SCOPED_TRACE("second tap after " + std::to_string(gap) + " s");
        RecordingAds::calls.clear();
        h.log().clear();
        tap(h, "moregamesbtn");
        h.stepSeconds(gap);
        tap(h, "moregamesbtn");
        // Gives a second pulse time to end, so that a second action would have been counted.
        h.stepSeconds(0.4f);
        EXPECT_EQ(RecordingAds::calls.size(), actions);
        EXPECT_EQ(h.log().count("moregames...."), actions);
    }
}

TEST_F(ButtonDispatch, StoreLoadsBeforeItsAdAndSettingsAsksFirst) {
    tap(h, "storebtn");
    // Just past the 0.2 s pulse, so the action has run.
    h.stepSeconds(0.21f);
    ASSERT_EQ(RecordingAds::calls.size(), 1u);
    EXPECT_EQ(RecordingAds::calls[0].what, "menu");
    EXPECT_TRUE(RecordingAds::calls[0].loadPending) << "the store scene is requested before the ad";

    // The store tap asked for another scene, so the buttons are loaded afresh for the settings
    // half.
    ASSERT_TRUE(h.loadSceneJson(kButtonScene));
    h.step();
    RecordingAds::calls.clear();
    tap(h, "settingsbtn");
    h.stepSeconds(0.21f);
    ASSERT_EQ(RecordingAds::calls.size(), 1u);
    EXPECT_EQ(RecordingAds::calls[0].what, "menu");
    EXPECT_FALSE(RecordingAds::calls[0].loadPending) << "the settings ad comes before its scene";
    EXPECT_TRUE(h.log().contains("settingsbtn..."));
}

TEST_F(ButtonDispatch, UnknownNamesAndMissingPagesDoNothing) {
    // Pages that were open before leave no handle behind once their scene has gone.
    for (const char* page : {"LevelComplete", "Selectlevel", "TruckSelection"}) {
        // Opening these pages fills the static handles checked at the end, so finding them null
        // there shows that they were cleared and not merely never set.
        ASSERT_TRUE(h.loadScene(page));
        h.step();
    }
    ASSERT_TRUE(h.loadSceneJson(kButtonScene));
    h.step();
    // The space and the capital make this a different name from "playbtn", and names are matched
    // exactly.
    tap(h, "Play btn");
    h.stepSeconds(0.4f);
    EXPECT_FALSE(h.scenes().hasPendingLoad());
    EXPECT_EQ(h.scenes().currentName(), "Test");
    // Arrows and next without their page: the handles are empty, nothing happens.
    auto& b = h.find("Play btn")->addBehaviour<Onbtnclick>();
    // Sets the name and calls the action directly, without a tap or a pulse, as these buttons are
    // not in this scene.
    for (const char* name : {"nextbtn", "arrowright", "arrowleft", "arrowrighttsel", "arrowlefttsel"}) {
        b.btn = name;
        b.btnfun();
    }
    EXPECT_EQ(Levelcomplete::obj, nullptr);
    EXPECT_EQ(selectlevel::obj, nullptr);
    EXPECT_EQ(selectedBikeData::obj, nullptr);
    // A load requested by one of the calls would be carried out in this step and change the scene
    // name.
    h.step();
    EXPECT_EQ(h.scenes().currentName(), "Test");
}

TEST(AdService, NoServiceMeansNoAdCallsAndNoHarm) {
    resetGameState();
    // Earlier tests in the same process put a RecordingAds here, so this also checks that none
    // stayed behind when its scene went.
    ASSERT_EQ(GameConfigs::mee, nullptr);
    Harness h;
    ASSERT_TRUE(h.loadScene("Settings"));
    h.stepSeconds(2.0f);
    tap(h, "moregamesbtn");
    h.stepSeconds(0.3f);
    EXPECT_TRUE(h.log().contains("moregames...."));
    EXPECT_EQ(h.scenes().currentName(), "Settings");
}

// --- Flat pages -----------------------------------------------------------------------------------

TEST(FlatPages, TitleButtonsArriveOneAfterAnother) {
    resetGameState();
    Harness h;
    ASSERT_TRUE(h.loadScene("Menu"));
    SceneObject* more = h.find("moregamesbtn");
    SceneObject* play = h.find("playbtn");
    // Both buttons end at the same x, so one number serves for the two.
    const float placedX = 4.6f;
    h.stepSeconds(2.7f);
    EXPECT_LT(more->transform().localScale().x, 1.0f) << "still arriving at 2.7 s";
    EXPECT_FLOAT_EQ(play->transform().localPosition().x, placedX) << "play arrived at 2.6 s";
    // Now at 2.85 s, by which time the last button has to be in place and at full size.
    h.stepSeconds(0.15f);
    EXPECT_FLOAT_EQ(more->transform().localPosition().x, placedX);
    EXPECT_FLOAT_EQ(more->transform().localScale().x, 1.0f);
}

TEST(FlatPages, CloudsFollowTheGameTimeSinceStart) {
    resetGameState();
    Harness h;
    // Makes game time and page time differ clearly. On Menu the offset is about 5.05 x 0.02 = 0.1,
    // while counting from the page's opening would give about 0.001, far outside the tolerance.
    h.stepSeconds(5.0f); // the game has been running before the page opens
    struct Case {
        const char* scene;
        float speed;
    };
    for (auto [scene, speed] : {Case{"Menu", 0.02f}, Case{"Settings", 0.06f}, Case{"Store", 0.06f},
                                Case{"LevelComplete", 0.06f}, Case{"LevelFail", 0.06f}}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(h.loadScene(scene));
        h.step(3);
        // Read after the last step, so it is the time of the frame that set the offsets.
        const float t = h.clock().time();
        for (const char* layer : {"Clouds1", "Clouds2", "Clouds3"}) {
            auto* r = h.find(layer)->getBehaviour<MeshRenderer>();
            ASSERT_NE(r, nullptr);
            EXPECT_NEAR(r->material().textureOffset().x, t * speed, 1e-4f) << layer;
        }
    }
}

TEST(FlatPages, TitleAeroplaneBobsOnceStarted) {
    resetGameState();
    Harness h;
    ASSERT_TRUE(h.loadScene("Menu"));
    // Lets the page's opening run first; the bobbing is then started by hand through rb.
    h.stepSeconds(2.0f);
    auto* menu = h.scene()->findBehaviour<Menu>();
    ASSERT_NE(menu, nullptr);
    menu->rb();
    // Two full swings: the aeroplane turns at -1 and -1.4, each half taking 0.81 s.
    float high = -10.0f, low = 10.0f;
    // 100 frames are about 1.67 s and two halves take 1.62 s, so the third has just begun: rb has
    // logged twice and fb once. The starting values of high and low lie outside the swing, so the
    // first frame replaces both.
    for (int frame = 0; frame < 100; ++frame) {
        h.step();
        const float y = menu->Aeroplane->transform().localPosition().y;
        high = std::max(high, y);
        low = std::min(low, y);
    }
    EXPECT_FLOAT_EQ(high, -1.0f);
    EXPECT_FLOAT_EQ(low, -1.4f);
    EXPECT_EQ(h.log().count("klklklkl"), 2u) << "the loop went round: rb, fb, rb";
    EXPECT_EQ(h.log().count("jjjj"), 1u);
}

} // namespace
} // namespace kestrel::test
