/*
 * Gathers timing figures while the engine runs and prints them to standard output. A frame
 * listener prints the first presented frame's time at once and, with a window, keeps the latest
 * frame's figures; timeLoad measures a load, and the destructor prints the rest. The listener
 * holds a pointer to the report and a reference to the engine, so both must outlive the frames it
 * hears.
 */
#include "tools/bench/BenchReport.h"

#include <chrono>
#include <cstdio>

#include "platform/engine/HostEngine.h"
#include "platform/render/Renderer.h"
#include "tools/soak/ProcessStats.h"

namespace kestrel {

BenchReport::BenchReport(HostEngine& engine) {
    // Frame listeners run once the frame has been presented.
    engine.addFrameListener([first = true, &engine, this]() mutable {
        if (!first) {
            // Headless frames are not counted, so frames_ stays 0 and the destructor leaves out
            // the frame-rate line.
            if (engine.renderer().headless()) return;
            ++frames_;
            lastFrameMs_ = process::millisecondsSinceStart();
            lastDraw_ = engine.renderer().device().lastFrameStats();
            return;
        }
        first = false;
        firstFrameMs_ = process::millisecondsSinceStart();
        std::printf("bench: first frame presented %.1f ms after process start (%.1f ms of CPU)\n",
                    firstFrameMs_, process::cpuMilliseconds());
        std::fflush(stdout);
    });
}

BenchReport::~BenchReport() {
    if (sceneLoadMs_)
        std::printf("bench: scene loaded in %.1f ms (%.1f ms of CPU)\n", *sceneLoadMs_, *sceneLoadCpuMs_);
    // The second test keeps the divisor above zero. 300 frames between 500 ms and 5500 ms give 300
    // * 1000 / 5000 = 60 per second.
    if (frames_ > 0 && lastFrameMs_ > firstFrameMs_)
        std::printf("bench: %ld frames in %.2f s after the first: %.1f frames per second; the last drew %llu "
                    "draw calls, %llu triangles\n",
                    frames_, (lastFrameMs_ - firstFrameMs_) / 1000.0,
                    frames_ * 1000.0 / (lastFrameMs_ - firstFrameMs_),
                    static_cast<unsigned long long>(lastDraw_.drawCalls),
                    static_cast<unsigned long long>(lastDraw_.triangles));
    std::printf("bench: resident memory %.1f MB at the end, %.1f MB at the peak; heap in use %.1f MB\n",
                static_cast<double>(process::residentKb()) / 1024.0,
                static_cast<double>(process::peakResidentKb()) / 1024.0,
                static_cast<double>(process::heapInUseKb()) / 1024.0);
}

bool BenchReport::timeLoad(const std::function<bool()>& load) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = process::threadCpuMilliseconds();
    const bool loaded = load();
    // The times are kept even when the load returned false, and a later call overwrites them.
    sceneLoadMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sceneLoadCpuMs_ = process::threadCpuMilliseconds() - cpuStart;
    return loaded;
}

} // namespace kestrel
