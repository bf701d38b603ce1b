#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "gamestate/MenuPage.h"
#include "testsupport/Harness.h"
#include "tools/autopilot/Autopilot.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

// The shipped assets with empty result screens beside the levels, so a won or failed level has
// somewhere to go whatever the menus' scenes hold.
class AutopilotRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path source = fs::path(KESTREL_SOURCE_DIR) / "assets";
        assets = fs::path(::testing::TempDir()) / ("kestrel-autopilot-" + std::to_string(::getpid()));
        fs::remove_all(assets);
        fs::create_directories(assets / "scenes");
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "scenes") fs::create_symlink(e.path(), assets / e.path().filename());
        for (const auto& e : fs::directory_iterator(source / "scenes"))
            fs::create_symlink(e.path(), assets / "scenes" / e.path().filename());
        for (const char* name : {"LevelComplete", "LevelFail", "Gamewins"})
            if (!fs::exists(assets / "scenes" / (std::string(name) + ".json")))
                std::ofstream(assets / "scenes" / (std::string(name) + ".json")) << R"({"objects": []})";
    }
    void TearDown() override {
        h.reset();
        fs::remove_all(assets);
    }
    Harness& harness() {
        HarnessOptions o;
        o.assetsDir = assets;
        h = std::make_unique<Harness>(o);
        return *h;
    }
    AutopilotResult fly(const AutopilotOptions& options, double maxSeconds = 600) {
        Harness& hh = harness();
        Autopilot pilot(hh.engine(), out);
        EXPECT_TRUE(pilot.begin(options));
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && !pilot.finished(); ++i)
            hh.engine().runFrame(1.0f / 60.0f);
        return pilot.result();
    }
    /// Replaces one level scene of the temporary assets.
    void writeLevel(const std::string& file, const std::string& json) {
        fs::remove(assets / "scenes" / file);
        std::ofstream(assets / "scenes" / file) << json;
    }

    fs::path assets;
    std::unique_ptr<Harness> h;
    std::ostringstream out;
};

TEST_F(AutopilotRun, WinsLevelOneThroughTheControllersAlone) {
    const AutopilotResult r = fly({"LEVEL1", 1});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.won) << r.reason << "\n" << out.str();
    EXPECT_EQ(r.resultScene, "LevelComplete");
    EXPECT_EQ(r.targetsTaken, 2);
    EXPECT_EQ(r.score, 200);
    EXPECT_GT(r.gameTime, 20.0);
    EXPECT_NE(out.str().find("target 1/2: Ring01"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("target 2/2: Ring02"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("LevelComplete loaded at"), std::string::npos) << out.str();
}

// Each slot holds its own aeroplane, and the one pilot flies them all from their own figures.
TEST_F(AutopilotRun, EveryAeroplaneWinsLevelOne) {
    for (int plane = 2; plane <= 5; ++plane) {
        out.str("");
        const AutopilotResult r = fly({"LEVEL1", plane});
        ASSERT_TRUE(r.finished) << "plane " << plane;
        EXPECT_TRUE(r.won) << "plane " << plane << ": " << r.reason << "\n" << out.str();
        EXPECT_EQ(r.targetsTaken, 2) << "plane " << plane;
        EXPECT_EQ(MenuPage::planenumber, plane);
    }
}

// A mast taller than the route stands on the line from the runway to the first ring: the pilot
// goes round it, and still takes both rings (flat ground, no water; level 1 waits behind its help
// card, which the pilot taps).
TEST_F(AutopilotRun, GoesRoundAnExplosiveObjectOnItsLine) {
    writeLevel("level1.json", R"({"objects": [
      {"prefab": "prefabs/level/level-kit.json"},
      {"prefab": "prefabs/level/slot1.json", "position": [0, 1.6, 15]},
      {"prefab": "prefabs/level/slot2.json", "position": [0, 1.6, 15]},
      {"prefab": "prefabs/level/slot3.json", "position": [0, 1.6, 15]},
      {"prefab": "prefabs/level/slot4.json", "position": [0, 1.6, 15]},
      {"prefab": "prefabs/level/slot5.json", "position": [0, 1.6, 15]},
      {"name": "Terrain", "position": [0, 0, 2000], "behaviours": [{"type": "LevelTerrain", "size": [6000, 6000],
        "samples": 61, "baseHeight": 0, "noiseHeight": 0, "flatCentre": [0, 0], "flatHalfSize": [3000, 3000]}]},
      {"prefab": "prefabs/level/tower.json", "name": "Mast", "position": [0, 0, 1500], "scale": [1, 1.6, 1]},
      {"prefab": "prefabs/level/ring.json", "name": "Ring01", "position": [0, 50, 2600]},
      {"prefab": "prefabs/level/ring.json", "name": "Ring02", "position": [0, 50, 3400]},
      {"prefab": "prefabs/overlays/help-popup.json"}]})");
    for (int plane : {1, 4}) {
        out.str("");
        const AutopilotResult r = fly({"LEVEL1", plane});
        ASSERT_TRUE(r.finished) << "plane " << plane;
        EXPECT_TRUE(r.won) << "plane " << plane << ": " << r.reason << "\n" << out.str();
        EXPECT_EQ(r.targetsTaken, 2) << "plane " << plane;
    }
}

// A subset of the ten-by-five matrix that fits the test run: the last level with the last plane
// (the whole matrix is scripts/autopilot-matrix.sh).
TEST_F(AutopilotRun, WinsTheLastLevelWithTheLastPlane) {
    const AutopilotResult r = fly({"LEVEL10", 5});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.won) << r.reason << "\n" << out.str();
    EXPECT_EQ(r.resultScene, "Gamewins");
    EXPECT_EQ(r.targetsTaken, 15);
    EXPECT_EQ(r.score, 1500);
}

TEST_F(AutopilotRun, ReportsACrashAndTheTimeLimit) {
    // Planes high over open water with no ground: they fall in.
    writeLevel("level2.json", R"({"objects": [
      {"prefab": "prefabs/level/level-kit.json"},
      {"prefab": "prefabs/level/slot1.json", "position": [0, 30, 0]},
      {"prefab": "prefabs/level/slot2.json", "position": [0, 30, 0]},
      {"prefab": "prefabs/level/slot3.json", "position": [0, 30, 0]},
      {"prefab": "prefabs/level/slot4.json", "position": [0, 30, 0]},
      {"prefab": "prefabs/level/slot5.json", "position": [0, 30, 0]},
      {"name": "Water", "tag": "WaterEffect", "behaviours": [{"type": "BoxCollider", "size": [4000, 10, 4000], "center": [0, -5, 0]}]}]})");
    AutopilotResult r = fly({"level2", 2});
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.resultScene, "LevelFail");
    EXPECT_NE(r.reason.find("crashed into water"), std::string::npos) << r.reason;
    EXPECT_EQ(MenuPage::planenumber, 2);
    EXPECT_EQ(MenuPage::currentLevel, 2);

    r = fly({"LEVEL1", 1, 5.0});
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.won);
    EXPECT_NE(r.reason.find("time limit"), std::string::npos) << r.reason;

    // A level frozen by a help card the pilot cannot find: game time stands still, the limit still ends it.
    writeLevel("level3.json", R"({"objects": [
      {"prefab": "prefabs/level/level-kit.json"},
      {"prefab": "prefabs/level/slot1.json"},
      {"name": "SomeOtherCard", "behaviours": [{"type": "helpnew"}]}]})");
    r = fly({"level3", 1, 5.0}, 10.0);
    ASSERT_TRUE(r.finished) << "a frozen level kept the run waiting";
    EXPECT_FALSE(r.won);
    EXPECT_NE(r.reason.find("stood still"), std::string::npos) << r.reason;
}

TEST(Autopilot, LevelNumbersFromSceneNames) {
    struct Case {
        const char* scene;
        int level;
    };
    for (const Case c :
         {Case{"LEVEL1", 1}, Case{"level7", 7}, Case{"Level10", 10}, Case{"LEVEL0", 0}, Case{"LEVEL11", 0},
          Case{"LEVEL", 0}, Case{"LEVEL3x", 0}, Case{"Menu", 0}, Case{"", 0}})
        EXPECT_EQ(Autopilot::levelNumber(c.scene), c.level) << c.scene;
}

} // namespace
