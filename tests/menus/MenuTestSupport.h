// Helpers of the front-end tests: pressing scene objects where the main camera shows them, and an ad
// service that records what it was asked for and whether a scene load was already pending then.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Replay.h"
#include "menus/selectlevel.h"
#include "online/GameConfigs.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "testsupport/Harness.h"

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
    replay::request() = {};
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
    void onLoad() override {
        mee = this;
        adCallTaker = [this](const std::string& placement) { calls.push_back({placement, pending()}); };
        moreGamesTaker = [this] { calls.push_back({"moregames", pending()}); };
    }
    void onStart() override {}

  private:
    bool pending() const { return context().scenes.hasPendingLoad(); }
};

inline const bool kRecordingAdsRegistered = registerBehaviour<RecordingAds>("RecordingAds", [](auto&) {});

} // namespace kestrel::test
