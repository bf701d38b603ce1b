// Helpers of the overlay tests: a small scene written as JSON, stand-in scenes to load by name, and an
// ad service that only notes the placements it was asked for.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamestate/MenuPage.h"
#include "online/GameConfigs.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

namespace kestrel::test {

class NotedAds : public GameConfigs {
  public:
    static inline std::vector<std::string> placements;
    void onLoad() override {
        mee = this;
        adCallTaker = [](const std::string& placement) { placements.push_back(placement); };
    }
    void onStart() override {}
};
inline const bool kNotedAdsRegistered = registerBehaviour<NotedAds>("NotedAds", [](auto&) {});

inline HarnessOptions sized(int width, int height) {
    HarnessOptions o;
    o.width = width;
    o.height = height;
    return o;
}

inline HarnessOptions withData(const std::filesystem::path& dir) {
    HarnessOptions o;
    o.dataDir = dir;
    return o;
}

inline void resetLevelState(int level = 2) {
    MenuPage::currentLevel = level;
    MenuPage::lvlcoins = 0.0f;
    MenuPage::lvlscore = 0;
    NotedAds::placements.clear();
}

/// Scenes the overlays load by name ("Menu", "level1" ... "level10"), as near-empty files in the
/// harness's data folder.
inline void useStandInScenes(Harness& h) {
    std::vector<BuildEntry> list;
    auto add = [&](const std::string& name) {
        const auto file = h.dataDir() / (name + ".json");
        std::ofstream(file) << R"({"objects": [{"name": "StandIn)" << name << R"("}]})";
        list.push_back({name, file.string()});
    };
    add("Menu");
    for (int i = 1; i <= 10; ++i)
        add("level" + std::to_string(i));
    h.scenes().setBuildList(list);
}

inline ScreenImage* picture(Harness& h, const std::string& name) {
    SceneObject* o = h.find(name);
    return o ? o->getBehaviour<ScreenImage>() : nullptr;
}

/// Centre of an object's picture on the screen (px).
inline Vec2 centreOf(Harness& h, const std::string& name) {
    ScreenImage* p = picture(h, name);
    if (!p) {
        ADD_FAILURE() << "no picture on \"" << name << "\"";
        return {-1, -1};
    }
    const PixelRect r = p->screenRect();
    return {r.x + 0.5f * r.width, r.y + 0.5f * r.height};
}

inline void tapAt(Harness& h, Vec2 p) {
    h.pressPointer(p);
    h.step();
    h.releasePointer();
    h.step();
}

inline float timeScale(Harness& h) {
    return h.clock().timeScale();
}

} // namespace kestrel::test
