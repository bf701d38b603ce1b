#include "platform/engine/HostEngine.h"

#include <chrono>
#include <thread>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/tween/TweenSystem.h"

namespace kestrel {

HostEngine::HostEngine(EngineOptions options)
    : options_(std::move(options)), scheduler_(clock_), assets_(options_.assetsDir) {
    if (options_.assetsDir.empty()) assets_.setRoot(AssetStore::defaultRoot(nullptr));
    clock_.setFixedDeltaTime(options_.fixedDt);
    tweens_ = std::make_unique<TweenSystem>(clock_);
    physics_ = std::make_unique<PhysicsWorld>();
    context_.physics = physics_.get();
    context_.clock = &clock_;
    context_.scheduler = &scheduler_;
    context_.tweens = tweens_.get();
    input_ = std::make_unique<Input>();
    context_.input = input_.get();
    context_.assets = &assets_;
    context_.host = this;
    scenes_ = std::make_unique<SceneManager>(context_, assets_);
    context_.scenes = scenes_.get();
}

HostEngine::~HostEngine() {
    // Scenes end before the services their behaviours use.
    scenes_.reset();
    input_.reset();
}

bool HostEngine::init(std::string& error) {
    auto dir = PrefsStore::resolveDataDir(options_.dataDir.empty() ? std::nullopt
                                                                   : std::optional<std::filesystem::path>(options_.dataDir));
    if (!dir.ok()) {
        error = dir.error();
        return false;
    }
    dataDir_ = dir.value();
    prefs_ = std::make_unique<PrefsStore>(dataDir_ / PrefsStore::kFileName);
    context_.prefs = prefs_.get();

    // A missing or broken settings file is reported and the built-in settings stand in.
    input_->loadSettingsFile(assets_.resolve(options_.inputSettings));
    if (!options_.headless) input_->readSdlEvents();

    std::string listError;
    if (!scenes_->loadBuildList(assets_.resolve(options_.buildList), listError)) {
        // Tests and tools may run without a build list; scenes then load as text only.
        log::warning(listError);
    }
    return true;
}

void HostEngine::requestQuit(int exitCode) {
    quit_ = true;
    exitCode_ = exitCode;
}

// The order of one frame. Every subsystem's per-frame work is called from here and nowhere else.
void HostEngine::runFrame(float realDt) {
    const int steps = clock_.beginFrame(realDt);

    // 1. Input: key and pointer edges of this frame (with a window, SDL's queue is drained here).
    input_->beginFrame(clock_.unscaledDeltaTime());
    if (input_->quitRequested() && !quit_) requestQuit(0);

    // 2. A load requested during the last frame takes effect now.
    scenes_->applyPendingLoad();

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

    // 5. Presses: the pointer went down on an object with a collider.
    // [input+render+physics] presses: main camera ray through the pointer -> onPressed

    // 6. Frame hooks.
    scenes_->forEachScene([](Scene& s) { s.frame(); });

    // 7. Scheduled calls and timed sequences that are due on game time, then tweens.
    scheduler_.runDue();
    tweens_->advance();

    // 8. Objects destroyed during the frame go now.
    scenes_->forEachScene([](Scene& s) { s.flushDestroyed(); });

    // 9. Drawing, the GUI pass and end-of-frame captures.
    // [render] renderer_->beginFrame(); renderer_->drawScene(...);
    scenes_->forEachScene([](Scene& s) { s.gui(); });
    // [render] renderer_->present(); capture_->endOfFrame();
    // [audio] audio_->update(clock_);

    for (auto& fn : frameListeners_) fn();
}

int HostEngine::run(const RunLimits& limits) {
    using Steady = std::chrono::steady_clock;
    auto last = Steady::now();
    long frames = 0;
    while (!quit_) {
        float dt;
        if (limits.frameDt) {
            dt = *limits.frameDt;
        } else {
            const auto now = Steady::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (options_.headless) {
                // No vsync headless: hold about 60 frames per second of real time.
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
    }
    return exitCode_;
}

} // namespace kestrel
