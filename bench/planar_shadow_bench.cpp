// Per-frame cost of the planar mesh shadow for a 5,000-vertex occluder: the matrix set-up and the one
// pass that flattens every vertex onto the receiver. Reported per vertex as well as per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "effects/PlanarShadowMath.h"

using namespace kestrel;

namespace {

std::vector<Vec3> occluderVertices(int n) {
    std::vector<Vec3> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * 0.37f;
        v[static_cast<size_t>(i)] = {std::sin(t) * 6.0f, std::cos(t * 0.7f) * 1.5f, std::sin(t * 1.3f) * 5.0f};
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
        const float s = PlanarShadowMath::fadeScale((light.position - occluder.getPosition()).sqrLength(), light.range);
        m.buildFinal(occluder, light.point, s, occluder.getPosition());
        m.flatten(in.data(), out.data(), in.size(), 0.01f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanarShadowDirectional(benchmark::State& state) { frame(state, false); }
void BM_PlanarShadowPoint(benchmark::State& state) { frame(state, true); }

} // namespace

BENCHMARK(BM_PlanarShadowDirectional)->Arg(5000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanarShadowPoint)->Arg(5000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
