// Drawing a level-like frame (terrain, runway, water, five aeroplanes, 30 rings, a HUD of nine
// pictures and three texts) with real GL: through SDL's offscreen driver by default, or whatever
// SDL_VIDEODRIVER names (x11 under Xvfb). Each benchmark iteration is one whole engine frame,
// finished on the GPU; the median frame time and its frames per second are reported.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scene/Scene.h"

#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"
#include "platform/testing/LevelLikeScene.h"

using namespace kestrel;

namespace {

void LevelFrame(benchmark::State& state) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = static_cast<int>(state.range(0));
    o.height = static_cast<int>(state.range(1));
    Harness h(o);
    Renderer& r = h.engine().renderer();
    if (r.headless()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (const char* s = std::getenv("KESTREL_MSAA")) r.device().setMultisampling(std::atoi(s));
    h.loadSceneJson(R"({"objects": []})");
    const LevelLikeSceneStats stats = buildLevelLikeScene(*h.scene());
    if (const char* hide = std::getenv("KESTREL_BENCH_HIDE")) {
        std::string list = hide;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(',', start), list.size());
            h.scene()->forEachObject([&](SceneObject& obj) {
                if (obj.name().rfind(list.substr(start, end - start), 0) == 0 && end > start)
                    obj.setActive(false);
            });
            start = end + 1;
        }
    }
    // Uploads and shader builds happen in the first frames; they are not what is measured.
    h.step(5);
    glFinish();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        h.step(1);
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["median_fps"] = median > 0 ? 1000.0 / median : 0;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.SetLabel(r.description());
}

// 600 frames, or KESTREL_BENCH_FRAMES.
int64_t frameCount() {
    const char* s = std::getenv("KESTREL_BENCH_FRAMES");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 600;
}

} // namespace

BENCHMARK(LevelFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(frameCount())
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
