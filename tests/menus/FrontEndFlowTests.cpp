// The game end to end as a player meets it, headless: the real start-up scene, menus, levels and
// house ads, driven only by pointer presses where the camera shows the buttons and by the autopilot.
// The flat menus into level 1 and back with the progress seen by a second process, a level flown
// into the sea and retried from the failed screen, and the three-dimensional menu chosen on the
// settings page and used to start a level.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "gamestate/Ghosts.h"
#include "gamestate/LevelClock.h"
#include "gamestate/Replay.h"
#include "platform/render/Camera.h"

#include "MenuTestSupport.h"
#include "controls/FlightInputRouter.h"
#include "flight/InputController.h"
#include "gamestate/GameEnums.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/LevelTerrain.h"
#include "menus/MenuStyle.h"
#include "overlays/PausePages.h"
#include "overlays/StuckPrompt.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/services/Services.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"
#include "tools/autopilot/Autopilot.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecondRunDataEnv = "KESTREL_FRONTEND_SECOND_RUN_DATA";
// A phone's 30 frames a second: the menus' tweens and easing and the autopilot's steering (once a
// frame) are sound at it, and it halves the frames of a 60 Hz run.
constexpr float kFrame = 1.0f / 30.0f;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// A data folder two engines share in turn; removed with the object, however the test ends.
struct SharedDataDir {
    explicit SharedDataDir(const std::string& tag)
        : path(fs::temp_directory_path() / ("kestrel-frontend-" + tag + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
    }
    ~SharedDataDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    SharedDataDir(const SharedDataDir&) = delete;
    SharedDataDir& operator=(const SharedDataDir&) = delete;
    const fs::path path;
};

/// A player in front of the game: sees the screen, taps it, or hands the aeroplane to the autopilot.
class FrontEnd {
  public:
    explicit FrontEnd(fs::path dataDir = {}, HarnessOptions base = {})
        : h_(options(std::move(dataDir), std::move(base))) {
        h_.scenes().addLoadListener([this](const std::string& name) { visited.push_back(lower(name)); });
        // These runs check which moments show the house ad, minutes of play apart in a real game.
        h_.engine().services().houseAdPacing().gapSeconds = 0.0f;
    }
    Harness& h() { return h_; }
    PrefsStore& prefs() { return *h_.context().prefs; }
    /// Every scene loaded, lower case, in order.
    std::vector<std::string> visited;
    std::vector<std::string> lastVisited(std::size_t n) const {
        return {visited.end() - static_cast<std::ptrdiff_t>(std::min(n, visited.size())), visited.end()};
    }
    std::string scene() { return lower(h_.scenes().currentName()); }

    /// The first scene of the build list, which moves on to the title page 1 s after start.
    void startGame() {
        h_.scenes().loadIndex(0);
        h_.step(1, 0.0f);
        ASSERT_EQ(h_.scenes().currentName(), "Startup");
        const float start = h_.clock().time();
        ASSERT_TRUE(waitForScene("Menu", 2.0f));
        EXPECT_NEAR(h_.clock().time() - start, 1.0f, 1.5f * kFrame);
    }

    bool waitForScene(const std::string& name, float maxSeconds = 3.0f) {
        for (float t = 0; scene() != lower(name); t += kFrame) {
            if (t > maxSeconds) {
                ADD_FAILURE() << "still in " << h_.scenes().currentName() << " " << maxSeconds
                              << " s after waiting for " << name << " (" << h_.scenes().lastError() << ")";
                return false;
            }
            h_.step(1, kFrame);
        }
        return true;
    }

    /// Waits until the object stands still on the screen (its page's entrance, the camera's glide or
    /// a strip's slide is over) and returns where it shows; with `pressable`, only once a tap there
    /// would reach it (the first collider under that point is its own).
    std::optional<Vec2> waitStill(const std::string& name, bool pressable = false, float maxSeconds = 8.0f) {
        std::optional<Vec2> last;
        Vec3 lastScale;
        int still = 0;
        for (float t = 0; t <= maxSeconds; t += kFrame) {
            const std::optional<Vec2> at = shownAt(name, pressable);
            SceneObject* o = h_.find(name);
            const Vec3 scale = o ? o->transform().lossyScale() : Vec3{};
            if (at && last && Vec2::distance(*at, *last) < 0.5f && Vec3::distance(scale, lastScale) < 1e-3f)
                ++still;
            else
                still = 0;
            last = at;
            lastScale = scale;
            if (still >= 4) return at;
            h_.step(1, kFrame);
        }
        ADD_FAILURE() << name << " did not come to rest " << (pressable ? "where it can be pressed " : "")
                      << "on the screen of " << h_.scenes().currentName();
        return std::nullopt;
    }

    /// From the title page through the level and plane pages into the level, as a player taps.
    bool playLevel(int level, const std::string& planeButton = "flightupg1") {
        press("playbtn");
        if (!waitForScene("Selectlevel")) return false;
        press("level" + std::to_string(level));
        if (!waitForScene("TruckSelection")) return false;
        press(planeButton);
        return waitForScene("LEVEL" + std::to_string(level));
    }

    /// Taps the button where the player sees it, once it has come to rest.
    void press(const std::string& name) {
        if (const std::optional<Vec2> at = waitStill(name, true)) tapAt(*at);
    }

    /// Taps a screen picture (a button of the HUD or a page) at its middle, once it is shown.
    void tapPicture(const std::string& name, float maxSeconds = 15.0f) {
        for (float t = 0; t <= maxSeconds; t += kFrame) {
            SceneObject* o = h_.find(name);
            const ScreenImage* picture = o ? o->getBehaviour<ScreenImage>() : nullptr;
            if (picture && picture->visible()) {
                const PixelRect r = picture->screenRect();
                tapAt({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
                return;
            }
            h_.step(1, kFrame);
        }
        ADD_FAILURE() << "no picture " << name << " shown on " << h_.scenes().currentName();
    }
    /// A key pressed for one frame, then let go.
    void pressKey(Key key) {
        h_.input().injectKey(key, true);
        h_.step(1, kFrame);
        h_.input().injectKey(key, false);
        h_.step(1, kFrame);
    }

    /// Closes the full-screen house ad with the button in its corner; false when none shows.
    bool closeAd() {
        HouseAdCard& card = h_.engine().services().houseCard();
        if (!card.isOpen()) return false;
        const Screen& s = h_.context().screen;
        const PixelRect r =
            HouseAdCard::closeRect(static_cast<float>(s.width()), static_cast<float>(s.height()));
        tapAt({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
        EXPECT_FALSE(card.isOpen()) << "the ad's close button did not close it";
        return true;
    }

    /// The autopilot takes over the level on the screen and flies it until a result screen loads.
    AutopilotResult fly(std::ostream& out, double maxGameSeconds = 600.0) {
        Autopilot pilot(h_.engine(), out);
        if (!pilot.attach()) return pilot.result();
        for (int i = 0; i < maxGameSeconds / kFrame && !pilot.finished(); ++i)
            h_.step(1, kFrame);
        return pilot.result();
    }

    std::string text(const std::string& name) {
        SceneObject* o = h_.find(name);
        auto* t = o ? o->getBehaviour<WorldText>() : nullptr;
        return t ? t->text : "<no text " + name + ">";
    }
    SceneObject* player() { return h_.scene() ? h_.scene()->findWithTag("Player") : nullptr; }
    std::string playerName() {
        SceneObject* p = player();
        return p ? p->name() : "<no aeroplane tagged Player>";
    }

  private:
    static HarnessOptions options(fs::path dataDir, HarnessOptions o) {
        o.dataDir = std::move(dataDir);
        return o;
    }
    std::optional<Vec2> shownAt(const std::string& name, bool pressable) {
        SceneObject* o = h_.find(name);
        const Camera* cam = Camera::main(h_.context());
        if (!o || !cam) return std::nullopt;
        const Vec3 p = cam->worldToScreenPoint(o->transform().position());
        const Screen& screen = h_.context().screen;
        if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x >= static_cast<float>(screen.width()) ||
            p.y >= static_cast<float>(screen.height()))
            return std::nullopt;
        if (pressable) {
            const auto hit = h_.engine().physics().raycast(cam->screenPointToRay({p.x, p.y}));
            if (!hit || !hit->collider || &hit->collider->object() != o) return std::nullopt;
        }
        return Vec2{p.x, p.y};
    }
    void tapAt(Vec2 p) {
        h_.pressPointer(p);
        h_.step(1, kFrame);
        h_.releasePointer();
        h_.step(1, kFrame);
    }
    Harness h_;
};

class FrontEndFlow : public ::testing::Test {
  protected:
    void SetUp() override { resetGameState(); }
    void TearDown() override { resetGameState(); }
};

TEST_F(FrontEndFlow, FirstLevelWonAndProgressKeptForTheNextRun) {
    const SharedDataDir data("progress");
    {
        FrontEnd game(data.path);
        game.startGame();
        game.press("playbtn");
        ASSERT_TRUE(game.waitForScene("Selectlevel"));
        game.press("level1");
        ASSERT_TRUE(game.waitForScene("TruckSelection"));
        game.press("arrowrighttsel");
        game.press("flightupg2");
        ASSERT_TRUE(game.waitForScene("LEVEL1"));
        EXPECT_EQ(MenuPage::planenumber, 2);
        EXPECT_EQ(game.playerName(), "flight2");

        std::ostringstream flight;
        const AutopilotResult r = game.fly(flight);
        ASSERT_TRUE(r.won) << r.reason << "\n" << flight.str();
        ASSERT_EQ(game.scene(), "levelcomplete");
        EXPECT_EQ(game.text("lvlScoreTxt"), "200");
        EXPECT_EQ(game.text("totalScoreTxt"), "200");
        // The first timed run is the best; the autopilot's own time earns silver (within 1.15 of it).
        const std::string runTime = game.text("runTimeTxt");
        EXPECT_EQ(runTime.rfind("TIME 1:1", 0), 0u) << runTime;
        EXPECT_EQ(game.text("bestTimeTxt"), "BEST " + runTime.substr(5));
        EXPECT_EQ(game.text("medalTxt"), "SILVER MEDAL  -  NEW BEST");
        EXPECT_GT(game.prefs().getInt("BestTime_L1_P2"), 60000);

        game.press("nextbtn");
        ASSERT_TRUE(game.waitForScene("Menu"));
        EXPECT_TRUE(game.closeAd()) << "the next button shows the level-complete ad";
        const std::vector<std::string> expected = {
            "startup", "menu",   "selectlevel",   "loading", "truckselection",
            "loading", "level1", "levelcomplete", "loading", "menu"};
        EXPECT_EQ(game.visited, expected);
        EXPECT_EQ(MenuPage::lvlscore, 0);
        EXPECT_EQ(game.prefs().getInt(GameEnums::Totalscore), 200);
        EXPECT_EQ(game.prefs().getInt(GameEnums::TotalUnlockedLevs), 2);
    }

    // A new process of this program with the same data folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kSecondRunDataEnv, data.path.c_str(), 1);
        execl("/proc/self/exe", "tests_menus", "--gtest_filter=FrontEndFlow.SecondRun", "--gtest_brief=1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the second run failed (status " << status << ")";
}

// Runs only as the second process of the test above.
TEST_F(FrontEndFlow, SecondRun) {
    const char* data = std::getenv(kSecondRunDataEnv);
    if (!data) GTEST_SKIP() << "the second process of FirstLevelWonAndProgressKeptForTheNextRun";
    FrontEnd game(data);
    EXPECT_EQ(game.prefs().getInt(GameEnums::Totalscore), 200);
    game.startGame();
    game.press("playbtn");
    ASSERT_TRUE(game.waitForScene("Selectlevel"));
    for (int level : {2, 3}) {
        SceneObject* tile = game.h().find("Bikes/level" + std::to_string(level));
        SceneObject* lock = tile ? tile->findChild("lock" + std::to_string(level)) : nullptr;
        ASSERT_NE(lock, nullptr) << "level " << level;
        EXPECT_EQ(lock->activeSelf(), level == 3) << "only level 3 shows its lock";
    }
    game.press("level2");
    ASSERT_TRUE(game.waitForScene("TruckSelection"));
    game.press("flightupg1");
    ASSERT_TRUE(game.waitForScene("LEVEL2"));
    std::ostringstream flight;
    const AutopilotResult r = game.fly(flight);
    ASSERT_TRUE(r.won) << r.reason << "\n" << flight.str();
    ASSERT_EQ(game.scene(), "levelcomplete");
    EXPECT_EQ(game.text("lvlScoreTxt"), "400");
    EXPECT_EQ(game.text("totalScoreTxt"), "600") << "the first run's 200 is kept";
    EXPECT_EQ(game.prefs().getInt(GameEnums::TotalUnlockedLevs), 3);
}

TEST_F(FrontEndFlow, TheRunJustFlownIsReplayedFromTheResultScreenAndBack) {
    FrontEnd game;
    game.startGame();
    ASSERT_TRUE(game.playLevel(1));
    std::ostringstream flight;
    ASSERT_TRUE(game.fly(flight).won) << flight.str();
    ASSERT_EQ(game.scene(), "levelcomplete");
    const std::string time = game.text("runTimeTxt"), medal = game.text("medalTxt");

    game.press("replaybtn");
    ASSERT_TRUE(game.waitForScene("level1"));
    game.h().step(3);
    EXPECT_EQ(game.player(), nullptr) << "no aeroplane of the level flies in a replay";
    SceneObject* ghost = game.h().find("Ghost");
    ASSERT_NE(ghost, nullptr);
    auto* director = game.h().find("Objectives")->getBehaviour<ReplayDirector>();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->view(), ReplayDirector::View::FlyBy);
    // The fly-by view has the aeroplane pass close by: at its nearest within about 20 m.
    float nearest = 1e9f;
    const Vec3 start = ghost->transform().position();
    for (int i = 0; i < 30 * 20; ++i) {
        game.h().step(1, 1.0f / 30.0f);
        nearest = std::min(nearest,
                           Vec3::distance(Camera::main(game.h().context())->object().transform().position(),
                                          ghost->transform().position()));
    }
    EXPECT_GT(Vec3::distance(ghost->transform().position(), start), 100.0f) << "the recording flies";
    EXPECT_LT(nearest, 20.0f);
    game.h().pressKey(Key::C);
    game.h().step(1, 1.0f / 30.0f);
    game.h().releaseKey(Key::C);
    game.h().step(1, 1.0f / 30.0f);
    EXPECT_EQ(director->view(), ReplayDirector::View::Tower);
    // Space held plays it four times as fast; the first ring goes when the aeroplane passes it.
    LevelClock* replayClock = game.h().find("Objectives")->getBehaviour<LevelClock>();
    SceneObject* ring = game.h().find("Ring01");
    ASSERT_NE(ring, nullptr);
    const double before = replayClock->elapsed();
    game.h().pressKey(Key::Space);
    game.h().step(60, 1.0f / 30.0f);
    EXPECT_NEAR(replayClock->elapsed() - before, 8.0, 0.2) << "two seconds of frames, four times as fast";
    while (ring->activeSelf() && replayClock->elapsed() < 120.0)
        game.h().step(1, 1.0f / 30.0f);
    game.h().releaseKey(Key::Space);
    EXPECT_FALSE(ring->activeSelf()) << "the first ring still stands after the replay passed it";
    EXPECT_GT(replayClock->elapsed(), 50.0) << "the ring went before the aeroplane reached it";

    game.h().pressKey(Key::Escape);
    game.h().step(1, 1.0f / 30.0f);
    game.h().releaseKey(Key::Escape);
    ASSERT_TRUE(game.waitForScene("LevelComplete"));
    EXPECT_EQ(game.text("runTimeTxt"), time);
    EXPECT_EQ(game.text("medalTxt"), medal);
    EXPECT_EQ(game.text("lvlScoreTxt"), "200");
    EXPECT_EQ(game.prefs().getInt(GameEnums::Totalscore), 200) << "the return banks nothing again";
    EXPECT_EQ(game.prefs().getInt(GameEnums::TotalUnlockedLevs), 2);
    EXPECT_EQ(MenuPage::currentLevel, 2);
    game.press("nextbtn");
    EXPECT_TRUE(game.waitForScene("Menu"));
}

TEST_F(FrontEndFlow, LevelPageShowsTheBestMedalOfEachOpenLevelWithTheSelectedPlane) {
    FrontEnd game;
    game.prefs().setInt(GameEnums::TotalUnlockedLevs, 2);
    game.prefs().setInt("BestTime_L1_P1", 84000); // within 1.15 of the autopilot's 85 s: silver
    game.prefs().setInt("BestTime_L2_P1", 90000); // well under its 126 s: gold
    game.prefs().setInt("BestTime_L3_P1", 90000); // level 3 is still locked
    game.prefs().setInt("BestTime_L1_P2", 60000); // another plane's
    game.startGame();
    game.press("playbtn");
    ASSERT_TRUE(game.waitForScene("Selectlevel"));
    EXPECT_EQ(game.text("Bikes/level1/Medal"), "SILVER 1:24.0");
    EXPECT_EQ(game.text("Bikes/level2/Medal"), "GOLD 1:30.0");
    EXPECT_EQ(game.text("Bikes/level3/Medal"), "");
    EXPECT_EQ(game.text("Bikes/level4/Medal"), "");
}

TEST_F(FrontEndFlow, LevelFlownIntoTheSeaThenRetried) {
    FrontEnd game;
    // A player who has opened level 3 and banked 1000 points.
    game.prefs().setInt(GameEnums::TotalUnlockedLevs, 3);
    game.prefs().setInt(GameEnums::Totalscore, 1000);
    game.startGame();
    ASSERT_TRUE(game.playLevel(3));
    SceneObject* plane = game.player();
    ASSERT_NE(plane, nullptr);
    const Vec3 onRunway = plane->transform().position();

    // The autopilot takes off and flies through the first ring; once the aeroplane is out over the
    // sea, the player takes the controls back and pushes the stick fully forward.
    const LevelTerrain* terrain = game.h().scene()->findBehaviour<LevelTerrain>();
    ASSERT_NE(terrain, nullptr);
    auto groundBelow = [&](Vec3 p) {
        const Vec3 origin = terrain->transform().position();
        return terrain->heightAt(p.x - origin.x, p.z - origin.z) + origin.y;
    };
    {
        std::ostringstream flight;
        Autopilot pilot(game.h().engine(), flight);
        ASSERT_TRUE(pilot.attach());
        for (double t = 0;
             LevelTargetmanager::TargetsFinished < 1 || groundBelow(plane->transform().position()) > -20;
             t += kFrame) {
            ASSERT_LT(t, 200.0) << "not out over the sea after the first ring\n" << flight.str();
            ASSERT_FALSE(pilot.finished()) << pilot.result().reason << "\n" << flight.str();
            game.h().step(1, kFrame);
        }
    }
    int elevators = 0;
    for (Behaviour* b : plane->getBehavioursInChildren<Behaviour>(true))
        for (InputController* c : FlightInputRouter::controllersOf(*b))
            if (c->AxisName == "Pitch") {
                c->SetManualInputMinusOneToOne(-1.0f);
                ++elevators;
            }
    ASSERT_GT(elevators, 0);
    ASSERT_TRUE(game.waitForScene("LevelFail", 30.0f));
    EXPECT_TRUE(game.h().log().contains("FailtagWaterEffect"));
    EXPECT_EQ(game.text("lvlScoreTxt"), "100");
    EXPECT_EQ(game.text("totalScoreTxt"), "1100");
    EXPECT_EQ(game.prefs().getInt(GameEnums::TotalUnlockedLevs), 3);

    game.press("retrybtn");
    ASSERT_TRUE(game.waitForScene("level3"));
    EXPECT_TRUE(game.closeAd()) << "the retry button shows the level-failed ad";
    EXPECT_EQ(game.lastVisited(3), (std::vector<std::string>{"levelfail", "loading", "level3"}));
    EXPECT_EQ(Loading::levelName, "level3");
    EXPECT_EQ(MenuPage::lvlscore, 0);
    EXPECT_EQ(LevelTargetmanager::TargetsFinished, 0);
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.playerName(), "flight");
    EXPECT_LT(Vec3::distance(game.player()->transform().position(), onRunway), 1.0f) << "back on the runway";
}

// A new player in level 1: the help card closed with Enter, the level paused with Escape and left by
// the pause page's home button; then level 1 again, the trainer flipped onto its back on the runway,
// and the level started afresh from the "Stuck? RETRY" prompt.
TEST_F(FrontEndFlow, LevelOneCanBePausedAndLeftAndAStuckAeroplaneRetried) {
    FrontEnd game;
    game.startGame();
    auto intoLevelOne = [&] {
        ASSERT_TRUE(game.playLevel(1));
        game.h().step(1, kFrame);
        ASSERT_NE(game.h().find("HelpPopup"), nullptr) << "level 1 opens behind its help card";
        EXPECT_EQ(game.h().clock().timeScale(), 0.0f);
        game.pressKey(Key::Return);
        EXPECT_EQ(game.h().find("HelpPopup"), nullptr) << "Enter closed the help card";
        EXPECT_EQ(game.h().clock().timeScale(), 1.0f);
    };
    intoLevelOne();
    game.h().stepSeconds(1.0f, kFrame);
    game.pressKey(Key::Escape);
    game.h().stepSeconds(1.2f, kFrame);
    EXPECT_EQ(game.h().clock().timeScale(), 0.0f) << "Escape paused level 1";
    const PausePages* page = game.h().scene()->findBehaviour<PausePages>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isOpen());
    game.tapPicture("HomeBtn");
    ASSERT_TRUE(game.waitForScene("Menu"));
    game.closeAd();
    EXPECT_EQ(game.lastVisited(2), (std::vector<std::string>{"level1", "menu"}));
    EXPECT_EQ(game.h().clock().timeScale(), 1.0f);

    intoLevelOne();
    SceneObject* plane = game.player();
    ASSERT_NE(plane, nullptr);
    const Vec3 start = plane->transform().position();
    plane->transform().setPositionAndRotation(start + Vec3{0, 2.5f, 40}, Quat::euler({0, 0, 180}));
    auto* body = plane->getBehaviour<RigidBody>();
    body->setVelocity(Vec3::zero());
    body->setAngularVelocity(Vec3::zero());
    const StuckPrompt* stuck = game.h().scene()->findBehaviour<StuckPrompt>();
    ASSERT_NE(stuck, nullptr);
    for (float t = 0; !stuck->shown(); t += kFrame) {
        ASSERT_LT(t, 15.0f) << "no prompt for an aeroplane on its back";
        game.h().step(1, kFrame);
    }
    EXPECT_LT(plane->transform().up().y, 0.0f) << "on its back";
    game.tapPicture("StuckPrompt");
    ASSERT_TRUE(game.waitForScene("level1"));
    game.h().step(1, kFrame);
    EXPECT_EQ(game.lastVisited(2), (std::vector<std::string>{"level1", "level1"})) << "the level again";
    ASSERT_NE(game.player(), nullptr);
    EXPECT_LT(Vec3::distance(game.player()->transform().position(), start), 1.0f) << "back at the start";
    EXPECT_GT(game.player()->transform().up().y, 0.9f) << "the right way up";
    EXPECT_EQ(MenuPage::lvlscore, 0);
}

// A tester's sequence in level 1: the trainer flown into a fuel tank, RETRY pressed on the failed
// screen, the house ad shown over the level closed by its close button (a click held for a few
// frames), the help card closed, then Space, C, T and two minutes of arrow keys. Nothing may take the
// player out of the level on its own. Once with ads paced as shipped (the first after 90 s of play),
// once with an ad at every moment.
TEST_F(FrontEndFlow, LevelOneRetriedAfterAFailStaysInTheLevelAfterTheAdIsClosed) {
    for (const float gap : {90.0f, 0.0f}) {
        SCOPED_TRACE("ad gap " + std::to_string(gap));
        resetGameState();
        FrontEnd game;
        game.h().engine().services().houseAdPacing().gapSeconds = gap;
        game.startGame();
        ASSERT_TRUE(game.playLevel(1));
        game.h().step(1, kFrame);
        game.pressKey(Key::Return);
        ASSERT_EQ(game.h().find("HelpPopup"), nullptr);
        // Long enough on the runway for the paced ad to be due at the retry.
        game.h().stepSeconds(gap + 2.0f, kFrame);

        SceneObject* plane = game.player();
        SceneObject* tank = game.h().find("FuelTank1");
        ASSERT_NE(plane, nullptr);
        ASSERT_NE(tank, nullptr);
        plane->transform().setPosition(tank->transform().position() + Vec3{0, 14, 0});
        plane->getBehaviour<RigidBody>()->setVelocity({0, -10, 0});
        ASSERT_TRUE(game.waitForScene("LevelFail", 10.0f));

        game.press("retrybtn");
        ASSERT_TRUE(game.waitForScene("level1"));
        game.h().step(static_cast<int>(1.0f / kFrame), kFrame);
        HouseAdCard& card = game.h().engine().services().houseCard();
        ASSERT_TRUE(card.isOpen()) << "the retry button shows the level-failed ad";
        const Screen& s = game.h().context().screen;
        const PixelRect x =
            HouseAdCard::closeRect(static_cast<float>(s.width()), static_cast<float>(s.height()));
        game.h().pressPointer({x.x + 0.5f * x.width, x.y + 0.5f * x.height});
        game.h().step(4, kFrame);
        game.h().releasePointer();
        game.h().step(1, kFrame);
        ASSERT_FALSE(card.isOpen());
        game.h().step(static_cast<int>(0.5f / kFrame), kFrame);
        for (Key k : {Key::Space, Key::C, Key::T}) {
            game.pressKey(k);
            game.h().step(static_cast<int>(0.5f / kFrame), kFrame);
        }
        ASSERT_EQ(game.h().find("HelpPopup"), nullptr) << "Space closed the help card";
        const std::size_t loadsBefore = game.visited.size();

        const Key keys[] = {Key::Up, Key::Left, Key::Down, Key::Right};
        for (int i = 0; i * 0.5f < 120.0f; ++i) {
            game.h().input().injectKey(keys[i % 4], true);
            game.h().step(static_cast<int>(0.25f / kFrame), kFrame);
            game.h().input().injectKey(keys[i % 4], false);
            game.h().step(static_cast<int>(0.25f / kFrame), kFrame);
            ASSERT_EQ(game.scene(), "level1") << i * 0.5f << " s into the level";
        }
        EXPECT_EQ(game.visited.size(), loadsBefore);
        EXPECT_EQ(game.lastVisited(3), (std::vector<std::string>{"levelfail", "loading", "level1"}));
    }
}

// The game's assets with level 1's scene replaced by one whose mesh file is missing.
struct AssetsWithBrokenLevel {
    AssetsWithBrokenLevel()
        : root(fs::temp_directory_path() / ("kestrel-broken-level-" + std::to_string(::getpid()))) {
        const fs::path assets = fs::path(KESTREL_SOURCE_DIR) / "assets";
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        for (const auto& e : fs::directory_iterator(assets))
            if (e.path().filename() != "scenes")
                fs::create_directory_symlink(e.path(), root / e.path().filename());
        for (const auto& e : fs::directory_iterator(assets / "scenes"))
            if (e.path().filename() != "level1.json")
                fs::create_symlink(e.path(), root / "scenes" / e.path().filename());
        std::ofstream(root / "scenes" / "level1.json") << R"({"objects": [{"name": "Hangar",
            "behaviours": [{"type": "MeshFilter", "mesh": "meshes/level1-hangar.obj"}, {"type": "MeshRenderer"}]}]})";
    }
    ~AssetsWithBrokenLevel() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    const fs::path root;
};

/// Light pixels in the band across the middle of the picture (where the engine's notices show).
int lightPixelsAcrossTheMiddle(const ScreenPixels& p) {
    int n = 0;
    for (int y = p.height / 2 - p.height / 20; y <= p.height / 2 + p.height / 20; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
            if (px[0] > 160 && px[1] > 160 && px[2] > 160) ++n;
        }
    return n;
}

TEST_F(FrontEndFlow, LevelThatCannotLoadIsShownOnTheScreenAndLeadsBackToTheMenu) {
    const AssetsWithBrokenLevel assets;
    HarnessOptions drawn;
    drawn.assetsDir = assets.root;
    drawn.offscreen = true;
    drawn.width = 640;
    drawn.height = 360;
    FrontEnd game({}, drawn);
    game.h().engine().renderer().setKeepPicture(true);
    game.startGame();
    game.press("playbtn");
    ASSERT_TRUE(game.waitForScene("Selectlevel"));
    game.press("level1");
    ASSERT_TRUE(game.waitForScene("TruckSelection"));
    game.press("flightupg1");
    ASSERT_TRUE(game.waitForScene("Loading"));
    const bool drawing = !game.h().engine().renderer().headless();
    if (drawing) {
        EXPECT_EQ(lightPixelsAcrossTheMiddle(game.h().engine().renderer().lastPicture()), 0)
            << "the plain loading page before its forward";
    }

    // The forward fails: the player sees why, on the loading page, for a few seconds.
    for (int i = 0; i < 30 && game.h().engine().notice().empty(); ++i)
        game.h().step(1, kFrame);
    const std::string shown = game.h().engine().notice();
    EXPECT_NE(shown.find("Scene 'level1' couldn't be loaded"), std::string::npos) << shown;
    EXPECT_NE(shown.find("scenes/level1.json"), std::string::npos) << shown;
    EXPECT_NE(shown.find("meshes/level1-hangar.obj: cannot open"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(assets.root.string()), std::string::npos)
        << "paths as the assets know them: " << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line";
    game.h().step(1, kFrame);
    if (drawing) {
        EXPECT_GT(lightPixelsAcrossTheMiddle(game.h().engine().renderer().lastPicture()), 20)
            << "no text drawn across the screen";
        if (const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR")) {
            writeImageFile(game.h().engine().renderer().lastPicture(),
                           fs::path(dir) / "level-load-failed.png");
        }
    }
    const float failedAt = game.h().clock().time();
    game.h().step(static_cast<int>(2.0f / kFrame), kFrame);
    EXPECT_EQ(game.scene(), "loading") << "the message stays up for a few seconds";

    ASSERT_TRUE(game.waitForScene("Menu", 3.0f));
    EXPECT_NEAR(game.h().clock().time() - failedAt, Loading::kFailedForwardSeconds, 0.2f);
    EXPECT_EQ(game.lastVisited(4),
              (std::vector<std::string>{"loading", "truckselection", "loading", "menu"}));
    // The title page works as before.
    game.press("playbtn");
    EXPECT_TRUE(game.waitForScene("Selectlevel"));
}

TEST_F(FrontEndFlow, ThreeDimensionalMenuChosenOnTheSettingsPageStartsALevel) {
    const SharedDataDir data("menu3d");
    {
        FrontEnd game(data.path);
        game.startGame();
        game.press("settingsbtn");
        ASSERT_TRUE(game.waitForScene("Settings"));
        EXPECT_TRUE(game.closeAd()) << "the settings button shows the menu ad";
        EXPECT_EQ(game.text("menustylebtn/Label"), "3D MENU: OFF");
        // Ghost flights switch off and on again from the same page.
        EXPECT_EQ(game.text("ghostsbtn/Label"), "GHOSTS: ON");
        game.press("ghostsbtn");
        EXPECT_EQ(game.text("ghostsbtn/Label"), "GHOSTS: OFF");
        EXPECT_EQ(game.prefs().getInt(kGhostsOffKey), 1);
        game.press("ghostsbtn");
        EXPECT_EQ(game.prefs().getInt(kGhostsOffKey), 0);
        game.press("menustylebtn");
        EXPECT_EQ(game.text("menustylebtn/Label"), "3D MENU: ON");
        EXPECT_EQ(game.prefs().getInt(menustyle::kKey), 1);
        game.press("homebtn");
        ASSERT_TRUE(game.waitForScene("Menu3D"));
        EXPECT_EQ(game.lastVisited(3), (std::vector<std::string>{"settings", "menu", "menu3d"}))
            << "the title page forwards to the three-dimensional menu";

        game.press("StartBtn");
        // Its own settings page switches the sound off, then back to the buttons and on to a level.
        game.press("SettingsBtn");
        game.press("SoundBtn");
        EXPECT_EQ(game.prefs().getString("muteon"), "true");
        game.press("Settingback");
        game.press("LevelBtn");
        game.press("01");
        EXPECT_EQ(MenuPage::currentLevel, 1);
        for (int i = 0; i < 2; ++i) {
            game.press("PlaneNextBtn");
            game.waitStill("AirPlane2");
        }
        game.press("AirPlane3");
        ASSERT_TRUE(game.waitForScene("level1"));
        EXPECT_EQ(game.lastVisited(2), (std::vector<std::string>{"menu3d", "level1"}))
            << "no loading scene between";
        EXPECT_EQ(MenuPage::planenumber, 3);
        EXPECT_EQ(game.playerName(), "flight3");
    }
    // The setting is kept: the next start goes from the title page on to the three-dimensional menu.
    FrontEnd again(data.path);
    again.startGame();
    EXPECT_TRUE(again.waitForScene("Menu3D"));
}

} // namespace
} // namespace kestrel::test
