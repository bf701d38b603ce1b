// The whole engine frame, headless, with one and with 32 trainers flying in cruise over a level's
// ground: every hook (wings, engines, control surfaces, input routing, cameras, instruments), the
// solver, the contacts and the sounds' bookkeeping. Each frame lasts one physics step (1/50 s), so
// a frame here is one whole engine step. Reports the time per frame and per aeroplane; for
// instruction counts run it under callgrind, counting only the timed frames, and divide the total
// by the frames that the call tree shows for timedFrame:
//   valgrind --tool=callgrind --toggle-collect='*timedFrame*' build/release/bench/frame_bench
//       --benchmark_filter='WholeFrame/1/' --benchmark_repetitions=1   (one command line)
// The aeroplanes are put back where they started every 25 s of flight (not timed), so they never
// come near the ground or each other.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "flight/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

constexpr float kStep = 0.02f;
constexpr int kFramesPerFlight = 1250;

struct Fleet {
    Harness h;
    struct Plane {
        RigidBody* body = nullptr;
        Vec3 start;
    };
    std::vector<Plane> planes;

    explicit Fleet(int count) {
        log::setStderrLevel(LogLevel::Error);
        // The camera first, as in a level: the frame's look-ups of the main camera find it at once.
        std::string objects = R"({"name": "MainCamera", "tag": "MainCamera", "position": [0, 600, -2100],
                                   "behaviours": [{"type": "Camera", "farClipPlane": 6000}]},
                                 {"name": "Ground", "behaviours": [{"type": "LevelTerrain"}]})";
        for (int i = 0; i < count; ++i) {
            // Rows of eight, 80 m apart across and 150 m apart along the way, 600 m up.
            const float x = float(i % 8) * 80.0f - 280.0f, z = float(i / 8) * 150.0f - 2000.0f;
            objects += R"(, {"prefab": "prefabs/trainer.json", "name": "Plane)" + std::to_string(i) +
                       R"(", "position": [)" + std::to_string(x) + ", 600, " + std::to_string(z) + "]}";
        }
        if (!h.loadSceneJson(R"({"objects": [)" + objects + "]}")) return;
        h.step(1, kStep);
        for (int i = 0; i < count; ++i) {
            SceneObject* o = h.find("Plane" + std::to_string(i));
            if (!o) continue;
            for (Engine* e : o->getBehavioursInChildren<Engine>()) {
                e->startEngineThrottle = true;
                e->CurrentRPM = e->MaxRPM;
            }
            planes.push_back({o->getBehaviour<RigidBody>(), o->transform().position()});
        }
        reseat();
    }

    /// Back to the start, level, at 100 kt.
    void reseat() {
        for (Plane& p : planes) {
            if (!p.body) continue;
            p.body->object().transform().setPosition(p.start);
            p.body->object().transform().setRotation(Quat::identity());
            p.body->setVelocity({0, 0, 51.4f});
            p.body->setAngularVelocity({0, 0, 0});
        }
    }
};

__attribute__((noinline)) void timedFrame(HostEngine& engine) {
    engine.runFrame(kStep);
}

void WholeFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fleet fleet(count);
    if (static_cast<int>(fleet.planes.size()) != count) {
        state.SkipWithError("the trainer prefab did not load");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        if (++frames % kFramesPerFlight == 0) {
            state.PauseTiming();
            fleet.reseat();
            state.ResumeTiming();
        }
        timedFrame(fleet.h.engine());
    }
    state.counters["planes"] = count;
    state.counters["per_plane"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// A fixed count of frames (one flight, 25 s): how the aeroplanes fly changes along the flight, so a
// count chosen from the time taken would make two builds' instruction counts differ for nothing.
BENCHMARK(WholeFrame)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFramesPerFlight - 1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
