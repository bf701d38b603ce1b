// A throw-away assets folder with empty stand-ins for the result screens, and a harness over it, so
// level behaviours are tested on small inline scenes without depending on the menus' scenes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "testsupport/Harness.h"

namespace kestrel::test {

class LevelPlay : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(KESTREL_SOURCE_DIR) / "assets";
        assets = fs::path(::testing::TempDir()) /
                 ("kestrel-levelplay-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(assets / "scenes");
        fs::create_directories(assets / "input");
        fs::create_directories(assets / "sounds");
        fs::copy_file(source / "input/input-settings.json", assets / "input/input-settings.json",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(source / "sounds/coin.wav", assets / "sounds/coin.wav",
                      fs::copy_options::overwrite_existing);
        for (const char* name : {"LevelComplete", "LevelFail", "Gamewins"})
            std::ofstream(assets / "scenes" / (std::string(name) + ".json")) << R"({"objects": []})";
        std::ofstream(assets / "buildlist.json")
            << R"({"scenes": ["scenes/LevelComplete.json", "scenes/LevelFail.json", "scenes/Gamewins.json"]})";
        HarnessOptions options;
        options.assetsDir = assets;
        h = std::make_unique<Harness>(options);
        h->scenes().addLoadListener([this](const std::string& name) {
            loads.push_back(name);
            loadTimes.push_back(h->clock().timePrecise());
        });
        MenuPage::currentLevel = 1;
        MenuPage::planenumber = 1;
        MenuPage::lvlscore = 0;
        MenuPage::lvlcoins = 0;
        LevelTargetmanager::TargetsFinished = 0;
        LevelTargetmanager::LevelCompleted = false;
    }
    void TearDown() override {
        h.reset();
        std::filesystem::remove_all(assets);
    }

    /// Loads the scene and forgets that load, so `loads` lists only what the level asked for.
    void load(const std::string& json) {
        ASSERT_TRUE(h->loadSceneJson(json, "Level")) << h->lastError();
        loads.clear();
        loadTimes.clear();
    }
    /// Steps until `pred` holds (at most `seconds`); returns whether it did.
    template <class Pred> bool stepUntil(Pred pred, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (pred()) return true;
            h->step(1, kDt);
        }
        return pred();
    }
    double now() { return h->clock().timePrecise(); }

    std::filesystem::path assets;
    std::unique_ptr<Harness> h;
    std::vector<std::string> loads;
    std::vector<double> loadTimes;
};

} // namespace kestrel::test
