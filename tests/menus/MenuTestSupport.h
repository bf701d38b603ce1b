// Helpers of the front-end tests: pressing scene objects where the main camera shows them, and an ad
// service that records what it was asked for and whether a scene load was already pending then.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/selectlevel.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/testing/Harness.h"
#include "services/GameConfigs.h"

namespace kestrel::test {

/// Puts the statics back to their values at process start.
inline void resetGameState() {
    MenuPage::planenumber = 1;
    MenuPage::currentLevel = 1;
    MenuPage::lvlscore = 0;
    MenuPage::lvlcoins = 0.0f;
    MenuPage::totalscore = 0;
    Loading::levelName.clear();
    selectlevel::kklevelname.clear();
}

/// The screen point (pixels, bottom-left origin) where the main camera shows an object's origin.
inline Vec2 screenPointOf(Harness& h, const std::string& name) {
    SceneObject* o = h.find(name);
    const Camera* cam = Camera::main(h.context());
    if (!o || !cam) {
        ADD_FAILURE() << "no active object \"" << name << "\" or no main camera in "
                      << h.scenes().currentName();
        return {-1, -1};
    }
    const Vec3 p = cam->worldToScreenPoint(o->transform().position());
    return {p.x, p.y};
}

/// A tap (pointer down for one frame, then up) on the object's projected position.
inline void tap(Harness& h, const std::string& name) {
    const Vec2 p = screenPointOf(h, name);
    h.pressPointer(p);
    h.step();
    h.releasePointer();
    h.step();
}

/// An ad service that notes each call; `loadPending` tells whether a scene load had been asked for
/// before the ad call in the same frame.
class RecordingAds : public GameConfigs {
  public:
    struct Call {
        std::string what;
        bool loadPending;
    };
    static inline std::vector<Call> calls;

    // Only the call surface: no outside services, no start-up timeline, not kept across loads.
    void onLoad() override { mee = this; }
    void onStart() override {}
    void ShowAd(const std::string& placement) override { calls.push_back({placement, pending()}); }
    void ShowMoreGames() override { calls.push_back({"moregames", pending()}); }

  private:
    bool pending() const { return context().scenes && context().scenes->hasPendingLoad(); }
};

inline const bool kRecordingAdsRegistered = registerBehaviour<RecordingAds>("RecordingAds", [](auto&) {});

} // namespace kestrel::test

#include <filesystem>
#include <fstream>

#include "gamestate/Progress.h"
#include "platform/log/Log.h"

namespace kestrel::test {

/// What the stand-in levels do once the plane is "flying": take coins and finish, or take coins and
/// hit the water.
struct Autopilot {
    enum class Outcome { Win, Crash };
    static inline Outcome outcome = Outcome::Win;
    /// Coins taken before the end, per level (index 0 unused).
    static inline int coinsPerLevel[11] = {0, 2, 4, 6, 10, 12, 14, 13, 14, 12, 15};
    /// Scene names and planes seen by the stand-in levels, in order.
    static inline std::vector<std::string> flown;
    static inline std::vector<int> planes;
};

/// Stand-in start-up scene: keeps the ad-service object and loads "Menu" 1 s after start.
class StandInStartup : public Behaviour {
  public:
    void onLoad() override {
        if (context().scenes) context().scenes->keepAcrossLoads(object());
    }
    void onStart() override { invoke("LoadMenu", 1.0f); }
    void LoadMenu() { context().scenes->load("Menu"); }
};

/// Stand-in level: after two seconds of "flight" the autopilot has taken the level's coins, then
/// the level ends the way the real one does (result screen 0.25 s after the last target, or the
/// failed screen 1 s after a crash).
class StandInAutopilot : public Behaviour {
  public:
    void onStart() override {
        Autopilot::flown.push_back(context().scenes->currentName());
        Autopilot::planes.push_back(MenuPage::planenumber);
        invoke("fly", 2.0f);
    }
    void fly() {
        const int level = MenuPage::currentLevel;
        const int coins = level >= 1 && level <= 10 ? Autopilot::coinsPerLevel[level] : 0;
        const int taken = Autopilot::outcome == Autopilot::Outcome::Win ? coins : coins / 2;
        MenuPage::lvlscore += 100 * taken;
        MenuPage::lvlcoins += static_cast<float>(taken);
        if (Autopilot::outcome == Autopilot::Outcome::Win)
            invoke("won", 0.25f);
        else
            invoke("crashed", 1.0f);
    }
    void won() { context().scenes->load(MenuPage::currentLevel == 10 ? "Gamewins" : "LevelComplete"); }
    void crashed() { context().scenes->load("LevelFail"); }
};

inline const bool kStandInsRegistered = [] {
    registerBehaviour<StandInStartup>("StandInStartup",
                                      [](auto& t) { t.op("LoadMenu", &StandInStartup::LoadMenu); });
    registerBehaviour<StandInAutopilot>("StandInAutopilot", [](auto& t) {
        t.op("fly", &StandInAutopilot::fly);
        t.op("won", &StandInAutopilot::won);
        t.op("crashed", &StandInAutopilot::crashed);
    });
    return true;
}();

/// An assets folder that holds the real front-end scenes and data, with stand-ins for the start-up
/// scene and the ten levels (which other parts of the game provide). Removed with the object.
class StandInAssets {
  public:
    StandInAssets() {
        namespace fs = std::filesystem;
        static int serial = 0;
        root_ = fs::temp_directory_path() /
                ("kestrel-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "scenes");
        const fs::path real = fs::path(KESTREL_SOURCE_DIR) / "assets";
        for (const auto& entry : fs::directory_iterator(real)) {
            const auto name = entry.path().filename();
            if (name == "scenes" || name == "buildlist.json") continue;
            fs::create_directory_symlink(entry.path(), root_ / name);
        }
        for (const auto& entry : fs::directory_iterator(real / "scenes"))
            fs::create_symlink(entry.path(), root_ / "scenes" / entry.path().filename());
        write("scenes/Startup.json", R"({"objects": [{"name": "GameConfigs", "behaviours": [
            {"type": "RecordingAds"}, {"type": "StandInStartup"}]}]})");
        for (int level = 1; level <= 10; ++level)
            write(
                "scenes/level" + std::to_string(level) + ".json",
                R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "behaviours": [{"type": "Camera"}]},
                      {"name": "Autopilot", "behaviours": [{"type": "StandInAutopilot"}]}]})");
        std::string list =
            R"({"scenes": ["scenes/Startup.json", "scenes/Menu.json", "scenes/Selectlevel.json",
            "scenes/TruckSelection.json", "scenes/Loading.json")";
        for (int level = 1; level <= 10; ++level)
            list += ", \"scenes/level" + std::to_string(level) + ".json\"";
        list += R"(, "scenes/LevelComplete.json", "scenes/LevelFail.json", "scenes/Gamewins.json",
            "scenes/Settings.json", "scenes/Store.json", "scenes/Menu3D.json"], "extra": []})";
        write("buildlist.json", list);
    }
    ~StandInAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    StandInAssets(const StandInAssets&) = delete;
    StandInAssets& operator=(const StandInAssets&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    void write(const std::string& relative, const std::string& text) {
        // The real scene may be linked here: writing through the link would overwrite it.
        std::filesystem::remove(root_ / relative);
        std::ofstream(root_ / relative) << text;
    }
    std::filesystem::path root_;
};

} // namespace kestrel::test
