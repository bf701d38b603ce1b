/*
 * Wraps a real engine for tests, preparing its data folder and options and then driving it frame
 * by frame. Loading a scene queues it and runs a zero-length frame to bring it in, while injected
 * input waits for the next step.
 */
#include "testsupport/Harness.h"

#include <atomic>
#include <cmath>
#include <random>
#include <system_error>
#include <unistd.h>

namespace kestrel {

static std::filesystem::path freshTempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto dir = base / ("kestrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                           "-" + std::to_string(rd() % 100000));
        std::error_code ec;
        // The call returns true only when it made a new folder, so an existing one is never
        // adopted; the loop tries another name instead.
        if (std::filesystem::create_directories(dir, ec)) return dir;
    }
}

Harness::Harness(HarnessOptions options) {
    // Made before the engine so that start-up messages are captured too.
    capture_ = std::make_unique<LogCapture>();
    if (options.dataDir.empty()) {
        dataDir_ = freshTempDir();
        ownsDataDir_ = true;
    } else {
        dataDir_ = options.dataDir;
    }
    EngineOptions eo;
    eo.headless = !options.offscreen;
    eo.offscreen = options.offscreen;
    eo.windowBesideLoad = options.windowBesideLoad;
    eo.width = options.width;
    eo.height = options.height;
    eo.dataDir = dataDir_;
    eo.fixedDt = options.fixedDt;
    eo.audio = options.audio;
#ifdef KESTREL_SOURCE_DIR
    eo.assetsDir =
        options.assetsDir.empty() ? std::filesystem::path(KESTREL_SOURCE_DIR) / "assets" : options.assetsDir;
#else
    eo.assetsDir = options.assetsDir;
#endif
    engine_ = std::make_unique<HostEngine>(eo);
    if (Status started = engine_->init(); !started.ok()) log::error("Harness: " + started.error());
}

Harness::~Harness() {
    // The engine must go first, while its data folder still exists.
    engine_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

bool Harness::loadSceneJson(std::string json, std::string name) {
    const int before = engine_->scenes().loadCount();
    engine_->scenes().loadText(std::move(json), std::move(name));
    engine_->runFrame(0.0f);
    // Success is judged by the load count rising during that frame.
    return engine_->scenes().loadCount() > before;
}

bool Harness::loadScene(std::string_view name) {
    const int before = engine_->scenes().loadCount();
    engine_->scenes().load(name);
    engine_->runFrame(0.0f);
    return engine_->scenes().loadCount() > before;
}

void Harness::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        engine_->runFrame(dt);
}

void Harness::tapKey(Key key) {
    input().injectKey(key, true);
    input().injectKey(key, false);
}

void Harness::movePointer(Vec2 positionPx) {
    input().injectPointerMove(positionPx);
}

void Harness::releasePointer() {
    input().injectPointerButton(false);
}

void Harness::stepSeconds(float seconds, float dt) {
    // The small subtraction absorbs rounding: a quotient of 60.000004 gives 60 frames, not 61. A
    // real remainder still rounds up, so 2.5 becomes 3.
    const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-4f));
    step(frames, dt);
}

} // namespace kestrel
