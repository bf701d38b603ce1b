// The front end end to end, driven only by pointer presses where the camera shows the buttons, with
// stand-in levels whose autopilot wins or crashes: the flat menus into a level and back, a failed
// level retried, saved progress seen by a second process, and the three-dimensional menu.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "gamestate/GameEnums.h"
#include "menus/MenuStyle.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Screen.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecondRunDataEnv = "KESTREL_FRONTEND_SECOND_RUN_DATA";

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class FrontEnd {
  public:
    explicit FrontEnd(const StandInAssets& assets, fs::path dataDir = {})
        : h_(options(assets, std::move(dataDir))) {
        h_.scenes().addLoadListener([this](const std::string& name) { visited.push_back(lower(name)); });
    }
    Harness& h() { return h_; }
    std::vector<std::string> visited;

    void startGame() {
        h_.scenes().loadIndex(0);
        h_.step();
        ASSERT_EQ(h_.scenes().currentName(), "Startup");
        h_.stepSeconds(1.1f);
        ASSERT_EQ(h_.scenes().currentName(), "Menu");
    }
    /// Taps a button once the page's opening animation is over and waits for its action.
    void press(const std::string& name, float settleSeconds, float afterSeconds = 0.3f) {
        h_.stepSeconds(settleSeconds);
        const Vec2 p = screenPointOf(h_, name);
        const Screen& screen = *h_.context().screen;
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(screen.width()) &&
                    p.y < static_cast<float>(screen.height()))
            << name << " is off screen at " << p.x << ", " << p.y;
        tap(h_, name);
        h_.stepSeconds(afterSeconds);
    }
    std::string scene() { return lower(h_.scenes().currentName()); }
    std::string text(const char* name) {
        SceneObject* o = h_.find(name);
        auto* t = o ? o->getBehaviour<WorldText>() : nullptr;
        return t ? t->text : "<missing>";
    }

  private:
    static HarnessOptions options(const StandInAssets& assets, fs::path dataDir) {
        HarnessOptions o;
        o.assetsDir = assets.root();
        o.dataDir = std::move(dataDir);
        return o;
    }
    Harness h_;
};

class FrontEndFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGameState();
        RecordingAds::calls.clear();
        Autopilot::outcome = Autopilot::Outcome::Win;
        Autopilot::flown.clear();
        Autopilot::planes.clear();
    }
    void TearDown() override { resetGameState(); }
    StandInAssets assets;
};

TEST_F(FrontEndFlow, FirstLevelWonAndProgressKeptForTheNextRun) {
    const fs::path data = fs::temp_directory_path() / ("kestrel-frontend-data-" + std::to_string(::getpid()));
    fs::remove_all(data);
    {
        FrontEnd game(assets, data);
        game.startGame();
        game.press("playbtn", 2.9f);
        ASSERT_EQ(game.scene(), "selectlevel");
        game.press("level1", 1.8f, 0.0f);
        game.h().stepSeconds(0.3f);
        ASSERT_EQ(game.scene(), "truckselection");
        game.press("arrowrighttsel", 1.4f, 0.8f);
        game.press("flightupg2", 0.0f, 0.0f);
        game.h().stepSeconds(0.3f);
        ASSERT_EQ(game.scene(), "level1");
        EXPECT_EQ(MenuPage::planenumber, 2);

        game.h().stepSeconds(2.4f); // the autopilot takes both targets
        ASSERT_EQ(game.scene(), "levelcomplete");
        EXPECT_EQ(game.text("lvlScoreTxt"), "200");
        EXPECT_EQ(game.text("totalScoreTxt"), "200");

        game.press("nextbtn", 1.9f, 0.6f);
        EXPECT_EQ(game.scene(), "menu");
        const std::vector<std::string> expected = {
            "startup", "menu",   "selectlevel",   "loading", "truckselection",
            "loading", "level1", "levelcomplete", "loading", "menu"};
        EXPECT_EQ(game.visited, expected);
        ASSERT_EQ(RecordingAds::calls.size(), 1u);
        EXPECT_EQ(RecordingAds::calls[0].what, "levelcomplete");
        EXPECT_EQ(MenuPage::lvlscore, 0);
    }

    // A new process with the same data folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kSecondRunDataEnv, data.c_str(), 1);
        execl("/proc/self/exe", "tests_menus", "--gtest_filter=FrontEndFlow.SecondRun", "--gtest_brief=1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the second run failed (status " << status << ")";
    fs::remove_all(data);
}

// Runs only as the second process of the test above.
TEST_F(FrontEndFlow, SecondRun) {
    const char* data = std::getenv(kSecondRunDataEnv);
    if (!data) GTEST_SKIP() << "started by FirstLevelWonAndProgressKeptForTheNextRun";
    FrontEnd game(assets, data);
    EXPECT_EQ(game.h().context().prefs->getInt(GameEnums::Totalscore), 200);
    game.startGame();
    game.press("playbtn", 2.9f);
    ASSERT_EQ(game.scene(), "selectlevel");
    SceneObject* lock2 = game.h().scene()->find("Bikes/level2")->findChild("lock2");
    EXPECT_FALSE(lock2->activeSelf()) << "level 2 is open";
    game.press("level2", 1.8f, 0.3f);
    ASSERT_EQ(game.scene(), "truckselection");
    game.press("flightupg1", 1.4f, 0.3f);
    ASSERT_EQ(game.scene(), "level2");
    game.h().stepSeconds(2.4f);
    ASSERT_EQ(game.scene(), "levelcomplete");
    EXPECT_EQ(game.text("lvlScoreTxt"), "400");
    EXPECT_EQ(game.text("totalScoreTxt"), "600") << "the first run's 200 is kept";
    EXPECT_EQ(game.h().context().prefs->getInt(GameEnums::TotalUnlockedLevs), 3);
}

TEST_F(FrontEndFlow, CrashIntoWaterThenRetry) {
    Autopilot::outcome = Autopilot::Outcome::Crash;
    FrontEnd game(assets);
    game.startGame();
    game.press("playbtn", 2.9f);
    game.press("level1", 1.8f, 0.3f);
    game.press("flightupg1", 1.4f, 0.3f);
    ASSERT_EQ(game.scene(), "level1");
    game.h().stepSeconds(3.2f); // one target, then the water
    ASSERT_EQ(game.scene(), "levelfail");
    EXPECT_EQ(game.text("lvlScoreTxt"), "100");
    EXPECT_EQ(game.text("totalScoreTxt"), "100");
    EXPECT_EQ(game.h().context().prefs->getInt(GameEnums::TotalUnlockedLevs), 1);

    game.press("retrybtn", 1.9f, 0.25f);
    EXPECT_EQ(MenuPage::lvlscore, 0);
    game.h().stepSeconds(0.3f);
    EXPECT_EQ(game.scene(), "level1");
    EXPECT_EQ(Loading::levelName, "level1");
    ASSERT_EQ(Autopilot::flown.size(), 2u);
    EXPECT_EQ(Autopilot::planes, (std::vector<int>{1, 1}));
    ASSERT_FALSE(RecordingAds::calls.empty());
    EXPECT_EQ(RecordingAds::calls.back().what, "levelfail");
    const std::vector<std::string> tail(game.visited.end() - 3, game.visited.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"levelfail", "loading", "level1"}));
}

TEST_F(FrontEndFlow, ThreeDimensionalMenuFromTheTitleToALevel) {
    FrontEnd game(assets);
    game.startGame();
    // The front-end setting is on the settings page.
    game.press("settingsbtn", 2.9f);
    ASSERT_EQ(game.scene(), "settings");
    EXPECT_EQ(game.h().scene()->find("menustylebtn/Label")->getBehaviour<WorldText>()->text, "3D MENU: OFF");
    game.press("menustylebtn", 1.9f, 0.1f);
    EXPECT_EQ(game.h().context().prefs->getInt(menustyle::kKey), 1);
    EXPECT_EQ(game.h().scene()->find("menustylebtn/Label")->getBehaviour<WorldText>()->text, "3D MENU: ON");
    game.press("homebtn", 0.0f, 0.4f);
    ASSERT_EQ(game.scene(), "menu3d") << "the title page forwards to the three-dimensional menu";

    game.press("StartBtn", 4.8f, 0.0f);
    game.press("LevelBtn", 1.5f, 0.0f);
    game.press("01", 1.5f, 0.0f);
    EXPECT_EQ(MenuPage::currentLevel, 1);
    game.press("PlaneNextBtn", 1.5f, 0.0f);
    game.press("PlaneNextBtn", 1.5f, 0.0f);
    game.press("AirPlane3", 1.2f, 0.0f);
    EXPECT_EQ(game.scene(), "level1");
    EXPECT_EQ(MenuPage::planenumber, 3);
    const std::vector<std::string> tail(game.visited.end() - 2, game.visited.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"menu3d", "level1"})) << "no loading scene in between";
}

} // namespace
} // namespace kestrel::test
