// The level page and the plane page as shipped in the scenes: locks for stored progress, which
// presses pick, and how the arrow buttons slide the strips.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "gamestate/GameEnums.h"
#include "menus/LoadingTitle.h"
#include "menus/selectedBikeData.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

// The harness is a member, so it is built before SetUp resets the game state; both happen before
// any scene is loaded. Each test gets its own harness and stored settings.
class LevelPage : public ::testing::Test {
  protected:
    void SetUp() override { resetGameState(); }

    /// Opens the level page with a stored unlocked level (none when negative) and lets it settle.
    void open(int unlocked) {
        // A negative value leaves the key as it is, which means absent only while no earlier call
        // in the same test has stored a level.
        if (unlocked >= 0) h.context().prefs->setInt(GameEnums::TotalUnlockedLevs, unlocked);
        ASSERT_TRUE(h.loadScene("Selectlevel")) << h.lastError();
        h.stepSeconds(1.8f);
    }
    // Looks at the lock object's own active flag, not at its parents'. The variable `lock` holds
    // the tile, and the lock is its child.
    bool lockShown(int level) {
        SceneObject* lock = h.scene()->find("Bikes/level" + std::to_string(level));
        return lock && lock->findChild("lock" + std::to_string(level))->activeSelf();
    }
    // World x of the whole strip: 0 at the left end, -15 at the right end.
    float stripX() { return h.find("Bikes")->transform().position().x; }

    Harness h;
};

TEST_F(LevelPage, LocksFollowTheStoredUnlockedLevel) {
    struct Case {
        int stored;
        int highestOpen;
    };
    // The case without a stored level has to come first, because open() never removes the key
    // again. A stored 11 is held to the ten levels there are, and no stored level still opens
    // level 1.
    for (auto [stored, highestOpen] : {Case{-1, 1}, Case{6, 6}, Case{9, 9}, Case{10, 10}, Case{11, 10}}) {
        SCOPED_TRACE("LevelsUnlock1 = " + std::to_string(stored));
        open(stored);
        // Locked tiles are greyed (darker and without the open tiles' blue), open ones keep it.
        auto colour = [&](int level) {
            return h.scene()
                ->find("Bikes/level" + std::to_string(level))
                ->getBehaviour<MeshRenderer>()
                ->color;
        };
        // Level 1 is open in every case, so its colour serves as the reference for the other open
        // tiles.
        const Color open = colour(1);
        for (int level = 2; level <= 10; ++level) {
            EXPECT_EQ(lockShown(level), level > highestOpen) << "level " << level;
            const Color c = colour(level);
            if (level > highestOpen) {
                // Blue hardly above red means no blue tint, whatever the brightness.
                EXPECT_LT(c.b - c.r, 0.1f) << "level " << level << " is grey";
            } else {
                EXPECT_FLOAT_EQ(c.b, open.b) << "level " << level << " keeps the open colour";
            }
        }
        // Guards the reference itself: were level 1 grey too, the comparisons with it would prove
        // nothing.
        EXPECT_GT(open.b - open.r, 0.3f) << "open tiles are blue";
    }
}

TEST_F(LevelPage, OnlyOpenLevelsArePicked) {
    open(6);
    // Level 7 sits on the strip's second page; slide there first.
    tap(h, "arrowright");
    h.stepSeconds(1.0f);
    // Stops the test here if the slide failed, since the next tap would then prove nothing about
    // the lock.
    ASSERT_FLOAT_EQ(stripX(), -15.0f);
    tap(h, "level7");
    // Gives a wrongly accepted pick time to change the scene before the name is checked.
    h.stepSeconds(0.5f);
    EXPECT_EQ(h.scenes().currentName(), "Selectlevel") << "a locked level does nothing";

    tap(h, "level6");
    EXPECT_EQ(MenuPage::currentLevel, 6);
    EXPECT_EQ(selectlevel::kklevelname, "LEVEL6");
    // The pick goes through the loading page, which reads its destination from this static; the
    // plane page comes next, not the level.
    EXPECT_EQ(Loading::levelName, "TruckSelection");
    // The statics are set by the tap itself, but the scene name is checked only after one more
    // step.
    h.step();
    EXPECT_EQ(h.scenes().currentName(), "Loading");
}

TEST_F(LevelPage, FreshInstallPicksLevelOneOnly) {
    open(-1);
    tap(h, "level2");
    h.stepSeconds(0.5f);
    EXPECT_EQ(h.scenes().currentName(), "Selectlevel");
    tap(h, "level1");
    EXPECT_EQ(selectlevel::kklevelname, "LEVEL1");
    EXPECT_EQ(MenuPage::currentLevel, 1);
}

// Every move is checked against both the strip's position and the page's counter, so the two
// cannot drift apart: counter 0 goes with x 0, counter 1 with x -15.
TEST_F(LevelPage, ArrowsSlideBetweenTheTwoEnds) {
    open(-1);
    auto* page = selectlevel::obj;
    ASSERT_NE(page, nullptr);
    struct Move {
        const char* arrow;
        float x;
        int clickCount;
    };
    // Right at the right end and left at the left end do nothing.
    for (auto [arrow, x, clicks] :
         {Move{"arrowleft", 0, 0}, Move{"arrowright", -15, 1}, Move{"arrowright", -15, 1},
          Move{"arrowleft", 0, 0}, Move{"arrowleft", 0, 0}}) {
        SCOPED_TRACE(arrow);
        tap(h, arrow);
        // Waits out the slide; the position is compared as an exact stop, not as a point on the
        // way.
        h.stepSeconds(1.0f);
        EXPECT_FLOAT_EQ(stripX(), x);
        EXPECT_EQ(page->clickCount, clicks);
    }
}

class PlanePage : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGameState();
        // These tests open the plane page directly, so the level normally chosen on the level page
        // is set by hand; an accepted plane then leads to LEVEL4.
        selectlevel::kklevelname = "LEVEL4";
    }
    void open(int unlocked) {
        if (unlocked >= 0) h.context().prefs->setInt(GameEnums::TotalUnlockedLevs, unlocked);
        ASSERT_TRUE(h.loadScene("TruckSelection")) << h.lastError();
        h.stepSeconds(1.4f);
    }
    bool locked(int plane) {
        return h.scene()
            ->find("Bikes/Stand" + std::to_string(plane))
            ->findChild("lockTex" + std::to_string(plane))
            ->activeSelf();
    }
    bool secondLock(int plane) {
        return h.scene()
            ->find("Bikes/Stand" + std::to_string(plane))
            ->findChild("l" + std::to_string(plane))
            ->activeSelf();
    }
    /// Brings plane p to the middle of the screen with the right arrow, then taps it.
    void pick(int plane) {
        // Plane 1 is in the middle at the start, so plane p needs p - 1 presses: two for plane 3,
        // none for plane 1. Each slide ends before the next press.
        for (int i = 1; i < plane; ++i) {
            tap(h, "arrowrighttsel");
            h.stepSeconds(0.8f);
        }
        tap(h, "flightupg" + std::to_string(plane));
    }
    PrefsStore& prefs() { return *h.context().prefs; }

    Harness h;
};

TEST_F(PlanePage, LocksAndFlightCountFollowTheStoredLevel) {
    struct Case {
        int stored;
        bool lock3, lock4, lock5;
        int flights; // 0: the key stays absent
        bool bikeDataLine;
    };
    // The order matters: the harness is shared and the flight count stays stored once written, so
    // the cases that expect no key come before those that write it.
    for (const Case& c : {Case{-1, true, true, true, 0, false}, Case{3, true, true, true, 0, false},
                          Case{6, false, false, true, 4, true}, Case{8, false, false, false, 5, true}}) {
        SCOPED_TRACE("LevelsUnlock1 = " + std::to_string(c.stored));
        // Messages from the previous case would otherwise satisfy the log checks below.
        h.log().clear();
        open(c.stored);
        EXPECT_EQ(locked(3), c.lock3);
        EXPECT_EQ(locked(4), c.lock4);
        EXPECT_EQ(locked(5), c.lock5);
        EXPECT_EQ(secondLock(3), c.lock3);
        EXPECT_EQ(secondLock(5), c.lock5);
        if (c.flights == 0) {
            EXPECT_FALSE(prefs().hasKey(GameEnums::Totalflights));
        } else {
            EXPECT_EQ(prefs().getInt(GameEnums::Totalflights), c.flights);
        }
        EXPECT_EQ(h.log().contains("from selected bike dataaa"), c.bikeDataLine);
        // An absent level is logged as 0, hence the max: -1 expects "0kkkkkkkkkk".
        EXPECT_TRUE(h.log().contains(std::to_string(std::max(c.stored, 0)) + "kkkkkkkkkk"));
        EXPECT_TRUE(h.log().contains("Flights unlocked ..  "));
    }
}

TEST_F(PlanePage, PickThresholdsDifferFromLockThresholds) {
    struct Case {
        int stored;
        int plane;
        bool accepted;
    };
    // Plane 3 is taken at 3 although its lock still shows; plane 5 is taken at 6 with its lock on.
    for (auto [stored, plane, accepted] : {Case{-1, 2, true}, Case{-1, 3, false}, Case{3, 3, true},
                                           Case{3, 4, false}, Case{6, 5, true}, Case{4, 5, false}}) {
        SCOPED_TRACE("LevelsUnlock1 = " + std::to_string(stored) + ", plane " + std::to_string(plane));
        // The static keeps the plane accepted in an earlier case. Starting from 1 shows that a
        // refused press leaves it alone.
        MenuPage::planenumber = 1;
        open(stored);
        pick(plane);
        h.step();
        EXPECT_EQ(h.scenes().currentName(), accepted ? "Loading" : "TruckSelection");
        EXPECT_EQ(MenuPage::planenumber, accepted ? plane : 1);
        if (accepted) {
            // The destination is the level name put in place by SetUp.
            EXPECT_EQ(Loading::levelName, "LEVEL4");
        }
    }
}

TEST_F(PlanePage, StripStopsAtItsFiveStations) {
    open(-1);
    auto* page = selectedBikeData::obj;
    ASSERT_NE(page, nullptr);
    // This strip moves along y, 15 units a station. The repeated last value is a press at the end,
    // which must move nothing and leave the counter at 4.
    for (float y : {-15.0f, -30.0f, -45.0f, -60.0f, -60.0f}) {
        // Calls the page directly instead of tapping the arrow, so only the strip's own limits are
        // tested.
        page->rightMove();
        h.stepSeconds(0.8f);
        EXPECT_FLOAT_EQ(h.find("Bikes")->transform().position().y, y);
    }
    EXPECT_EQ(page->clickCount, 4);
    for (float y : {-45.0f, -30.0f, -15.0f, 0.0f, 0.0f}) {
        page->leftMove();
        h.stepSeconds(0.8f);
        EXPECT_FLOAT_EQ(h.find("Bikes")->transform().position().y, y);
    }
    EXPECT_EQ(page->clickCount, 0);
}

TEST_F(PlanePage, FarPlanesAreOutOfReach) {
    // The press ray reaches 20 units: a plane moved 25 units back cannot be picked.
    open(-1);
    // Plane 1 can be picked even on a fresh install, so distance is the only thing that can refuse
    // the tap.
    h.find("Bikes")->transform().setPosition({0, 0, 25});
    h.step();
    tap(h, "flightupg1");
    h.step();
    EXPECT_EQ(h.scenes().currentName(), "TruckSelection");
}

} // namespace
} // namespace kestrel::test

namespace kestrel::test {
namespace {

// The loading page names where it is going, over its picture.
TEST(LoadingTitle, NamesTheLevelOrThePlanePage) {
    struct Case {
        const char* destination;
        const char* title;
    };
    // Upper and lower case both work. The number must be there and have no leading zero, so
    // "level", "levelx" and "level03" give no title, and neither does a page other than the plane
    // page.
    for (const Case& c :
         {Case{"level3", "LEVEL 3"}, Case{"LEVEL10", "LEVEL 10"}, Case{"TruckSelection", "CHOOSE YOUR PLANE"},
          Case{"Menu", ""}, Case{"level", ""}, Case{"levelx", ""}, Case{"level03", ""}, Case{"", ""}})
        EXPECT_EQ(LoadingTitle::titleFor(c.destination), c.title) << c.destination;

    resetGameState();
    // Set before the load, because the texts are checked straight after it without a step in
    // between.
    Loading::levelName = "level7";
    Harness h;
    ASSERT_TRUE(h.loadScene("Loading")) << h.lastError();
    EXPECT_EQ(h.scene()->find("Title/Text")->getBehaviour<ScreenText>()->text, "LEVEL 7");
    // The shadow is a separate text object and has to be given the same words.
    EXPECT_EQ(h.scene()->find("Title/Shadow")->getBehaviour<ScreenText>()->text, "LEVEL 7");
    EXPECT_NE(h.scene()->find("LoadingScreen")->getBehaviour<ScreenImage>()->texture, nullptr) << "a picture";
}

} // namespace
} // namespace kestrel::test
