// A whole level as the game runs it headless: the level scene loaded, the autopilot flying plane 1
// from the runway through every ring, every behaviour, the physics and the sounds' bookkeeping, at
// frames of 1/60 s, until the result screen loads. Reports game seconds per wall second
// ("x_real_time"); the level's load is part of the run. The result screen must exist in the assets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "gamestate/GhostTrack.h"
#include "platform/log/Log.h"
#include "testsupport/Harness.h"
#include "tools/autopilot/Autopilot.h"

using namespace kestrel;

namespace {

void WholeLevel(benchmark::State& state) {
    log::setStderrLevel(LogLevel::Error);
    const std::string scene = "LEVEL" + std::to_string(state.range(0));
    double game = 0.0, wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Harness h;
        std::ostringstream out;
        Autopilot pilot(h.engine(), out);
        pilot.begin({scene, 1, 900.0});
        while (!pilot.finished())
            h.engine().runFrame(1.0f / 60.0f);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += pilot.result().gameTime;
        if (!pilot.result().won) state.SkipWithError(pilot.result().reason.c_str());
    }
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0.0;
}

BENCHMARK(WholeLevel)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with the ghost of an earlier run of the level flying beside the aeroplane: the data folder
// holds the ghost the untimed first run saved.
void WholeLevelWithGhost(benchmark::State& state) {
    log::setStderrLevel(LogLevel::Error);
    const std::string scene = "LEVEL" + std::to_string(state.range(0));
    const auto data =
        std::filesystem::temp_directory_path() / ("kestrel-bench-ghost-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    HarnessOptions options;
    options.dataDir = data;
    const auto flyOnce = [&] {
        Harness h(options);
        std::ostringstream out;
        Autopilot pilot(h.engine(), out);
        pilot.begin({scene, 1, 900.0});
        while (!pilot.finished())
            h.engine().runFrame(1.0f / 60.0f);
        return pilot.result();
    };
    flyOnce();
    if (!std::filesystem::exists(ghostFilePath(data, state.range(0), 1)))
        state.SkipWithError("no ghost was saved");
    double game = 0.0, wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const AutopilotResult r = flyOnce();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += r.gameTime;
        if (!r.won) state.SkipWithError(r.reason.c_str());
    }
    std::filesystem::remove_all(data);
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0.0;
}

BENCHMARK(WholeLevelWithGhost)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
