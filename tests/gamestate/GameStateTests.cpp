/*
 * Checks the state kept between screens: the reset done by the `MenuPage` behaviour, the rules
 * that open levels and planes, and the banking of a level's score. The state in play sits in
 * static members of `MenuPage`, which outlive a scene and even a harness, so a test that reads it
 * sets it first. A result screen banks the score, may raise `currentLevel`, then raises the stored
 * unlocked level from it; the tests replay that order against a `PrefsStore`.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "gamestate/GameEnums.h"
#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/selectlevel.h"
#include "platform/prefs/PrefsStore.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

void setState(int level, int plane, int score, float coins) {
    MenuPage::currentLevel = level;
    MenuPage::planenumber = plane;
    MenuPage::lvlscore = score;
    MenuPage::lvlcoins = coins;
}

TEST(MenuPage, ItsBehaviourResetsTheStateBeforeItsFirstFrameAndLoadsLeaveItAlone) {
    Harness h;
    // None of these values equals what the reset writes (1, 1, 0 and 0), so both a reset and a
    // missing one are visible in each field.
    setState(7, 4, 900, 9.0f);
    MenuPage::totalscore = 1234;
    Loading::levelName = "level7";
    selectlevel::kklevelname = "LEVEL7";
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plain"}]})", "NoPage"));
    h.step(3);
    EXPECT_EQ(MenuPage::currentLevel, 7) << "a scene without the behaviour changes nothing";
    EXPECT_EQ(MenuPage::lvlscore, 900);

    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Title", "active": false,
                                   "behaviours": [{"type": "MenuPage"}]}]})",
                                "Page"));
    h.step();
    EXPECT_EQ(MenuPage::currentLevel, 7) << "an inactive page has not started";
    // The reset belongs to the behaviour's start, which waits until its object is first active;
    // the step after activation runs it.
    h.scene()->roots()[0]->setActive(true);
    h.step();
    EXPECT_EQ(MenuPage::currentLevel, 1);
    EXPECT_EQ(MenuPage::planenumber, 1);
    EXPECT_EQ(MenuPage::lvlscore, 0);
    EXPECT_EQ(MenuPage::lvlcoins, 0.0f);
    // Not part of the reset: the total last read and the scene names.
    EXPECT_EQ(MenuPage::totalscore, 1234);
    EXPECT_EQ(Loading::levelName, "level7");
    EXPECT_EQ(selectlevel::kklevelname, "LEVEL7");

    // Once only: later changes stand while the page lives.
    MenuPage::currentLevel = 5;
    h.step(5);
    EXPECT_EQ(MenuPage::currentLevel, 5);
}

TEST(Progress, LevelsOpenByTheStoredUnlockedLevel) {
    struct Case {
        int stored;
        int highestOpen;
    };
    // Fresh install (0) and 1 open level 1 only; "greater than N - 1" opens N; above 10 opens all.
    for (auto [stored, highestOpen] : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{6, 6}, Case{10, 10},
                                       Case{11, 10}, Case{99, 10}, Case{-3, 1}}) {
        // Stored 6 opens level 6, as 6 > 5, and not level 7, as 6 > 6 fails. Level 1 does not
        // depend on that comparison: it is open even at 0 and -3.
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(progress::levelOpen(stored, n), n <= highestOpen)
                << "stored " << stored << ", level " << n;
    }
}

TEST(Progress, PlanePicksAndLockPicturesUseDifferentThresholds) {
    struct Case {
        int stored;
        bool pick[5];
        bool unlocked[5];
    };
    const Case cases[] = {
        {0, {true, true, false, false, false}, {true, true, false, false, false}},
        {3,
         {true, true, true, false, false},
         {true, true, false, false, false}}, // pick 3 with its lock shown
        {4, {true, true, true, true, false}, {true, true, true, false, false}},
        {5, {true, true, true, true, true}, {true, true, true, false, false}},
        {6, {true, true, true, true, true}, {true, true, true, true, false}},
        {8, {true, true, true, true, true}, {true, true, true, true, true}},
    };
    // Both tables are indexed by plane number less one. Plane 4 can be picked from a stored 4 but
    // loses its lock picture only at 6, so the two rules must not be merged.
    for (const Case& c : cases)
        for (int p = 1; p <= 5; ++p) {
            EXPECT_EQ(progress::planePickAccepted(c.stored, p), c.pick[p - 1])
                << "stored " << c.stored << ", plane " << p;
            EXPECT_EQ(progress::planeLockRemoved(c.stored, p), c.unlocked[p - 1])
                << "stored " << c.stored << ", plane " << p;
        }
    // There is no sixth plane, so even a very high stored level must not make the pick valid.
    EXPECT_FALSE(progress::planePickAccepted(99, 6));
}

// What a result screen does to the saved progress when it opens: bank the level score, then raise the
// level number (complete and won screens only) and store it when it is higher.
struct ResultCase {
    const char* label;
    int storedUnlocked; // -1: absent (fresh install)
    int storedTotal;    // -1: absent
    int level;
    int coins;
    bool completed;
    int expectUnlocked, expectLevel, expectTotal;
};

TEST(Progress, ResultScreensBankTheScoreAndRaiseTheUnlockedLevel) {
    // In the third case 500 + 100 gives 600, and `currentLevel` goes from 3 to 4 while the stored
    // 7 stays, since a lower level does not replace it. The last three cases pin the cap: INT_MAX
    // - 50 + 100 would overflow an int and has to end at INT_MAX.
    const ResultCase cases[] = {
        {"fresh install, level 1 completed", -1, -1, 1, 2, true, 2, 2, 200},
        {"fresh install, level 1 failed", -1, -1, 1, 0, false, 1, 1, 0},
        {"level 3 completed below the stored 7", 7, 500, 3, 1, true, 7, 4, 600},
        {"level 10 won", 10, 0, 10, 15, true, 11, 11, 1500},
        {"three coins, level failed", 2, 1000, 2, 3, false, 2, 2, 1300},
        {"level 2 completed with four coins", 2, 0, 2, 4, true, 3, 3, 400},
        {"level 5 failed with two coins", 5, 1000, 5, 2, false, 5, 5, 1200},
        {"no coins", 4, 700, 4, 0, true, 5, 5, 700},
        {"total already at the int maximum", 3, INT_MAX, 3, 2, true, 4, 4, INT_MAX},
        {"total just below the maximum", 3, INT_MAX - 50, 3, 1, false, 3, 3, INT_MAX},
        {"total that reaches the maximum exactly", 3, INT_MAX - 200, 3, 2, true, 4, 4, INT_MAX},
    };
    for (const ResultCase& c : cases) {
        PrefsStore prefs;
        if (c.storedUnlocked >= 0) prefs.setInt(GameEnums::TotalUnlockedLevs, c.storedUnlocked);
        if (c.storedTotal >= 0) prefs.setInt(GameEnums::Totalscore, c.storedTotal);
        setState(c.level, 1, 100 * c.coins, static_cast<float>(c.coins));
        progress::bankLevelScore(prefs);
        // The level number must go up between the two calls: the stored unlocked level is raised
        // from `currentLevel`, so a later increment would leave the next level closed.
        if (c.completed) ++MenuPage::currentLevel;
        progress::raiseUnlockedLevel(prefs);
        EXPECT_EQ(prefs.getInt(GameEnums::TotalUnlockedLevs), c.expectUnlocked) << c.label;
        EXPECT_EQ(MenuPage::currentLevel, c.expectLevel) << c.label;
        EXPECT_EQ(prefs.getInt(GameEnums::Totalscore), c.expectTotal) << c.label;
        EXPECT_EQ(MenuPage::totalscore, c.expectTotal) << c.label << ": the total is read back";
        EXPECT_FALSE(prefs.hasKey(GameEnums::Totalflights)) << c.label;
    }
}

TEST(Progress, SavedProgressOutlivesTheProcessUnderItsExactKeys) {
    Harness first;
    HarnessOptions options;
    options.dataDir = first.dataDir() / "kept";
    {
        Harness h(options);
        PrefsStore& prefs = h.engine().prefs();
        setState(4, 2, 300, 3.0f);
        progress::bankLevelScore(prefs);
        ++MenuPage::currentLevel;
        progress::raiseUnlockedLevel(prefs);
        prefs.setInt("MenuPage.currentLevel", 9); // not the key the objectives read: that one has a tab
    }
    // The harness that wrote the progress is gone by now, so what is read here comes from the
    // saved data and not from its memory.
    Harness again(options);
    const PrefsStore& prefs = again.engine().prefs();
    // The keys are spelled out rather than taken from the constants, since changing a key's text
    // would lose progress already saved under it.
    EXPECT_EQ(prefs.getInt("TotalScores"), 300);
    EXPECT_EQ(prefs.getInt("LevelsUnlock1"), 5);
    EXPECT_EQ(prefs.getInt(prefkeys::kTabCurrentLevel), 0);
    EXPECT_FALSE(prefs.hasKey(prefkeys::kTabCurrentLevel));
    EXPECT_EQ(std::string(prefkeys::kTabCurrentLevel), std::string("\t") + "MenuPage.currentLevel");
    EXPECT_EQ(progress::levelSceneName(10), "LEVEL10");
    EXPECT_EQ(progress::levelSceneNameLower(4), "level4");
}

} // namespace
