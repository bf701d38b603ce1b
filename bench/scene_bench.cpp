// Costs of the scene core: moving transform hierarchies, loading a large scene, and the engine's own
// per-frame cost of many behaviours that do nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

class Idle : public Behaviour {
  public:
    float value = 0.0f;
    void onFrame() override {}
};
KESTREL_BEHAVIOUR(Idle, "BenchIdle", [](auto& t) { t.field("value", &Idle::value); });

// Aeroplane-like hierarchies: `roots` roots, each a chain `depth` deep with `fan` leaves on every link.
void buildForest(Scene& scene, int roots, int depth, int fan) {
    for (int r = 0; r < roots; ++r) {
        SceneObject* parent = &scene.createObject("Root" + std::to_string(r));
        for (int d = 0; d < depth; ++d) {
            SceneObject& link = scene.createObject("Link", parent);
            link.transform().setLocalPosition({0.5f, 0.1f, 1.0f});
            for (int f = 0; f < fan; ++f) {
                SceneObject& leaf = scene.createObject("Leaf", &link);
                leaf.transform().setLocalPosition({static_cast<float>(f), 0, 0});
            }
            parent = &link;
        }
    }
}

// Every frame every root moves and every object's world position is read (as renderers and physics do).
void BM_TransformHierarchyUpdate(benchmark::State& state) {
    Harness h;
    if (!h.loadSceneJson(R"({"objects": []})")) {
        state.SkipWithError("empty scene did not load");
        return;
    }
    Scene& scene = *h.scene();
    const int roots = static_cast<int>(state.range(0));
    buildForest(scene, roots, 8, 4);
    std::vector<SceneObject*> all;
    for (SceneObject* root : scene.roots()) {
        std::vector<SceneObject*> stack{root};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            all.push_back(o);
            for (SceneObject* c : o->children())
                stack.push_back(c);
        }
    }
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 1.0f;
        for (SceneObject* root : scene.roots()) {
            root->transform().setPositionAndRotation({angle, 0, 0}, Quat::euler({angle, angle * 0.5f, 0}));
        }
        Vec3 sum{};
        for (SceneObject* o : all)
            sum += o->transform().position();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(all.size()));
    state.counters["objects"] = static_cast<double>(all.size());
}
BENCHMARK(BM_TransformHierarchyUpdate)->Arg(10)->Arg(50);

std::string bigSceneJson(int objects) {
    // Groups of ten: a parent with nine children, a third of them with a behaviour and fields.
    std::string json = R"({"objects": [)";
    for (int g = 0; g < objects / 10; ++g) {
        if (g) json += ',';
        json += R"({"name": "Group)" + std::to_string(g) + R"(", "tag": "Coins", "position": [)" +
                std::to_string(g) + R"(, 2, 3], "children": [)";
        for (int c = 0; c < 9; ++c) {
            if (c) json += ',';
            json +=
                R"({"name": "Item)" + std::to_string(c) + R"(", "rotation": [0, 90, 0], "scale": [1, 2, 1])";
            if (c % 3 == 0) json += R"(, "behaviours": [{"type": "BenchIdle", "value": 1.5}])";
            json += '}';
        }
        json += "]}";
    }
    return json + "]}";
}

// Load of a 2,000-object scene, from text already in memory to the first frame of the new scene.
void BM_LoadScene2000Objects(benchmark::State& state) {
    log::setStderrEnabled(false);
    Harness h;
    const std::string json = bigSceneJson(2000);
    for (auto _ : state) {
        if (!h.loadSceneJson(json, "Big")) {
            state.SkipWithError("the scene did not load");
            break;
        }
    }
    state.counters["objects"] = static_cast<double>(h.scene() ? h.scene()->objectCount() : 0);
}
BENCHMARK(BM_LoadScene2000Objects)->Unit(benchmark::kMillisecond);

// Load and unload of large scenes (groups of ten as above), timed apart: a load into an empty engine,
// and the unload of that scene (the next load, of an empty scene, destroys it). Both should grow
// about linearly with the objects: 100,000 costing about ten times 10,000.
void BM_LoadLargeScene(benchmark::State& state) {
    log::setStderrEnabled(false);
    Harness h;
    const std::string json = bigSceneJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!h.loadSceneJson(json, "Big")) {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.PauseTiming();
        h.loadSceneJson(R"({"objects": []})", "Empty");
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadLargeScene)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void BM_UnloadLargeScene(benchmark::State& state) {
    log::setStderrEnabled(false);
    Harness h;
    const std::string json = bigSceneJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        if (!h.loadSceneJson(json, "Big")) {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.ResumeTiming();
        h.loadSceneJson(R"({"objects": []})", "Empty");
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_UnloadLargeScene)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// One whole engine frame (headless) with 1,000 live behaviours that do nothing: the engine's own cost.
void BM_FrameWith1000IdleBehaviours(benchmark::State& state) {
    Harness h;
    std::string json = R"({"objects": [)";
    for (int i = 0; i < 1000; ++i) {
        if (i) json += ',';
        json += R"({"name": "O)" + std::to_string(i) + R"(", "behaviours": [{"type": "BenchIdle"}]})";
    }
    json += "]}";
    if (!h.loadSceneJson(json)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state)
        h.step(1, 1.0f / 60.0f);
    state.counters["behaviours"] = static_cast<double>(h.scene()->behaviourCount());
}
BENCHMARK(BM_FrameWith1000IdleBehaviours)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
