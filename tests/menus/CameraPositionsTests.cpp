// The three-dimensional menu scene: locks and level picks for stored progress, the camera's easing,
// the page flags, the strips' shared position counter and the title intro.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "gamestate/GameEnums.h"
#include "menus/CameraPositions.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Screen.h"
#include "platform/tween/Tweener.h"

namespace kestrel::test {
namespace {

// Fixture that loads the Menu3D scene into a harness of its own. Googletest builds a new fixture
// object for each test, so the harness and the menu pointer are never shared, but static members
// such as MenuPage::currentLevel outlive it; that is why SetUp calls resetGameState.
class Menu3D : public ::testing::Test {
  protected:
    void SetUp() override { resetGameState(); }
    // Loads the scene and finds its menu. The progress has to be stored before the load, so that
    // the scene starts with it; a negative number leaves the preference unset, as for a new
    // player. Clearing the log first makes later counts cover this load alone.
    void open(int unlocked = -1) {
        if (unlocked >= 0) h.context().prefs->setInt(GameEnums::TotalUnlockedLevs, unlocked);
        h.log().clear();
        ASSERT_TRUE(h.loadScene("Menu3D")) << h.lastError();
        h.step();
        menu = h.scene()->findBehaviour<CameraPositions>();
        ASSERT_NE(menu, nullptr);
    }
    // Valid for levels 2 to 10 only: level 1 has no lock, so level 2 maps to index 0, and any
    // other number would read outside the array.
    SceneObject* lock(int level) {
        SceneObject* const locks[] = {menu->lock_2, menu->lock_3, menu->lock_4, menu->lock_5, menu->lock_6,
                                      menu->lock_7, menu->lock_8, menu->lock_9, menu->lock_10};
        return locks[level - 2];
    }
    /// Opens the level page and picks a level by its button name.
    void toLevelPage() {
        menu->press("StartBtn");
        menu->press("LevelBtn");
        h.step();
    }

    Harness h;
    // Belongs to the scene that open() loaded and is set anew by each open(). It must not be used
    // once a level has replaced that scene.
    CameraPositions* menu = nullptr;
};

TEST_F(Menu3D, LocksAndLevelPicksFollowTheStoredLevel) {
    struct Case {
        int stored;
        int highestOpen;
    };
    // With nothing stored, only level 1 is open. A stored 11 goes past the ten levels and simply
    // opens them all.
    for (auto [stored, highestOpen] : {Case{-1, 1}, Case{6, 6}, Case{11, 10}}) {
        SCOPED_TRACE("LevelsUnlock1 = " + std::to_string(stored));
        open(stored);
        for (int level = 2; level <= 10; ++level) {
            ASSERT_NE(lock(level), nullptr);
            EXPECT_EQ(lock(level)->activeSelf(), level > highestOpen) << "Lock" << level;
        }
        // The line appears at most twice: 0 times with one open level, and 2 times with 6 or 10,
        // where 5 and 9 are clamped.
        EXPECT_EQ(h.log().count("current level lock......."),
                  static_cast<std::size_t>(std::clamp(highestOpen - 1, 0, 2)));
        EXPECT_TRUE(h.log().contains("TotalUnlockedLevs.......LevelsUnlock1"));
        // The locked level is tried first, while currentLevel is still 1, so a press that wrongly
        // went through would show. Picking the open level first would already have changed it.
        // With all ten open there is no level 11 to try.
        for (int level : {highestOpen + 1, highestOpen}) {
            if (level > 10) continue;
            toLevelPage();
            // Level buttons are named with two digits: "06", but "10".
            const std::string name = (level < 10 ? "0" : "") + std::to_string(level);
            menu->press(name);
            const bool picked = level <= highestOpen;
            EXPECT_EQ(MenuPage::currentLevel, picked ? level : 1) << name;
            EXPECT_EQ(menu->selectFlight->activeSelf(), picked) << name;
        }
    }
}

TEST_F(Menu3D, PickingALevelThenAPlaneLoadsTheLevelDirectly) {
    open(4);
    toLevelPage();
    menu->press("04");
    EXPECT_FALSE(menu->aeroplane->activeSelf());
    EXPECT_FALSE(menu->selectLevel->activeSelf());
    EXPECT_TRUE(menu->fourBtnBool);
    menu->press("AirPlane3");
    // The level replaces the menu scene here, so the checks below read only the harness and the
    // static choices, no longer the menu.
    h.step();
    EXPECT_EQ(h.scenes().currentName(), "level4");
    EXPECT_EQ(MenuPage::planenumber, 3);
    EXPECT_EQ(MenuPage::currentLevel, 4);
}

TEST_F(Menu3D, StartResetsTheChoicesAndHidesThePages) {
    // Values other than the defaults are set before the load, so the checks for 1 prove that
    // starting the menu resets them.
    MenuPage::currentLevel = 7;
    MenuPage::planenumber = 4;
    open();
    EXPECT_EQ(MenuPage::currentLevel, 1);
    EXPECT_EQ(MenuPage::planenumber, 1);
    for (SceneObject* o : {menu->menuPageBtns, menu->selectLevel, menu->storePage, menu->settingsPage,
                           menu->selectFlight, menu->prewBtn, menu->planePrewBtn})
        EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_TRUE(menu->menuPage_Obj->activeSelf());
    EXPECT_TRUE(menu->nextBtn->activeSelf());
}

// In each frame the camera covers a share t of the gap that is left, with t five times the frame
// time: 0.05 s gives 0.25 and leaves three quarters, and 0.2 s gives 1 and arrives.
TEST_F(Menu3D, CameraClosesAFixedShareAndArrivesAtLongFrames) {
    open();
    SceneObject* anchor = menu->camView2;
    // open() has already run one frame, so the share is measured from where the camera stands now,
    // not from its place in the scene file.
    const Vec3 before = menu->transform().position();
    const Vec3 target = anchor->transform().position();
    h.step(1, 0.05f); // t = 0.25
    const Vec3 after = menu->transform().position();
    EXPECT_NEAR(Vec3::distance(after, target), 0.75f * Vec3::distance(before, target), 0.05f);
    h.step(1, 0.2f); // t clamps to 1
    EXPECT_NEAR(Vec3::distance(menu->transform().position(), target), 0.0f, 1e-4f);
    EXPECT_NEAR(Quat::angle(menu->transform().rotation(), anchor->transform().rotation()), 0.0f, 0.05f);
}

TEST_F(Menu3D, PagesSendTheCameraToTheirAnchors) {
    open();
    struct Step {
        const char* press;
        const char* anchor;
        const char* shownPage;
    };
    // The rows form one walk through the menu and depend on their order: each press starts from
    // the page that the row before it left open, and the back buttons return to the page that
    // holds the next button.
    const Step steps[] = {
        {"StartBtn", "CamViewFront", "MenuPageBtns"},      {"StoreBtn", "CamViewTop", "StorePage"},
        {"Storeback", "CamViewFront", "MenuPageBtns"},     {"SettingsBtn", "CamViewBottom", "SettingsPage"},
        {"Settingback", "CamViewFront", "MenuPageBtns"},   {"LevelBtn", "CamViewSide", "SelectLevel"},
        {"Selectlvlback", "CamViewFront", "MenuPageBtns"}, {"Menuback", "CamView2", "MenuPage"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        menu->press(s.press);
        // At 0.25 s a frame t clamps to 1, so the camera lands on its anchor in a single frame;
        // the other two are slack.
        h.step(3, 0.25f);
        SceneObject* anchor = h.scene()->find(std::string("Anchors/") + s.anchor);
        ASSERT_NE(anchor, nullptr);
        EXPECT_NEAR(Vec3::distance(menu->transform().position(), anchor->transform().position()), 0.0f,
                    1e-3f);
        EXPECT_NE(h.find(s.shownPage), nullptr) << s.shownPage << " shows";
    }
}

// The level strip shows seven whole tiles inside the screen at every stop; the others are switched
// off (neither drawn past the screen's edge nor pressable), and sliding brings the last ones in.
TEST_F(Menu3D, LevelStripShowsWholeTilesInsideTheScreen) {
    open(10);
    toLevelPage();
    h.step(8, 0.25f); // the camera arrives at the level page
    const Camera* cam = Camera::main(h.context());
    ASSERT_NE(cam, nullptr);
    const float screenWidth = static_cast<float>(h.context().screen.width());
    // Returns the numbers of the tiles that are switched on, and on the way checks that both edges
    // of each lie on the screen. Every call therefore also tests the stop at which it is made.
    // Level numbers follow from the order of the children.
    auto shown = [&] {
        std::vector<int> levels;
        const auto& tiles = menu->levelBtns->children();
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (!tiles[i]->activeSelf()) continue;
            levels.push_back(static_cast<int>(i) + 1);
            // The tile's left and right edges (2 local units wide) on the screen.
            for (float edge : {-1.0f, 1.0f}) {
                // Taking the edges through the tile's own matrix brings in the position, turn and
                // scale of the tile and its parents.
                const Vec3 world = tiles[i]->transform().localToWorld().multiplyPoint3x4({edge, 0, 0});
                const float x = cam->worldToScreenPoint(world).x;
                EXPECT_GE(x, 0.0f) << "tile " << i + 1;
                EXPECT_LE(x, screenWidth) << "tile " << i + 1;
            }
        }
        return levels;
    };
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < 3; ++i) {
        menu->press("NextBtn");
        // A second is enough for the slide to finish before the next press or check.
        h.stepSeconds(1.0f);
    }
    // Three presses move the window of seven by three tiles, which brings it to the last level.
    EXPECT_EQ(shown(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    menu->press("PrewBtn");
    h.stepSeconds(1.0f);
    EXPECT_EQ(shown(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Menu3D, StripsShareOnePositionCounter) {
    open(10);
    toLevelPage();
    SceneObject* first = menu->levelBtns->children().front();
    const float x0 = first->transform().localPosition().x;
    for (int i = 1; i <= 3; ++i) {
        menu->press("NextBtn");
        h.stepSeconds(1.0f);
        EXPECT_EQ(menu->currentMove, i);
        EXPECT_TRUE(menu->prewBtn->activeSelf());
    }
    EXPECT_FALSE(menu->nextBtn->activeSelf()) << "the level strip's end hides its next button";
    // Ten children share the 5.2 s budget: each travels about 1.5 x 5.2 / 10 per press.
    EXPECT_NEAR(first->transform().localPosition().x - x0, 3 * 0.78f, 0.1f);

    // Picking a level moves on to the planes while the counter still stands at 3.
    menu->press("01");
    SceneObject* plane = menu->airplanes->children().front();
    const float z0 = plane->transform().localPosition().z;
    menu->press("PlaneNextBtn");
    h.stepSeconds(1.2f);
    EXPECT_EQ(menu->currentMove, 4) << "the plane strip counts on from the level strip";
    // The hidden level strip has stopped: the plane strip gets the whole budget, 5 x 5.6 units.
    EXPECT_NEAR(plane->transform().localPosition().z - z0, -28.0f, 0.5f);
    // With the counter at 4 the next button goes after a single press on this strip; stepping back
    // to 3 below brings it back.
    EXPECT_FALSE(menu->planeNextBtn->activeSelf());
    EXPECT_TRUE(menu->planePrewBtn->activeSelf());
    EXPECT_TRUE(h.log().contains("current plane.. 4"));

    menu->press("PlanePrewBtn");
    h.stepSeconds(1.2f);
    EXPECT_EQ(menu->currentMove, 3);
    EXPECT_TRUE(menu->planeNextBtn->activeSelf());
}

TEST_F(Menu3D, TitleIntroPlaysOnceAndStaysWhereItEnded) {
    open();
    // Long enough for the whole intro to finish, so the checks below see its resting values.
    h.stepSeconds(5.5f);
    SceneObject* start = h.find("StartBtn");
    SceneObject* tap = h.find("Taptostart");
    EXPECT_NEAR(start->transform().position().x, 2.712968f, 1e-4f);
    EXPECT_NEAR(tap->transform().localScale().x, 0.1804027f, 1e-5f);
    // 900 degrees is two full turns and 180 more.
    EXPECT_NEAR(tap->transform().eulerAngles().y, 180.0f, 0.01f) << "900 degrees is reached the short way";
    EXPECT_NEAR(h.find("AirplaneTxt")->transform().localScale().x, 0.103086f, 1e-5f);
    // Copies issued every frame after the end move nothing.
    const Vec3 aeroplane = menu->aeroplane->transform().position();
    h.stepSeconds(1.0f);
    EXPECT_NEAR(Vec3::distance(menu->aeroplane->transform().position(), aeroplane), 0.0f, 1e-5f);

    menu->press("StartBtn");
    h.step(3, 0.25f);
    menu->press("Menuback");
    h.step();
    EXPECT_TRUE(menu->menuPage_Obj->activeSelf());
    // Coming back to the title page must find the button where the intro left it; a replay would
    // have it on the move again.
    EXPECT_NEAR(h.find("StartBtn")->transform().position().x, 2.712968f, 1e-4f);
}

} // namespace
} // namespace kestrel::test
