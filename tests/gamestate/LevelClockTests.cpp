/*
 * Checks the level clock, the best times and the medals given for them. The flight tests push a
 * box through two rings and read `LevelClock::lastRun`, a static that is marked finished when the
 * target count is reached; frozen and paused frames must not appear in its time. The record tests
 * need no scene: they call `records` functions on a `PrefsStore` and load the medal table through
 * an `AssetStore`, from the real assets folder or from a temporary one with broken tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "LevelPlayFixture.h"
#include "gamestate/LevelClock.h"
#include "gamestate/LevelRecords.h"
#include "gamestate/MenuPage.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenText.h"

using namespace kestrel;
using kestrel::test::LevelPlay;

namespace {

// A box flying along +z at 10 m/s (no gravity) through two rings at 20 m and 40 m: level 1 asks two.
constexpr const char* kTwoRings = R"({"objects": [
  {"name": "Counter", "behaviours": [{"type": "ScreenText"}]},
  {"name": "ClockText", "behaviours": [{"type": "ScreenText"}]},
  {"name": "Plane", "position": [0, 10, 0], "behaviours": [
    {"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider", "size": [4, 1, 1]},
    {"type": "Newcoincollection", "coinsound": "sounds/coin.wav"}]},
  {"name": "Manager", "behaviours": [{"type": "LevelTargetmanager", "CounterText": "/Counter"},
                                      {"type": "LevelClock", "ClockText": "/ClockText"}]},
  {"name": "Ring1", "tag": "Coins", "position": [0, 10, 20],
   "behaviours": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 3, 0.5]}]},
  {"name": "Ring2", "tag": "Coins", "position": [0, 10, 40],
   "behaviours": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 3, 0.5]}]}]})";

class LevelClockPlay : public LevelPlay {
  protected:
    LevelClock& clock() { return *h->find("Manager")->getBehaviour<LevelClock>(); }
    void fly() { h->find("Plane")->getBehaviour<RigidBody>()->setVelocity({0, 0, 10}); }
    /// Flies the two rings, holding the game frozen for `frozenStart` frames first (a help card) and
    /// paused for `pauseFrames` frames after one second of flight; returns the clock's final time.
    double flyTwoRings(int frozenStart, int pauseFrames) {
        // `lastRun` survives the load, so the wait further down works for a second flight only if
        // the new scene's clock has cleared `finished` by then.
        load(kTwoRings);
        if (frozenStart > 0) {
            h->clock().setTimeScale(0.0f);
            h->step(frozenStart, kDt);
            EXPECT_EQ(clock().elapsed(), 0.0) << "the clock ran behind a frozen start";
            h->clock().setTimeScale(1.0f);
        }
        fly();
        // One second at 10 m/s brings the box to z = 10, well short of the first ring at 20, so a
        // pause falls before a target is taken.
        h->step(60, kDt);
        if (pauseFrames > 0) {
            const double before = clock().elapsed();
            h->clock().setTimeScale(0.0f);
            h->step(pauseFrames, kDt);
            EXPECT_EQ(clock().elapsed(), before) << "the clock ran while paused";
            h->clock().setTimeScale(1.0f);
            fly();
        }
        EXPECT_TRUE(stepUntil([] { return LevelClock::lastRun.finished; }, 10.0f));
        const double stopped = clock().elapsed();
        h->step(10, kDt); // less than the quarter second before the result screen
        EXPECT_EQ(clock().elapsed(), stopped) << "the clock ran on after the last target";
        return LevelClock::lastRun.seconds;
    }
};

} // namespace

TEST_F(LevelClockPlay, CountsFlyingTimeOnlyNotAFrozenStartOrAPause) {
    // Set before the scene is loaded, since the fixture's `load` leaves both alone and the
    // finished run has to report them.
    MenuPage::currentLevel = 1;
    MenuPage::planenumber = 3;
    const double plain = flyTwoRings(0, 0);
    // The second ring's trigger is entered when the box's front (2 m ahead) reaches 39.75 m, at about
    // 3.8 s, and counted a few physics steps later.
    EXPECT_GT(plain, 3.7);
    EXPECT_LT(plain, 4.1);
    EXPECT_EQ(LevelClock::lastRun.level, 1);
    EXPECT_EQ(LevelClock::lastRun.plane, 3);
    EXPECT_EQ(h->find("ClockText")->getBehaviour<ScreenText>()->text, records::formatTime(clock().elapsed()));

    // The 120 frozen and 180 paused frames make 5 s of stepping; if they counted, the time would
    // be far outside the two frames, about 0.033 s, allowed here.
    const double held = flyTwoRings(120, 180);
    EXPECT_NEAR(held, plain, 2.0 * kDt);
}

TEST(LevelRecords, FormatsMinutesSecondsAndTenthsNeverRoundingUp) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Digits after the tenths are cut off: 59.99 stays 0:59.9 and does not become 1:00.0. Minutes
    // run on past the hour, as 3725.3 = 62 * 60 + 5.3, and negative or non-finite times show the
    // placeholder.
    for (const auto& [seconds, text] :
         {Case{0.0, "0:00.0"}, Case{5.06, "0:05.0"}, Case{59.99, "0:59.9"}, Case{60.0, "1:00.0"},
          Case{83.45, "1:23.4"}, Case{3725.3, "62:05.3"}, Case{-1.0, "-:--.-"}, Case{std::nan(""), "-:--.-"},
          Case{std::numeric_limits<double>::infinity(), "-:--.-"}})
        EXPECT_EQ(records::formatTime(seconds), text) << seconds;
}

TEST(LevelRecords, MedalsFollowTheOneRule) {
    using records::Medal;
    struct Case {
        double seconds, autopilot;
        Medal medal;
    };
    // Against a reference of 100 s the limits are 95, 115 and 150 s, each still inside its medal.
    // A time or reference of 0 and a time that is not a number earn none.
    for (const auto& [seconds, autopilot, medal] :
         {Case{95.0, 100.0, Medal::Gold}, Case{60.0, 100.0, Medal::Gold}, Case{95.01, 100.0, Medal::Silver},
          Case{115.0, 100.0, Medal::Silver}, Case{115.01, 100.0, Medal::Bronze},
          Case{150.0, 100.0, Medal::Bronze}, Case{150.01, 100.0, Medal::None}, Case{0.0, 100.0, Medal::None},
          Case{90.0, 0.0, Medal::None}, Case{std::nan(""), 100.0, Medal::None}})
        EXPECT_EQ(records::medalFor(seconds, autopilot), medal) << seconds << " against " << autopilot;
}

TEST(LevelRecords, BestTimesArePerLevelAndPlaneAndSurviveARestart) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / ("kestrel-records-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / PrefsStore::kFileName;
    {
        PrefsStore prefs(file);
        prefs.setInt("TotalScores", 700);
        auto first = records::bankRun(prefs, {1, 1, 80.04, true});
        EXPECT_TRUE(first.newBest);
        EXPECT_NEAR(first.best, 80.04, 0.001);
        auto slower = records::bankRun(prefs, {1, 1, 90.0, true});
        EXPECT_FALSE(slower.newBest);
        EXPECT_NEAR(slower.best, 80.04, 0.001);
        EXPECT_TRUE(records::bankRun(prefs, {1, 2, 95.0, true}).newBest) << "another plane has its own best";
        EXPECT_TRUE(records::bankRun(prefs, {2, 1, 120.0, true}).newBest) << "another level has its own best";
        // At 10 s this would be the fastest run, so only the last field, false for a run that was
        // not finished, keeps it out.
        EXPECT_FALSE(records::bankRun(prefs, {1, 1, 10.0, false}).newBest) << "an unfinished run is no time";
        EXPECT_TRUE(records::bankRun(prefs, {1, 1, 79.5, true}).newBest);
    }
    PrefsStore again(file);
    EXPECT_NEAR(records::bestTime(again, 1, 1), 79.5, 0.001);
    EXPECT_NEAR(records::bestTime(again, 1, 2), 95.0, 0.001);
    EXPECT_NEAR(records::bestTime(again, 2, 1), 120.0, 0.001);
    EXPECT_LT(records::bestTime(again, 3, 1), 0.0);
    EXPECT_EQ(again.getInt("TotalScores"), 700) << "the progress keys are left as they were";
    // A run longer than the integer milliseconds can hold still saves, as the longest time.
    PrefsStore memory;
    // 1.0e12 s is 1.0e15 ms, while a 32-bit int ends at 2147483647, so the value is capped instead
    // of overflowing.
    EXPECT_TRUE(records::bankRun(memory, {4, 4, 1.0e12, true}).newBest);
    EXPECT_EQ(memory.getInt(records::bestTimeKey(4, 4)), std::numeric_limits<int>::max());
    std::filesystem::remove_all(folder);
}

TEST(LevelRecords, TheCommittedMedalTableHasEveryLevelAndPlane) {
    AssetStore assets(std::filesystem::path(KESTREL_SOURCE_DIR) / "assets");
    const auto table = assets.load<records::MedalTable>(records::kMedalTablePath);
    ASSERT_TRUE(table) << table.error();
    // A reference of 0 earns no medal, so a zero entry in one of these 50 places would put medals
    // out of reach for that level and plane.
    for (int level = 1; level <= 10; ++level)
        for (int plane = 1; plane <= 5; ++plane)
            EXPECT_GT(table.value()->reference(level, plane), 10.0) << level << "/" << plane;
}

TEST(LevelRecords, ABadMedalTableIsRefusedNamingTheFile) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / ("kestrel-medals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "data");
    // In order: an empty file, text that is not JSON, a list where an object is due, a row of
    // three times instead of five, a level above 10 and a level that is not a number.
    for (const char* text :
         {"", "not json", R"({"levels": []})", R"({"levels": {"1": [1, 2, 3]}})",
          R"({"levels": {"11": [1, 2, 3, 4, 5]}})", R"({"levels": {"x": [1, 2, 3, 4, 5]}})"}) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the load; opening the file anew drops the previous text.
        std::ofstream(folder / "data/autopilot-times.json") << text;
        AssetStore assets(folder);
        const auto table = assets.load<records::MedalTable>(records::kMedalTablePath);
        EXPECT_FALSE(table) << text;
        const std::string& error = table.error();
        EXPECT_NE(error.find("autopilot-times.json"), std::string::npos) << error;
        // A refused table does not stop the caller: the fallback can still be asked and gives no
        // medal, even for a run of 1 s.
        EXPECT_EQ(records::medalTable(assets)->medal(1, 1, 1.0), records::Medal::None);
    }
    std::filesystem::remove_all(folder);
}
