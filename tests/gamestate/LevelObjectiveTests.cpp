/*
 * Checks how rings become a finished level. A box crosses trigger boxes; the collector on it
 * raises `LevelTargetmanager::TargetsFinished` and the score, and the manager, when the scene has
 * one, compares that count with its target and loads the result screen a quarter second later. The
 * count and `LevelCompleted` are static, so some tests write the count directly and skip the
 * flight. A scene has to be stepped once before the manager's target and counter text can be read.
 */
#include <gtest/gtest.h>

#include "LevelPlayFixture.h"
#include "gamestate/CoinCollection.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Newcoincollection.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenText.h"

using namespace kestrel;
using kestrel::test::LevelPlay;

namespace {

// A 4 m box flying along +z at 10 m/s (no gravity) through rings whose triggers are given as
// [x, z, tag]; the collector behaviour sits on the box.
std::string levelJson(const std::string& collector,
                      const std::vector<std::tuple<float, float, std::string>>& rings, int sceneTarget = 0,
                      bool withManager = true) {
    // This part comes first in the array, and each piece added later begins with its own comma.
    // The plane flies at y = 10, the height given to the rings as well. Collector names and tags
    // are pasted in without escaping.
    std::string objects = R"({"name": "Counter", "behaviours": [{"type": "ScreenText"}]},
      {"name": "Plane", "position": [0, 10, 0], "behaviours": [
        {"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider", "size": [4, 1, 1]},
        {"type": ")" + collector +
                          R"(", "coinsound": "sounds/coin.wav"}]})";
    if (collector == "CoinCollection") // no sound field there
        objects = R"({"name": "Counter", "behaviours": [{"type": "ScreenText"}]},
      {"name": "Plane", "position": [0, 10, 0], "behaviours": [
        {"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider", "size": [4, 1, 1]},
        {"type": "CoinCollection"}]})";
    if (withManager)
        objects += R"(, {"name": "Manager", "behaviours": [{"type": "LevelTargetmanager", "LevelTarget": )" +
                   std::to_string(sceneTarget) + R"(, "CounterText": "/Counter"}]})";
    int i = 0;
    for (const auto& [x, z, tag] : rings)
        objects += R"(, {"name": "Ring)" + std::to_string(++i) + R"(", "tag": ")" + tag +
                   R"(", "position": [)" + std::to_string(x) + ", 10, " + std::to_string(z) +
                   R"(], "behaviours": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 3, 0.5]}]})";
    return R"({"objects": [)" + objects + "]}";
}

class LevelObjectives : public LevelPlay {
  protected:
    void fly() { h->find("Plane")->getBehaviour<RigidBody>()->setVelocity({0, 0, 10}); }
    std::string counter() { return h->find("Counter")->getBehaviour<ScreenText>()->text; }
};

TEST_F(LevelObjectives, LevelOneCountsTwoRingsThenCompletesAQuarterSecondLater) {
    load(levelJson("Newcoincollection", {{0, 5, "Coins"}, {0, 12, "Coins"}}));
    h->step(1, kDt);
    EXPECT_EQ(LevelTargetmanager::instance, h->find("Manager")->getBehaviour<LevelTargetmanager>());
    EXPECT_EQ(counter(), "0/2");
    EXPECT_TRUE(h->log().contains("current level... %d0"));

    fly();
    ASSERT_TRUE(stepUntil([] { return LevelTargetmanager::TargetsFinished == 1; }, 2.0f));
    EXPECT_EQ(MenuPage::lvlscore, 100);
    EXPECT_EQ(h->log().count("Coins....."), 1u);
    h->step(1, kDt);
    EXPECT_EQ(h->find("Ring1"), nullptr) << "a taken ring is destroyed";
    // The scene gives the plane no audio source, so one found here was added by the collector.
    auto* source = h->find("Plane")->getBehaviour<AudioSource>();
    ASSERT_NE(source, nullptr) << "the collector plays through a source of its own object";

    ASSERT_TRUE(stepUntil([] { return LevelTargetmanager::TargetsFinished == 2; }, 2.0f));
    const double reached = now();
    h->step(1, kDt);
    EXPECT_EQ(counter(), "2/2");
    EXPECT_TRUE(LevelTargetmanager::LevelCompleted);
    ASSERT_TRUE(stepUntil([&] { return !loads.empty(); }, 1.0f));
    EXPECT_EQ(loads, std::vector<std::string>{"LevelComplete"});
    EXPECT_NEAR(loadTimes[0] - reached, LevelTargetmanager::kFinishDelay, 2.5 * kDt);
    EXPECT_EQ(MenuPage::lvlscore, 200);
}

TEST_F(LevelObjectives, TwoRingsInOneStepBothCountAndEndTheLevelOnce) {
    // The box is 4 m wide and reaches from x = -2 to 2. The rings, 1.5 m wide, cover -1.95 to
    // -0.45 and 0.45 to 1.95, so both are touched at the same z and in the same step.
    load(levelJson("Newcoincollection", {{-1.2f, 5, "Coins"}, {1.2f, 5, "Coins"}}));
    fly();
    // The wait ends at the first count above 0, so finding 2 next shows that no frame lay between
    // the rings.
    ASSERT_TRUE(stepUntil([] { return LevelTargetmanager::TargetsFinished > 0; }, 2.0f));
    EXPECT_EQ(LevelTargetmanager::TargetsFinished, 2);
    EXPECT_EQ(MenuPage::lvlscore, 200);
    h->step(120, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelComplete"});
}

TEST_F(LevelObjectives, OnlyTheExactCoinsTagCounts) {
    load(levelJson("Newcoincollection", {{0, 5, "coins"}, {0, 8, "COINS"}, {0, 11, "Untagged"}}, 0, false));
    fly();
    h->step(90, kDt); // past all three
    EXPECT_EQ(LevelTargetmanager::TargetsFinished, 0);
    EXPECT_EQ(MenuPage::lvlscore, 0);
    EXPECT_FALSE(h->log().contains("Coins....."));
    EXPECT_NE(h->find("Ring1"), nullptr);
}

TEST_F(LevelObjectives, CoinCollectionCountsItsFirstContactOnly) {
    load(levelJson("CoinCollection", {{0, 5, "Coins"}, {0, 10, "Coins"}}, 0, false));
    fly();
    // Two seconds are 20 m of flight and pass both rings; the second must add nothing, as
    // `coinhitbool` is already set by the first.
    h->step(120, kDt);
    EXPECT_TRUE(h->find("Plane")->getBehaviour<CoinCollection>()->coinhitbool);
    EXPECT_EQ(LevelTargetmanager::TargetsFinished, 1);
    EXPECT_EQ(MenuPage::lvlscore, 100);
    EXPECT_EQ(MenuPage::lvlcoins, 1.0f);
    EXPECT_EQ(h->log().count("hitting Coins................1"), 1u);
    EXPECT_NE(h->find("Ring1"), nullptr) << "it destroys nothing";
    EXPECT_EQ(h->find("Plane")->getBehaviour<AudioSource>(), nullptr) << "and plays nothing";
}

TEST_F(LevelObjectives, TargetNumberFollowsTheLevelInPlay) {
    struct Case {
        int level;
        int sceneTarget;
        int target;
    };
    // Levels 1 to 10 have fixed targets that override the scene: level 7 asks 13 although the
    // scene says 99. Outside that range the scene's own number stands, as with 5 for level 0 and 3
    // for level 11.
    for (const Case c :
         {Case{1, 0, 2}, Case{2, 0, 4}, Case{3, 0, 6}, Case{4, 0, 10}, Case{5, 0, 12}, Case{6, 0, 14},
          Case{7, 99, 13}, Case{8, 0, 14}, Case{9, 0, 12}, Case{10, 0, 15}, Case{0, 5, 5}, Case{11, 3, 3}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        MenuPage::currentLevel = c.level;
        load(levelJson("Newcoincollection", {}, c.sceneTarget));
        h->step(1, kDt);
        EXPECT_EQ(LevelTargetmanager::instance->LevelTarget, c.target);
        // One short of the target: nothing happens; the target itself: the end is scheduled.
        LevelTargetmanager::TargetsFinished = c.target - 1;
        h->step(30, kDt);
        // From the second round on, the round before has left this flag true, so the check also
        // needs the new scene to have cleared it.
        EXPECT_FALSE(LevelTargetmanager::LevelCompleted);
        EXPECT_TRUE(loads.empty());
        LevelTargetmanager::TargetsFinished = c.target;
        h->step(30, kDt);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0], c.level == 10 ? "Gamewins" : "LevelComplete");
    }
}

TEST_F(LevelObjectives, AZeroTargetEndsTheLevelRightAfterStart) {
    // Level 12 has no fixed target, so the scene's 0 is used and a count of 0 already meets it.
    MenuPage::currentLevel = 12;
    load(levelJson("Newcoincollection", {}, 0));
    h->step(30, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelComplete"});
}

TEST_F(LevelObjectives, PausingHoldsTheEndOfTheLevel) {
    load(levelJson("Newcoincollection", {}, 0));
    MenuPage::currentLevel = 1;
    h->step(1, kDt);
    LevelTargetmanager::TargetsFinished = 2;
    h->step(1, kDt); // end scheduled
    ASSERT_TRUE(LevelTargetmanager::LevelCompleted);
    // The two stretches of 6 frames make 0.2 s, still under 0.25 s; 5 more give 17 / 60 = 0.28 s.
    // The 180 frames between them run at time scale 0 and add nothing.
    h->step(6, kDt); // 0.1 s of the 0.25 s
    h->clock().setTimeScale(0.0f);
    h->step(180, kDt);
    EXPECT_TRUE(loads.empty()) << "three paused seconds must not end the level";
    h->clock().setTimeScale(1.0f);
    h->step(6, kDt);
    EXPECT_TRUE(loads.empty());
    h->step(5, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelComplete"});
}

TEST_F(LevelObjectives, CollectorsStillCountWithoutAManager) {
    load(levelJson("Newcoincollection", {{0, 5, "Coins"}}, 0, false));
    LevelTargetmanager::TargetsFinished = 0;
    fly();
    h->step(90, kDt);
    EXPECT_EQ(LevelTargetmanager::TargetsFinished, 1);
    EXPECT_EQ(MenuPage::lvlscore, 100);
    // Count and score come from the collector alone; ending the level is the manager's part, so
    // without one no screen is loaded.
    EXPECT_TRUE(loads.empty());
}

} // namespace
