// The flight model's own cost for one physics step of the trainer: every section of every wing
// (airflow, angle of attack, curves, hinge bend, ground probe, forces) and the engine's thrust.
// The solver's step is not included. Run at the prefab's own section counts and with every wing
// cut into 10, 20, 40 and 80 sections; the per-section figure should stay flat as sections grow.
// Wings keep their section geometry while their settings and control surfaces stay put; the
// manoeuvring case moves every control surface every step, so the bent sections are turned each
// time (from the hinge and unbent corners they keep) and their geometry worked out again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/PropWash.h"
#include "flight/Wing.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

struct Trainer {
    Harness h;
    std::vector<Wing*> wings;
    std::vector<Engine*> engines;
    int sections = 0;

    /// heightMetres above a flat ground; sectionsPerWing 0 keeps the prefab's counts.
    Trainer(float heightMetres, int sectionsPerWing) {
        log::setStderrLevel(LogLevel::Error);
        const std::string json = R"({"objects": [
          {"name": "Ground", "behaviours": [{"type": "MeshCollider",
            "vertices": [[-2000, 0, -2000], [2000, 0, -2000], [2000, 0, 2000], [-2000, 0, 2000]],
            "triangles": [0, 2, 1, 0, 3, 2]}]},
          {"prefab": "prefabs/trainer.json", "name": "Plane", "position": [0, )" +
                                 std::to_string(heightMetres) + R"(, 0]}]})";
        if (!h.loadSceneJson(json)) return;
        SceneObject* plane = h.find("Plane");
        wings = plane->getBehavioursInChildren<Wing>();
        engines = plane->getBehavioursInChildren<Engine>();
        for (Wing* w : wings) {
            if (sectionsPerWing > 0) {
                // Keep each surface's share of the span: the same fraction of sections stays affected.
                auto rescale = [&](std::vector<bool>& flags) {
                    std::vector<bool> out(sectionsPerWing, false);
                    for (int i = 0; i < sectionsPerWing && !flags.empty(); ++i)
                        out[i] = flags[i * flags.size() / sectionsPerWing];
                    flags = out;
                };
                if (w->AttachedControlSurface) rescale(w->AttachedControlSurface->AffectedSections);
                if (w->AttachedPropWash) rescale(w->AttachedPropWash->AffectedSections);
                w->SectionCount = sectionsPerWing;
            }
            sections += w->SectionCount;
        }
        h.step();
        // Cruising at 100 kt with a little aileron and full power.
        RigidBody* body = plane->getBehaviour<RigidBody>();
        body->setVelocity({0, -0.5f, 51.4f});
        body->setAngularVelocity({0.01f, 0.02f, 0.05f});
        for (Engine* e : engines)
            e->CurrentRPM = e->MaxRPM;
        for (Wing* w : wings)
            if (w->AttachedControlSurface) w->AttachedControlSurface->CurrentDeflection = 5.0f;
    }

    bool manoeuvring = false;

    void step() {
        if (manoeuvring)
            for (Wing* w : wings)
                if (ControlSurface* cs = w->AttachedControlSurface)
                    cs->CurrentDeflection = cs->CurrentDeflection == 5.0f ? -5.0f : 5.0f;
        for (Wing* w : wings)
            w->onPhysicsStep();
        for (Engine* e : engines)
            e->onPhysicsStep();
    }
};

void run(benchmark::State& state, float height, bool manoeuvring = false) {
    Trainer t(height, static_cast<int>(state.range(0)));
    t.manoeuvring = manoeuvring;
    if (t.wings.empty()) {
        state.SkipWithError("the trainer prefab did not load");
        return;
    }
    for (auto _ : state) {
        t.step();
        benchmark::ClobberMemory();
    }
    state.counters["sections"] = t.sections;
    state.counters["per_section"] = benchmark::Counter(
        t.sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// At 500 m: the ground probes find nothing within a wingspan.
void BM_TrainerStepCruise(benchmark::State& state) {
    run(state, 500.0f);
}
/// In cruise with the ailerons, elevator and rudder moving every step.
void BM_TrainerStepManoeuvre(benchmark::State& state) {
    run(state, 500.0f, true);
}
/// At 3 m: every main-wing probe hits the ground.
void BM_TrainerStepNearGround(benchmark::State& state) {
    run(state, 3.0f);
}

} // namespace

/// The prefab's own section counts (0), then 10, 20, 40 and 80 sections per wing.
static void sectionCounts(benchmark::internal::Benchmark* b) {
    for (int sections : {0, 10, 20, 40, 80})
        b->Arg(sections);
    b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_TrainerStepCruise)->Apply(sectionCounts);
BENCHMARK(BM_TrainerStepManoeuvre)->Apply(sectionCounts);
BENCHMARK(BM_TrainerStepNearGround)->Apply(sectionCounts);

BENCHMARK_MAIN();
