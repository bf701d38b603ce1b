// A headless game for tests and tools: the real engine with a fixed frame duration, a throw-away data
// folder, scenes from files or inline JSON, and the log captured. Tests use it instead of mocks.
//
//     Harness h;
//     ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "A", "behaviours": [{"type": "Spin"}]}]})"));
//     h.step(60);
//     EXPECT_TRUE(h.log().contains("spun"));
//
// Injected input is seen from the next step on, exactly as device events between two frames would be:
//     h.pressKey(Key::Escape); h.step();      // keyDown(Escape) is true in this step
//     h.pressPointer({100, 50}); h.step(); h.releasePointer(); h.step();
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "math/Vec2.h"
#include "platform/engine/HostEngine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"

namespace kestrel {

struct HarnessOptions {
    /// Empty: a fresh temporary folder, removed with the harness.
    std::filesystem::path dataDir;
    /// Empty: the source tree's assets.
    std::filesystem::path assetsDir;
    float fixedDt = 0.02f;
    /// Draw with real GL into an offscreen window of width x height pixels instead of headless.
    /// If no GL context can be made the harness stays headless and logs why.
    bool offscreen = false;
    /// Offscreen: the window starts on a thread of its own while the first scene loads (see
    /// EngineOptions::windowBesideLoad); the first step takes it over.
    bool windowBesideLoad = false;
    int width = 1280;
    int height = 720;
    /// No sound device by default; Loopback renders what is played into engine().audio().rendered().
    AudioOptions audio;
};

class Harness {
  public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    HostEngine& engine() { return *engine_; }
    Context& context() { return engine_->context(); }
    Clock& clock() { return engine_->clock(); }
    SceneManager& scenes() { return engine_->scenes(); }
    /// The scene in play; loads take effect at the start of the next step.
    Scene* scene() { return engine_->scenes().current(); }
    LogCapture& log() { return *capture_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    /// Loads a scene given as JSON at once (runs one zero-length frame). False with `lastError()`.
    bool loadSceneJson(std::string json, std::string name = "Test");
    /// Loads a scene of the build list at once.
    bool loadScene(std::string_view name);
    const std::string& lastError() const { return engine_->scenes().lastError(); }

    /// Runs frames of `dt` seconds each.
    void step(int frames = 1, float dt = 1.0f / 60.0f);
    /// Runs frames of `dt` until `seconds` of real frame time have passed.
    void stepSeconds(float seconds, float dt = 1.0f / 60.0f);

    SceneObject* find(std::string_view name) { return engine_->scenes().find(name); }
    AudioSystem& audio() { return engine_->audio(); }

    // --- Input, seen from the next step -----------------------------------------------------------
    Input& input() { return engine_->input(); }
    void pressKey(Key key) { input().injectKey(key, true); }
    void releaseKey(Key key) { input().injectKey(key, false); }
    /// Down and up before the next step: that step sees the key go down, held and go up.
    void tapKey(Key key);
    /// The pointer (mouse button 0) in screen pixels, origin bottom-left.
    void movePointer(Vec2 positionPx);
    void pressPointer(Vec2 positionPx) { input().injectPointer(positionPx, true); }
    void releasePointer();
    /// A finger on a touch screen; the first one down is the pointer.
    void touch(std::int64_t finger, Vec2 positionPx, bool down) {
        input().injectTouch(finger, positionPx, down);
    }
    /// A named axis or button as an on-screen control would set it; it stays until set again.
    void setAxis(std::string_view name, float value) { input().setVirtualAxis(name, value); }
    void setButton(std::string_view name, bool held) { input().setVirtualButton(name, held); }
    void setGamepadAxis(GamepadAxis axis, float value) { input().injectGamepadAxis(axis, value); }
    void setGamepadButton(GamepadButton button, bool down) { input().injectGamepadButton(button, down); }
    /// The window going to the background (false) or coming to the front again (true).
    void setFocus(bool focused) { input().injectFocus(focused); }

  private:
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    std::unique_ptr<LogCapture> capture_;
    std::unique_ptr<HostEngine> engine_;
};

} // namespace kestrel
