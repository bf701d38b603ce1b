/*
 * Drives scene changes through the loading scene and checks which scenes load, in what order and
 * after how many frames. The fixture builds a temporary assets folder and a harness on it; a test
 * stores a destination in the static Loading::levelName, requests "Loading", and steps frames
 * while a load listener records the names in `visited`. A requested load takes effect one frame
 * later, so the frame counts include that extra frame. The last two tests use the harness without
 * the temporary folder, to check the loading picture's size and the build list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gamestate/LoadSceneFromInput.h"
#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "gamestate/loadingScreen.h"
#include "menus/selectlevel.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(KESTREL_SOURCE_DIR) / "assets";

// The shipped loading scene with empty stand-ins for the scenes around it, so the flow is tested
// without depending on what the menus and levels contain.
class SceneFlow : public ::testing::Test {
  protected:
    // Runs before each SceneFlow test. The process id in the folder's name keeps test processes
    // running at the same time from overwriting each other's files.
    void SetUp() override {
        assets = fs::path(::testing::TempDir()) / ("kestrel-flow-" + std::to_string(::getpid()));
        fs::create_directories(assets / "scenes");
        fs::create_directories(assets / "input");
        fs::copy_file(kAssets / "input/input-settings.json", assets / "input/input-settings.json",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(kAssets / "scenes/Loading.json", assets / "scenes/Loading.json",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(assets / "sounds"); // the loading page carries on the front end's music
        fs::copy_file(kAssets / "sounds/menu-music.wav", assets / "sounds/menu-music.wav",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(assets / "textures/ads"); // and its picture
        fs::copy_file(kAssets / "textures/ads/house-ad.png", assets / "textures/ads/house-ad.png",
                      fs::copy_options::overwrite_existing);
        std::string list = R"({"scenes": [)";
        // The order matters: DigitKeysLoadByBuildListPosition expects key 1 to load the first
        // name, key 3 the third and key 5 the fifth. Inserting or moving a name changes what those
        // keys load.
        for (const char* name : {"Startup", "Menu", "Selectlevel", "TruckSelection", "Loading", "level3",
                                 "LevelComplete", "LevelFail"}) {
            const std::string n = name;
            if (n == "Startup") // the start-up stand-in carries the digit-key shortcut
                std::ofstream(assets / "scenes/Startup.json")
                    << R"({"objects": [{"name": "Keys", "behaviours": [{"type": "LoadSceneFromInput"}]}]})";
            else if (n != "Loading")
                std::ofstream(assets / "scenes" / (n + ".json")) << R"({"objects": []})";
            // The list ends in '[' only before the first entry, so that one gets no comma in front
            // and the JSON stays valid.
            list += std::string(list.back() == '[' ? "" : ", ") + "\"scenes/" + name + ".json\"";
        }
        // The temporary stream closes at the end of this statement, so the build list is
        // completely written before the harness is created on the folder.
        std::ofstream(assets / "buildlist.json") << list + "]}";
        HarnessOptions options;
        options.assetsDir = assets;
        h = std::make_unique<Harness>(options);
        h->scenes().addLoadListener([this](const std::string& name) { visited.push_back(name); });
        // A static outlives the harness, so a destination left by an earlier test in the same
        // process would otherwise still be set here.
        Loading::levelName.clear();
    }
    void TearDown() override {
        // The harness goes first, while its assets folder and the `visited` vector its listener
        // writes to still exist.
        h.reset();
        fs::remove_all(assets);
    }
    /// What every caller of the loading scene does.
    void goVia(const std::string& destination) {
        // The destination is stored before the load is requested, so it is already in place when
        // the loading scene starts.
        Loading::levelName = destination;
        h->scenes().load("Loading");
    }
    /// Steps 0.02 s frames until `n` more scenes have loaded (at most `limit` frames).
    int framesUntilLoads(int n, int limit = 200) {
        // The target is relative to the loads so far, so a load that was requested but has not yet
        // taken effect counts as one of the `n`. When too few loads happen the result equals
        // `limit`, which callers can test for.
        const int target = h->scenes().loadCount() + n;
        int frames = 0;
        while (h->scenes().loadCount() < target && frames < limit) {
            h->step(1, 0.02f);
            ++frames;
        }
        return frames;
    }

    fs::path assets;
    std::unique_ptr<Harness> h;
    std::vector<std::string> visited;
};

// Splits the trip into its two loads. At 0.02 s a frame the 0.2 s wait takes ten frames, and one
// more for the requested load to take effect makes 11.
TEST_F(SceneFlow, TheLoadingSceneForwardsAfterTwoTenthsOfASecond) {
    ASSERT_TRUE(h->loadScene("Menu"));
    goVia("TruckSelection");
    EXPECT_EQ(framesUntilLoads(1), 1) << "the load itself takes effect at the next frame";
    EXPECT_EQ(h->scenes().currentName(), "Loading");
    // Loaded at the start of a frame; the forward is requested 0.2 s of game time later and takes
    // effect at the frame after that.
    EXPECT_EQ(framesUntilLoads(1), 11);
    EXPECT_EQ(h->scenes().currentName(), "TruckSelection");
    EXPECT_EQ(Loading::levelName, "TruckSelection") << "never cleared";
}

TEST_F(SceneFlow, TimeScaleZeroHoldsTheForward) {
    ASSERT_TRUE(h->loadScene("Menu"));
    goVia("Menu");
    framesUntilLoads(1);
    h->clock().setTimeScale(0.0f);
    // 100 frames would be 2 s at normal speed, ten times the wait, so staying in "Loading" shows
    // that the delay runs on scaled game time.
    h->step(100, 0.02f);
    EXPECT_EQ(h->scenes().currentName(), "Loading");
    h->clock().setTimeScale(1.0f);
    // The full 11 frames are still needed, so none of the wait passed while time stood still.
    EXPECT_EQ(framesUntilLoads(1), 11);
    EXPECT_EQ(h->scenes().currentName(), "Menu");
}

TEST_F(SceneFlow, JourneysThroughTheLoadingScene) {
    struct Journey {
        // `start` is loaded directly and so appears first in `expected`; after it, each
        // destination adds "Loading" and its own name. The listener reports names as the build
        // list spells them, which is why "LEVEL3" and "lEvEl3" are both recorded as "level3".
        const char* label;
        const char* start;
        std::vector<std::string> destinations; // each reached through "Loading"
        std::vector<std::string> expected;
    };
    const Journey journeys[] = {
        {"level page to level 3",
         "Selectlevel",
         {"TruckSelection", "LEVEL3"},
         {"Selectlevel", "Loading", "TruckSelection", "Loading", "level3"}},
        {"retry from the level-failed screen", "LevelFail", {"level3"}, {"LevelFail", "Loading", "level3"}},
        {"next on the level-complete screen",
         "LevelComplete",
         {"Menu"},
         {"LevelComplete", "Loading", "Menu"}},
        {"scene names in any case",
         "Menu",
         {"lEvEl3", "menu"},
         {"Menu", "Loading", "level3", "Loading", "Menu"}},
    };
    for (const Journey& j : journeys) {
        // The journeys share one harness and one record, so the previous journey's names must go
        // before the next start scene loads.
        visited.clear();
        ASSERT_TRUE(h->loadScene(j.start)) << j.label;
        for (const std::string& d : j.destinations) {
            goVia(d);
            // Two loads: the loading scene itself, then the destination it forwards to.
            framesUntilLoads(2);
        }
        EXPECT_EQ(visited, j.expected) << j.label;
        // 30 frames are 0.6 s, three times the forward's delay, enough for a repeated forward to
        // show up as an extra entry.
        h->step(30, 0.02f);
        EXPECT_EQ(visited.size(), j.expected.size()) << j.label << ": nothing loads after the destination";
    }
}

TEST_F(SceneFlow, ChoosingALevelAndAPlaneCarriesTheStateIntoTheLevel) {
    // The level page's and the plane page's steps before their loads.
    ASSERT_TRUE(h->loadScene("Selectlevel"));
    // These statics are the only carriers between the scenes: the level is set before the first
    // trip, the plane before the second, and the checks at the end show that neither trip altered
    // them. The level's scene name is kept apart from Loading::levelName, which the trip to the
    // plane page overwrites.
    MenuPage::currentLevel = 3;
    selectlevel::kklevelname = progress::levelSceneName(3);
    goVia("TruckSelection");
    framesUntilLoads(2);
    ASSERT_EQ(h->scenes().currentName(), "TruckSelection");
    MenuPage::planenumber = 4;
    goVia(selectlevel::kklevelname);
    framesUntilLoads(2);
    EXPECT_EQ(h->scenes().currentName(), "level3");
    EXPECT_EQ(MenuPage::currentLevel, 3);
    EXPECT_EQ(MenuPage::planenumber, 4);
    EXPECT_EQ(selectlevel::kklevelname, "LEVEL3");
}

TEST_F(SceneFlow, AForwardToNothingLeavesThePlayerInTheLoadingScene) {
    for (const char* bad : {"", "LEVEL11", "NoSuchScene"}) {
        ASSERT_TRUE(h->loadScene("Menu"));
        // Clearing here ties the message checked below to this name, not to an earlier pass of the
        // loop.
        h->log().clear();
        goVia(bad);
        framesUntilLoads(1);
        // Getting the limit back means no load happened in 60 frames, or 1.2 s, six times the
        // forward's delay.
        EXPECT_EQ(framesUntilLoads(1, 60), 60) << "'" << bad << "': no further scene";
        EXPECT_EQ(h->scenes().currentName(), "Loading") << bad;
        EXPECT_TRUE(h->log().contains("Scene '" + std::string(bad) + "' couldn't be loaded")) << bad;
    }
}

TEST_F(SceneFlow, ALoadBeforeTheForwardEndsIt) {
    ASSERT_TRUE(h->loadScene("Menu"));
    goVia("TruckSelection");
    framesUntilLoads(1);
    // Five frames are 0.1 s, half of the wait, so the forward is still pending when the other load
    // is requested.
    h->step(5, 0.02f);
    h->scenes().load("Menu");
    h->step(60, 0.02f);
    // The 60 frames before this would have let a surviving forward add "TruckSelection" as a
    // fourth entry.
    EXPECT_EQ(visited, (std::vector<std::string>{"Menu", "Loading", "Menu"}));
}

TEST_F(SceneFlow, DigitKeysLoadByBuildListPosition) {
    struct Case {
        std::vector<Key> pressed; // together, in one frame
        const char* expected;     // null: no load
    };
    const Case cases[] = {
        {{Key::Alpha3}, "Selectlevel"}, {{Key::Alpha1}, "Startup"},
        {{Key::Alpha5}, "Loading"},     {{Key::Alpha4, Key::Alpha2}, "Menu"}, // 2 is checked before 4
        {{Key::Alpha6}, nullptr},       {{Key::Keypad3}, nullptr}, // the keypad's digits are other keys
    };
    for (const Case& c : cases) {
        // Each case starts in a fresh scene that has the shortcut, under a name outside the build
        // list, so a case that expects no load can be recognised by the name still being "Keys".
        ASSERT_TRUE(h->loadSceneJson(
            R"({"objects": [{"name": "Keys", "behaviours": [{"type": "LoadSceneFromInput"}]}]})", "Keys"));
        for (Key k : c.pressed)
            h->pressKey(k);
        h->step(1, 0.02f); // the key is seen and the load requested
        h->step(1, 0.02f); // the load takes effect
        EXPECT_EQ(h->scenes().currentName(), c.expected ? c.expected : "Keys");
        for (Key k : c.pressed)
            h->releaseKey(k);
        // A frame with the keys up, so that the next case's press is seen as a new one.
        h->step(1, 0.02f);
    }
    // A key held down loads once, not every frame: the start-up stand-in has the shortcut too.
    h->pressKey(Key::Alpha1);
    // The last case loads nothing, so the "Keys" scene and its shortcut are still there to see
    // this press. Startup then has the shortcut as well, and reacting to a held key would reload
    // it in each of the ten frames.
    const int before = h->scenes().loadCount();
    h->step(10, 0.02f);
    EXPECT_EQ(h->scenes().currentName(), "Startup");
    EXPECT_EQ(h->scenes().loadCount(), before + 1);
}

TEST(LoadingScreen, ThePictureCoversTheWholeScreen) {
    struct Size {
        int w, h;
    };
    // Three different proportions, from 5:3 to more than 2:1, so a picture that merely kept its
    // own shape would leave a gap or overhang in at least two of them.
    for (auto [w, hgt] : {Size{1280, 720}, Size{800, 480}, Size{2436, 1125}}) {
        HarnessOptions options;
        options.width = w;
        options.height = hgt;
        Harness h(options);
        ASSERT_TRUE(h.loadScene("Loading"));
        h.step();
        auto* picture = h.find("LoadingScreen")->getBehaviour<ScreenImage>();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(h.find("Loading")->getBehaviour<loadingScreen>()->lScreen, picture);
        const PixelRect r = picture->screenRect();
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(r.width, static_cast<float>(w));
        EXPECT_EQ(r.height, static_cast<float>(hgt));
    }
    // The other outcome: without an object called "LoadingScreen" the behaviour leaves its pointer
    // null and logs the reason.
    Harness h;
    ASSERT_TRUE(
        h.loadSceneJson(R"({"objects": [{"name": "L", "behaviours": [{"type": "loadingScreen"}]}]})"));
    h.step();
    EXPECT_EQ(h.find("L")->getBehaviour<loadingScreen>()->lScreen, nullptr);
    EXPECT_TRUE(h.log().contains("no active object \"LoadingScreen\""));
}

TEST(BuildList, ShipsTheStartupSceneFirstAndEveryNamedScene) {
    Harness h;
    const auto& list = h.scenes().buildList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, "Startup");
    for (const char* name : {"Menu", "Selectlevel", "TruckSelection", "Loading", "Settings", "Store",
                             "LevelComplete", "LevelFail", "Gamewins"})
        EXPECT_NE(h.scenes().findEntry(name), nullptr) << name;
    for (int n = 1; n <= 10; ++n) {
        // Comparing the entry pointers shows that the upper-case and lower-case spellings lead to
        // one and the same build list entry, not to two with similar names.
        const BuildEntry* upper = h.scenes().findEntry(progress::levelSceneName(n));
        ASSERT_NE(upper, nullptr) << n;
        EXPECT_EQ(upper, h.scenes().findEntry(progress::levelSceneNameLower(n))) << n;
    }
    ASSERT_TRUE(h.loadScene("Loading"));
    EXPECT_NE(h.find("Loading")->getBehaviour<Loading>(), nullptr);
}

} // namespace
