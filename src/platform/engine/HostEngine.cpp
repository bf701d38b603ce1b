#include "platform/engine/HostEngine.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

#include "platform/engine/PressDispatch.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/AddressOpener.h"
#include "platform/services/Services.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/ScreenPictures.h"

namespace kestrel {

namespace {

// `text` with the folder's path taken out of the paths in it, so that a line on the screen names the
// files as they are known in the game's assets ("meshes/hangar.obj").
std::string withoutFolder(std::string text, const std::filesystem::path& folder) {
    std::string prefix = folder.string();
    if (prefix.empty()) return text;
    if (prefix.back() != '/') prefix += '/';
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

} // namespace

namespace {

WindowOptions windowOptionsOf(const EngineOptions& options) {
    WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.fullscreen = options.fullscreen;
    w.offscreen = options.offscreen;
    return w;
}

AudioOptions audioOptionsOf(const EngineOptions& options) {
    AudioOptions audio = options.audio.value_or(AudioOptions{});
    if (!options.audio)
        audio.output = options.headless ? AudioOptions::Output::None : AudioOptions::Output::Device;
    return audio;
}

} // namespace

// The window opened on a thread of its own: loading the display's GL driver and compiling the first
// shaders take longer than the rest of the start together. Nothing else touches the display meanwhile.
struct HostEngine::WindowStart {
    explicit WindowStart(const WindowOptions& options)
        : opened(std::async(std::launch::async, [options] { return Renderer::makeWindow(options); })) {}
    std::future<Result<Renderer::OpenedWindow>> opened;
};

HostEngine::HostEngine(EngineOptions options)
    : options_(std::move(options)), scheduler_(clock_), assets_(options_.assetsDir),
      tweens_(std::make_unique<TweenSystem>(clock_)), input_(std::make_unique<Input>()),
      physics_(std::make_unique<PhysicsWorld>()),
      windowStart_(options_.windowBesideLoad && !options_.headless && !options_.fullscreen
                       ? std::make_unique<WindowStart>(windowOptionsOf(options_))
                       : nullptr),
      audio_(std::make_unique<AudioSystem>(audioOptionsOf(options_))),
      // The scene manager keeps the context, made below, for the scenes it will make.
      scenes_(std::make_unique<SceneManager>(context_, assets_)),
      // Headless until init() opens a window.
      renderer_(Renderer::createHeadless(options_.width, options_.height)),
      addresses_(std::make_unique<AddressOpener>()),
      services_(std::make_unique<Services>()), context_{clock_,    scheduler_,
                                                        *tweens_,  *scenes_,
                                                        assets_,   *input_,
                                                        *physics_, *renderer_,
                                                        *audio_,   renderer_->screen(),
                                                        *services_} {
    if (options_.assetsDir.empty()) assets_.setRoot(AssetStore::defaultRoot(nullptr));
    clock_.setFixedDeltaTime(options_.fixedDt);
    scenes_->addDestroyListener([this](const SceneObject& o) { tweens_->forget(o); });
    startServices({});
}

void HostEngine::startServices(ServiceSettings settings) {
    if (options_.ads) settings.adsEnabled = *options_.ads;
    // Behaviours hold the services by reference: they start again where they stand.
    std::destroy_at(services_.get());
    std::construct_at(services_.get(), std::move(settings));
    services_->setAddressOpener(addresses_.get());
    services_->houseCard().attach(scenes_.get(), input_.get(), &assets_, &renderer_->screen());
}

HostEngine::~HostEngine() {
    // A window still starting is taken over, so that its GL objects go with the context current.
    if (windowStart_) (void)finishWindow();
    // Scenes end before the services their behaviours use.
    scenes_.reset();
    services_.reset();
    renderer_.reset();
    input_.reset();
    audio_.reset();
}

Status HostEngine::init() {
    auto dir = PrefsStore::resolveDataDir(
        options_.dataDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(options_.dataDir));
    if (!dir.ok()) return Error{dir.error()};
    dataDir_ = dir.value();
    // Two games on one folder would each save the whole store they loaded over the other's progress.
    std::string lockMessage;
    switch (dataLock_.acquire(dataDir_, lockMessage)) {
    case DataFolderLock::State::Held:
        break;
    case DataFolderLock::State::Busy:
        alreadyRunning_ = true;
        return Error{lockMessage};
    case DataFolderLock::State::Unavailable:
        log::warning("The data folder is not locked against a second copy of the game: " + lockMessage);
        break;
    }
    prefs_ = std::make_unique<PrefsStore>(dataDir_ / PrefsStore::kFileName);
    context_.prefs = prefs_.get();
    if (!prefs_->savingOffReason().empty())
        showNotice("Saved progress in '" + dataDir_.string() +
                       "' cannot be read: this game starts afresh and saves nothing",
                   8.0);

    if (windowStart_) {
        // Without a display the window's thread fails at once: said here, as without it.
        if (!options_.offscreen && !Window::displayAvailable()) return finishWindow();
    } else if (!options_.headless) {
        auto windowed = renderer_->openWindow(windowOptions());
        const std::string& windowError = windowed.error();
        if (windowed) {
            windowOpened();
        } else if (options_.offscreen) {
            // Tools and tests that asked for offscreen drawing still run, without pictures.
            log::warning("No offscreen GL, running headless: " + windowError);
        } else {
            noDisplay_ = windowError.rfind("no display", 0) == 0;
            return Error{windowError};
        }
    }
    renderer_->setDataFolder(dataDir_);

    // A missing or broken settings file is reported and the built-in settings stand in.
    input_->loadSettingsFile(assets_.resolve(options_.inputSettings));

    // Ads stay off when the settings cannot be read; the reason is reported once.
    auto serviceSettings = ServiceSettings::load(assets_.resolve(options_.serviceSettings));
    if (!serviceSettings.ok()) log::warning(serviceSettings.error());
    startServices(serviceSettings.valueOr({}));

    if (Status list = scenes_->loadBuildList(assets_.resolve(options_.buildList)); !list.ok()) {
        // Tests and tools may run without a build list; scenes then load as text only.
        log::warning(list.error());
    }
    return {};
}

Status HostEngine::finishWindow() {
    if (!windowStart_) return {};
    auto opened = windowStart_->opened.get();
    windowStart_.reset();
    if (!opened && options_.offscreen) {
        log::warning("No offscreen GL, running headless: " + opened.error());
        return {};
    }
    if (!opened) {
        noDisplay_ = opened.error().rfind("no display", 0) == 0;
        return Error{opened.error()};
    }
    renderer_->adoptWindow(std::move(opened).value());
    windowOpened();
    return {};
}

void HostEngine::windowOpened() {
    if (!options_.offscreen) {
        auto opener = std::make_unique<AddressOpener>(AddressOpener::openWithSdl);
        services_->setAddressOpener(opener.get());
        addresses_ = std::move(opener);
        renderer_->window()->setIcon(assets_.resolve(options_.windowIcon));
    }
    log::info("Renderer: " + renderer_->description());
    // Input drains SDL's queue; the window's own events (resizes, F11, F3) come back here.
    input_->setEventForwarder([this](const SDL_Event& e) { renderer_->handleEvent(e); });
    input_->readSdlEvents();
}

WindowOptions HostEngine::windowOptions() const {
    return windowOptionsOf(options_);
}

void HostEngine::showMessageWindow(const std::string& text, double seconds) {
    if (options_.headless) return;
    // The line on standard error has said it already when no window opens.
    if (windowStart_ ? !finishWindow() : !renderer_->openWindow(windowOptions())) return;
    input_->setEventForwarder([this](const SDL_Event& e) { renderer_->handleEvent(e); });
    input_->readSdlEvents();
    // Drawn by the engine's own loop, not a system message box: that would wait for a click for ever
    // where nobody can click (a virtual display, a test).
    using Steady = std::chrono::steady_clock;
    const auto until = Steady::now() + std::chrono::duration<double>(seconds);
    while (Steady::now() < until) {
        renderer_->beginFrame();
        input_->beginFrame(1.0f / 30.0f);
        if (input_->quitRequested() || input_->anyKeyDown() || input_->pointerDown()) break;
        renderer_->drawScene(context_, 0.0f);
        renderer_->noticeBar(text);
        renderer_->present();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

void HostEngine::showNotice(std::string text, double seconds) {
    noticeText_ = std::move(text);
    noticeUntil_ = clock_.realtimeSinceStartup() + seconds;
}

const std::string& HostEngine::notice() const {
    static const std::string kNone;
    return clock_.realtimeSinceStartup() < noticeUntil_ ? noticeText_ : kNone;
}

void HostEngine::requestQuit(int exitCode) {
    quit_ = true;
    exitCode_ = exitCode;
}

// The order of one frame. Every subsystem's per-frame work is called from here and nowhere else.
void HostEngine::runFrame(float realDt) {
    if (windowStart_)
        if (Status window = finishWindow(); !window) log::error(window.error());
    const int steps = clock_.beginFrame(realDt);

    // 1. Input: key and pointer edges of this frame (with a window, SDL's queue is drained here),
    // measured on the screen as it is now.
    renderer_->beginFrame();
    const Screen& screen = renderer_->screen();
    input_->setScreenSize(screen.width(), screen.height(), screen.pixelsPerPoint());
    input_->beginFrame(clock_.unscaledDeltaTime());
    if (input_->quitRequested() && !quit_) requestQuit(0);
    // A window in the background holds play still and quiet until it is in front again.
    if (input_->focusLost()) focusPause_.focusLost(clock_, *audio_);
    if (input_->focusGained()) focusPause_.focusGained(clock_, *audio_);
    // The outside services' loads finish and their callbacks arrive here, on the main thread.
    services_->pump(clock_.unscaledDeltaTime());

    // 2. A load requested during the last frame takes effect now; one that fails is shown on the
    // screen as well as logged, since the player is left where they were.
    if (!scenes_->applyPendingLoad()) showNotice(withoutFolder(scenes_->lastError(), assets_.root()));

    // 3. Behaviours that became live get their start before their first frame.
    scenes_->forEachScene([](Scene& s) { s.runPendingStarts(); });

    // 4. Fixed physics steps: forces are added by the hooks, integrated by the solver, then contacts.
    for (int i = 0; i < steps; ++i) {
        clock_.beginPhysicsStep();
        scenes_->forEachScene([](Scene& s) { s.physicsStep(); });
        physics_->step(clock_.fixedDeltaTime());
        physics_->dispatchContacts();
        clock_.endPhysicsStep();
    }

    // 5. Presses: the pointer went down on a screen picture that takes presses, or on an object with
    // a collider. A page that covers the pointer then keeps it from the frame hooks beneath.
    if (input_->pointerDown()) dispatchPress();
    if (pointerCovered(context_, input_->pointerPosition())) input_->consumePointer();

    // 6. Frame hooks.
    scenes_->forEachScene([](Scene& s) { s.frame(); });

    // 7. Scheduled calls and timed sequences that are due on game time, then tweens.
    scheduler_.runDue();
    tweens_->advance();

    // 8. Objects destroyed during the frame go now.
    scenes_->forEachScene([](Scene& s) { s.flushDestroyed(); });

    // 9. Drawing, the GUI pass and end-of-frame captures.
    if (renderer_->debugView())
        physics_->drawDebug([this](Vec3 a, Vec3 b, Color c) { renderer_->debugLine(a, b, c); });
    renderer_->drawScene(context_, static_cast<float>(clock_.timePrecise()));
    scenes_->forEachScene([](Scene& s) { s.gui(); });
    if (const std::string& line = notice(); !line.empty()) renderer_->noticeBar(line);
    renderer_->present();

    // 10. Sounds: the listener follows the main camera; sources move on by the real frame time.
    if (SceneObject* camera = scenes_->findWithTag("MainCamera"))
        audio_->setListener(camera->transform().position(), camera->transform().rotation());
    audio_->update(clock_.unscaledDeltaTime());

    for (auto& [id, fn] : frameListeners_)
        fn();
}

void HostEngine::dispatchPress() {
    kestrel::dispatchPress(context_, input_->pointerPosition());
}

long HostEngine::backstopFrames(double gameSeconds, float frameDt, float maximumDeltaTime) {
    const double perFrame =
        std::max(std::min(static_cast<double>(frameDt), static_cast<double>(maximumDeltaTime)), 1e-4);
    return static_cast<long>(std::ceil(2.0 * gameSeconds / perFrame)) + 600;
}

int HostEngine::run(const RunLimits& limits) {
    if (Status window = finishWindow(); !window) {
        log::error(window.error());
        return noDisplay_ ? 2 : 1;
    }
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    auto last = start;
    long frames = 0;
    // A game-time limit also ends on a backstop, so that a game whose time stands still (paused or
    // frozen for good) cannot keep the run going for ever: twice the frames the limit takes at full
    // speed with a fixed frame duration, else twice the limit plus a minute of real time.
    std::optional<long> backstopFrameCount;
    std::optional<double> backstopWallSeconds;
    if (limits.seconds) {
        if (limits.frameDt)
            backstopFrameCount = backstopFrames(*limits.seconds, *limits.frameDt, clock_.maximumDeltaTime());
        else
            backstopWallSeconds = 2.0 * *limits.seconds + 60.0;
    }
    while (!quit_) {
        float dt;
        if (limits.frameDt) {
            dt = *limits.frameDt;
        } else {
            const auto now = Steady::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (options_.headless && frames > 0) {
                // No vsync headless: hold about 60 frames per second of real time (the first frame
                // goes at once).
                const float target = 1.0f / 60.0f;
                if (dt < target) {
                    std::this_thread::sleep_for(std::chrono::duration<float>(target - dt));
                    const auto after = Steady::now();
                    dt += std::chrono::duration<float>(after - now).count();
                    last = after;
                }
            }
        }
        runFrame(dt);
        ++frames;
        if (limits.frames && frames >= *limits.frames) break;
        if (limits.seconds && clock_.timePrecise() >= *limits.seconds) break;
        const bool backstop =
            (backstopFrameCount && frames >= *backstopFrameCount) ||
            (backstopWallSeconds &&
             std::chrono::duration<double>(Steady::now() - start).count() >= *backstopWallSeconds);
        if (backstop) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "Run stopped after %ld frames with %.1f of its %.1f s of game time: the game "
                          "stood still (paused or frozen)",
                          frames, clock_.timePrecise(), *limits.seconds);
            log::warning(line);
            break;
        }
    }
    return exitCode_;
}

} // namespace kestrel
