/*
 * Drives the scene manager through a scratch folder holding a build list and four small scenes,
 * one of them broken on purpose. Load requests are queued and take effect when the harness steps a
 * frame, so the tests ask, step, and then look at the current scene, the log or the listeners'
 * calls. Build-list parsing is also tested by itself, straight from text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/Probe.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

class Flow : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("kestrel-flow-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "scenes");
        // Each scene holds an object named after it, such as "LEVEL3Marker", so a test can tell
        // that the contents changed and not just the scene's name.
        for (const char* n : {"Startup", "Menu", "LEVEL3"})
            std::ofstream(root_ / "scenes" / (std::string(n) + ".json"))
                << R"({"objects": [{"name": ")" << n << R"(Marker", "behaviours": [{"type": "Probe"}]}]})";
        std::ofstream(root_ / "scenes" / "Broken.json")
            << R"({"objects": [{"behaviours": [{"type": "Nope"}]}]})";
        // Both forms of entry appear: an object with its own name, and a bare path. Positions
        // count from 0, so Startup is 0 and Broken is 3.
        std::ofstream(root_ / "buildlist.json") << R"({"scenes": [
            {"name": "Startup", "file": "scenes/Startup.json"}, "scenes/Menu.json", "scenes/LEVEL3.json",
            "scenes/Broken.json"], "extra": ["scenes/Menu.json"]})";
        HarnessOptions o;
        o.assetsDir = root_;
        h_ = std::make_unique<Harness>(o);
    }
    void TearDown() override {
        // Release the harness before deleting the folder it was opened on.
        h_.reset();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
    std::unique_ptr<Harness> h_;
};

TEST_F(Flow, SceneNamesResolveWithoutRegardToLetterCase) {
    for (const char* name : {"LEVEL3", "level3", "Level3"}) {
        ASSERT_TRUE(h_->loadScene(name)) << name << ": " << h_->lastError();
        // However the request is spelt, the scene goes by the build list's spelling.
        EXPECT_EQ(h_->scene()->name(), "LEVEL3");
        EXPECT_NE(h_->find("LEVEL3Marker"), nullptr);
    }
}

TEST_F(Flow, LoadsTakeEffectAtTheStartOfTheNextFrame) {
    ASSERT_TRUE(h_->loadScene("Menu"));
    h_->scenes().loadIndex(0);
    EXPECT_EQ(h_->scene()->name(), "Menu") << "nothing changes before the next frame";
    h_->step();
    EXPECT_EQ(h_->scene()->name(), "Startup");
    EXPECT_EQ(h_->scenes().currentIndex(), 0);
    h_->scenes().reloadCurrent();
    // Read after the reload is requested but before the frame runs. The count rising by one
    // afterwards shows that asking alone does not count as a load.
    const int loads = h_->scenes().loadCount();
    h_->step();
    EXPECT_EQ(h_->scenes().loadCount(), loads + 1);
    EXPECT_EQ(h_->scene()->name(), "Startup");
}

TEST_F(Flow, AFailedLoadKeepsTheCurrentSceneAndSaysWhy) {
    ASSERT_TRUE(h_->loadScene("Menu"));
    EXPECT_FALSE(h_->loadScene("NoSuchScene"));
    EXPECT_TRUE(h_->log().contains("Scene 'NoSuchScene' couldn't be loaded"));
    // Broken is in the build list and is valid JSON, so it fails later than NoSuchScene does: at
    // its unknown behaviour type.
    EXPECT_FALSE(h_->loadScene("Broken"));
    EXPECT_NE(h_->lastError().find("Broken.json"), std::string::npos) << h_->lastError();
    EXPECT_NE(h_->lastError().find("unknown behaviour type"), std::string::npos);
    // The list has four entries, so position 9 is out of range. The request must end in a log
    // message and leave Menu in play.
    h_->scenes().loadIndex(9);
    h_->step();
    EXPECT_TRUE(h_->log().contains("build-list position 9"));
    EXPECT_EQ(h_->scene()->name(), "Menu");
    EXPECT_NE(h_->find("MenuMarker"), nullptr);
}

// The second argument just labels the errors; no file named list.json is needed.
TEST(BuildList, MalformedListsAreRefusedWithTheFileAndPath) {
    const auto notJson = SceneManager::parseBuildList("[", "list.json");
    EXPECT_FALSE(notJson.ok());
    EXPECT_NE(notJson.error().find("list.json"), std::string::npos);
    const auto badEntry = SceneManager::parseBuildList(R"({"scenes": [3]})", "list.json");
    EXPECT_FALSE(badEntry.ok());
    EXPECT_NE(badEntry.error().find("/scenes/0"), std::string::npos) << badEntry.error();
    const auto good = SceneManager::parseBuildList(
        R"({"scenes": ["a/Menu.json", {"name": "X", "file": "b.json"}]})", "list.json");
    ASSERT_TRUE(good.ok()) << good.error();
    const auto& s = good.value().scenes;
    // A bare path takes its name from the file, without folder or extension: "a/Menu.json" becomes
    // "Menu".
    EXPECT_EQ(s[0].name, "Menu");
    EXPECT_EQ(s[1].name, "X");
}

} // namespace

// Tools that watch the game (the autopilot, the soak) come and go while the engine runs; the ones
// that went must not be called again, the others go on.
TEST_F(Flow, RemovedListenersAreNotCalledAgain) {
    std::vector<std::string> calls;
    HostEngine& engine = h_->engine();
    // Adding a listener hands back a number, which is the handle for removing it later.
    const int gone =
        engine.scenes().addLoadListener([&](const std::string& n) { calls.push_back("gone load " + n); });
    engine.scenes().addLoadListener([&](const std::string& n) { calls.push_back("load " + n); });
    const int goneFrame = engine.addFrameListener([&] { calls.push_back("gone frame"); });
    engine.addFrameListener([&] { calls.push_back("frame"); });
    engine.scenes().removeLoadListener(gone);
    engine.removeFrameListener(goneFrame);
    engine.removeFrameListener(12345); // a number never handed out changes nothing
    engine.scenes().load("Menu");
    h_->step();
    // One step gives one call of each kind, the load first because a queued load is applied at the
    // start of the frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"load Menu", "frame"}));
}
