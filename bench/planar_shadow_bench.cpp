// Per-frame cost of the planar mesh shadow for a 5,000-vertex occluder: the matrix set-up and the one
// pass that flattens every vertex onto the receiver (no allocation), and the behaviour's whole frame,
// which also hands the vertices to the shadow mesh. Reported per vertex as well as per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "effects/PlanarShadow.h"
#include "effects/PlanarShadowMath.h"
#include "platform/log/Log.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

std::vector<Vec3> occluderVertices(int n) {
    std::vector<Vec3> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * 0.37f;
        v[static_cast<size_t>(i)] = {std::sin(t) * 6.0f, std::cos(t * 0.7f) * 1.5f,
                                     std::sin(t * 1.3f) * 5.0f};
    }
    return v;
}

void frame(benchmark::State& state, bool pointLight) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<Vec3> in = occluderVertices(n);
    std::vector<Vec3> out(in.size());
    PlanarShadowMath m;
    ShadowLight light;
    light.point = pointLight;
    light.position = {10, 40, -5};
    light.forward = Vec3{0.3f, -1, 0.2f}.normalized();
    light.range = 60;
    float yaw = 0;
    for (auto _ : state) {
        // As every frame: the occluder moves, the plane and matrices are rebuilt, the vertices flattened.
        yaw += 0.5f;
        const Mat4 occluder = Mat4::trs({0, 12, yaw * 0.1f}, Quat::euler(5, yaw, 3), {1, 1, 1});
        m.setReceiverPlane(Vec3::up(), Vec3::zero());
        const Vec3 L = PlanarShadowMath::lightVector(light, occluder.getPosition());
        m.buildShadowMatrix(L);
        const float s =
            PlanarShadowMath::fadeScale((light.position - occluder.getPosition()).sqrLength(), light.range);
        m.buildFinal(occluder, light.point, s, occluder.getPosition());
        m.flatten(in.data(), out.data(), in.size(), 0.01f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanarShadowDirectional(benchmark::State& state) {
    frame(state, false);
}
void BM_PlanarShadowPoint(benchmark::State& state) {
    frame(state, true);
}

// The behaviour's whole frame on a real scene: light and plane read from their objects, the matrices,
// the pass, and handing the vertices and the fixed bounds to the shadow mesh.
void BM_PlanarShadowBehaviourFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    log::setStderrLevel(LogLevel::Error);
    Harness h;
    const bool ok = h.loadSceneJson(R"({"objects": [
        {"name": "Sun", "rotation": [60, 20, 0], "behaviours": [{"type": "Light"}]},
        {"name": "Ground"},
        {"name": "Plane", "position": [0, 15, 0], "behaviours": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
        {"name": "Shadow", "behaviours": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
        {"name": "Caster", "behaviours": [{"type": "PlanarShadow", "_occluderObject": "Plane", "_shadowObject": "Shadow",
          "_receiverPlaneObject": "Ground", "_lightSource": "Sun", "enabled": false}]}]})");
    if (!ok) {
        state.SkipWithError(h.lastError().c_str());
        return;
    }
    std::vector<Vec3> verts = occluderVertices(n);
    h.find("Plane")->getBehaviour<MeshFilter>()->mesh().setPositions(verts);
    h.find("Shadow")->getBehaviour<MeshFilter>()->mesh().setPositions(verts);
    PlanarShadow* ps = h.find("Caster")->getBehaviour<PlanarShadow>();
    ps->setEnabled(true);
    h.step();
    Transform& plane = h.find("Plane")->transform();
    float yaw = 0;
    for (auto _ : state) {
        yaw += 0.5f;
        plane.setEulerAngles({5, yaw, 3});
        ps->onFrame();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PlanarShadowBehaviourFrame)->Arg(5000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanarShadowDirectional)->Arg(5000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanarShadowPoint)->Arg(5000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
