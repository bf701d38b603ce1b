// The host engine: owns every service (time, scheduling, scenes, assets, preferences, and the physics,
// input, rendering and audio subsystems) and runs the frame in one fixed order (runFrame).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/data/AssetStore.h"
#include "platform/engine/FocusPause.h"
#include "platform/log/Result.h"
#include "platform/prefs/DataFolderLock.h"
#include "platform/scene/Context.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Scheduler.h"
#include "platform/services/ServiceSettings.h"
#include "platform/time/Clock.h"

namespace kestrel {

struct WindowOptions;

class AddressOpener;
class Renderer;
class Services;

struct EngineOptions {
    /// No window and no audio device; everything else runs.
    bool headless = true;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    /// Not headless, but drawn into SDL's offscreen window: real GL with no display (tests, benchmarks).
    bool offscreen = false;
    /// Empty: AssetStore::defaultRoot.
    std::filesystem::path assetsDir;
    /// Writable folder for saved progress and captures. Empty: the XDG data folder (or KESTREL_DATA_DIR).
    std::filesystem::path dataDir;
    /// Physics step in seconds.
    float fixedDt = 0.02f;
    /// Build list, relative to the assets folder.
    std::string buildList = "buildlist.json";
    /// Sound output; unset: the system's device, or none when headless.
    std::optional<AudioOptions> audio;
    /// Named axes and buttons, relative to the assets folder.
    std::string inputSettings = "input/input-settings.json";
    /// The outside services' identifiers and the store page, relative to the assets folder.
    std::string serviceSettings = "services.json";
    /// The window's icon, relative to the assets folder.
    std::string windowIcon = "textures/app-icon.png";
    /// Overrides the settings' "ads" (the command line's --ads on|off).
    std::optional<bool> ads;
    /// The window (not fullscreen) and its GL start on a second thread as soon as the engine is made,
    /// while the audio device opens, init() runs and the first scene loads against the headless
    /// renderer (whose screen has the window's size); finishWindow() takes the window over.
    bool windowBesideLoad = false;
};

class Input;

class HostEngine {
  public:
    explicit HostEngine(EngineOptions options);
    ~HostEngine();
    HostEngine(const HostEngine&) = delete;
    HostEngine& operator=(const HostEngine&) = delete;

    /// Takes the data folder's lock, opens the preference store and the build list and starts the
    /// subsystems. A failure carries a one-line reason; alreadyRunning() tells when another copy of the game
    /// holds the data folder.
    Status init();
    bool alreadyRunning() const { return alreadyRunning_; }
    /// With windowBesideLoad: waits for the window started beside the load and draws into it from
    /// now on (the next frame does it too). A failure carries the one-line reason init() would have
    /// given (noDisplay() tells the same); offscreen, the engine stays headless as init() leaves it.
    /// Without a window being started: nothing.
    Status finishWindow();
    /// With a window (not headless): opens one and shows `text` in it for `seconds` of real time, or
    /// until the player closes it, presses a key or clicks. For messages the game ends on.
    void showMessageWindow(const std::string& text, double seconds);

    /// Shows one line over the picture for `seconds` of real frame time (the log has it too). A scene
    /// load that fails is shown this way.
    void showNotice(std::string text, double seconds = kNoticeSeconds);
    /// The line shown now; empty when none.
    const std::string& notice() const;
    static constexpr double kNoticeSeconds = 4.0;

    /// One frame of `realDt` seconds (before the clamp and the time scale).
    void runFrame(float realDt);

    struct RunLimits {
        std::optional<long> frames;
        /// Seconds of game time.
        std::optional<double> seconds;
        /// Fixed frame duration instead of the measured one.
        std::optional<float> frameDt;
    };
    /// Runs frames until a quit is requested or a limit is reached; returns the exit code. A game-time
    /// limit also ends the run on a backstop (backstopFrames, or real time with measured frames).
    int run(const RunLimits& limits);
    /// Frames after which a run limited to `gameSeconds` of game time gives up waiting for a clock that
    /// stands still, for frames of `frameDt` seconds.
    static long backstopFrames(double gameSeconds, float frameDt, float maximumDeltaTime);

    void requestQuit(int exitCode = 0);
    bool quitRequested() const { return quit_; }
    int exitCode() const { return exitCode_; }

    const EngineOptions& options() const { return options_; }
    Context& context() { return context_; }
    Clock& clock() { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    SceneManager& scenes() { return *scenes_; }
    AssetStore& assets() { return assets_; }
    PrefsStore& prefs() { return *prefs_; }
    TweenSystem& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    PhysicsWorld& physics() { return *physics_; }
    /// Headless until init() opens a window.
    Renderer& renderer() { return *renderer_; }
    /// Opens the web addresses the build's settings allow (record only when headless).
    AddressOpener& addresses() { return *addresses_; }
    /// The ad networks, the video-ad service and the store page (pumped every frame).
    Services& services() { return *services_; }
    /// init() failed because no display could be opened (the program exits with code 2).
    bool noDisplay() const { return noDisplay_; }
    AudioSystem& audio() { return *audio_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    /// Called at the end of every frame (tools that watch the game: the autopilot, the flight test).
    /// Returns the number that removes the listener again (tools that end before the engine).
    int addFrameListener(std::function<void()> fn) {
        frameListeners_.emplace_back(++lastFrameListener_, std::move(fn));
        return lastFrameListener_;
    }
    void removeFrameListener(int id) {
        std::erase_if(frameListeners_, [id](const auto& l) { return l.first == id; });
    }

  private:
    /// The window the options ask for.
    WindowOptions windowOptions() const;
    /// What comes with a window: the address opener, the icon, SDL's events read by the input.
    void windowOpened();
    EngineOptions options_;
    Clock clock_;
    Scheduler scheduler_;
    AssetStore assets_;
    std::filesystem::path dataDir_;
    // Before the store: released after it is closed.
    DataFolderLock dataLock_;
    std::unique_ptr<PrefsStore> prefs_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<PhysicsWorld> physics_;
    // Before the audio: the window starts first, the device opens meanwhile.
    struct WindowStart;
    std::unique_ptr<WindowStart> windowStart_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AddressOpener> addresses_;
    std::unique_ptr<Services> services_;
    // Last: it refers to the services above, which behaviours hold by reference through it.
    Context context_;
    void startServices(ServiceSettings settings);
    std::vector<std::pair<int, std::function<void()>>> frameListeners_;
    int lastFrameListener_ = 0;
    void dispatchPress();
    FocusPause focusPause_;

    std::string noticeText_;
    double noticeUntil_ = 0.0;

    bool quit_ = false;
    bool noDisplay_ = false;
    bool alreadyRunning_ = false;
    int exitCode_ = 0;
};

} // namespace kestrel
