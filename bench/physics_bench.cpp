// Costs of the physics bridge: one solver step of a level-like scene (an aeroplane-like body of six
// colliders on three wheels, resting on a height-field terrain among 300 static colliders and 20
// triggers, or held high above it), a step of 1,000 free bodies, and the ground probes a wing casts
// every step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

float groundHeight(float x, float z) {
    return 2.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f);
}

template <class T> T& add(SceneObject& o) {
    return o.addBehaviour<T>();
}

SceneObject& box(Scene& s, const char* name, SceneObject* parent, Vec3 at, Vec3 size) {
    SceneObject& o = s.createObject(name, parent);
    o.transform().setLocalPosition(at);
    add<BoxCollider>(o).size = size;
    return o;
}

/// The level: terrain, 300 statics, 20 triggers, and the aeroplane at rest at the origin.
void buildLevel(Scene& s) {
    SceneObject& terrain = s.createObject("Terrain");
    auto field = std::make_shared<HeightFieldData>();
    field->columns = field->rows = 129;
    field->cellSize = {8, 1, 8};
    for (int j = 0; j < field->rows; ++j)
        for (int i = 0; i < field->columns; ++i)
            field->heights.push_back(groundHeight(i * 8.0f - 512.0f, j * 8.0f - 512.0f));
    terrain.transform().setPosition({-512, 0, -512});
    add<TerrainCollider>(terrain).setHeightField(field);

    for (int i = 0; i < 300; ++i) {
        const float x = std::fmod(i * 37.0f, 900.0f) - 450.0f;
        const float z = std::fmod(i * 91.0f, 900.0f) - 450.0f;
        if (std::fabs(x) < 30 && std::fabs(z) < 30) continue; // keep the runway clear
        if (i % 3 == 0) {
            SceneObject& tree = s.createObject("Tree");
            tree.transform().setPosition({x, groundHeight(x, z) + 4, z});
            add<CapsuleCollider>(tree).height = 8;
        } else {
            box(s, "House", nullptr, {x, groundHeight(x, z) + 3, z}, {6, 6, 8});
        }
    }
    for (int i = 0; i < 20; ++i) {
        SceneObject& coin = s.createObject("Coin");
        coin.setTag("Coins");
        coin.transform().setPosition({0, 40, 100.0f + 60.0f * i});
        auto& c = add<SphereCollider>(coin);
        c.radius = 4;
        c.isTrigger = true;
    }

    SceneObject& plane = s.createObject("flight");
    // The aeroplane keeps off the ground layer its own ground probes look at.
    const int kAircraftLayer = 8;
    plane.transform().setPosition({0, groundHeight(0, 0) + 1.35f, 0});
    auto& rb = add<RigidBody>(plane);
    rb.mass = 1000;
    box(s, "Fuselage", &plane, {0, 0.5f, 0}, {1.2f, 1.2f, 7});
    box(s, "LeftWing", &plane, {-3.5f, 0.6f, 0.5f}, {6, 0.15f, 1.6f});
    box(s, "RightWing", &plane, {3.5f, 0.6f, 0.5f}, {6, 0.15f, 1.6f});
    box(s, "Tailplane", &plane, {0, 0.7f, -3.2f}, {3, 0.1f, 0.9f});
    box(s, "Fin", &plane, {0, 1.4f, -3.3f}, {0.1f, 1.4f, 1.0f});
    SceneObject& cowl = s.createObject("Cowl", &plane);
    cowl.transform().setLocalPosition({0, 0.5f, 3.6f});
    auto& capsule = add<CapsuleCollider>(cowl);
    capsule.direction = 2;
    capsule.radius = 0.6f;
    capsule.height = 1.4f;
    const Vec3 wheels[] = {{0, -0.2f, 2.5f}, {-1.2f, -0.2f, -0.3f}, {1.2f, -0.2f, -0.3f}};
    for (Vec3 at : wheels) {
        SceneObject& w = s.createObject("Wheel", &plane);
        w.transform().setLocalPosition(at);
        auto& wc = add<WheelCollider>(w);
        wc.radius = 0.35f;
        wc.suspensionDistance = 0.3f;
        wc.spring = 60000;
        wc.damper = 6000;
    }
    rb.setCenterOfMass({0, 0.4f, 0.4f});
    std::vector<SceneObject*> parts{&plane};
    while (!parts.empty()) {
        SceneObject* o = parts.back();
        parts.pop_back();
        o->setLayer(kAircraftLayer);
        parts.insert(parts.end(), o->children().begin(), o->children().end());
    }
}

void BM_PhysicsStepOfALevel(benchmark::State& state) {
    Harness h;
    h.loadSceneJson(R"({"objects": []})", "Level");
    buildLevel(*h.scene());
    h.step(200, 0.02f); // settle on the wheels
    PhysicsWorld& world = h.context().physics;
    for (auto _ : state) {
        world.step(0.02f);
        world.dispatchContacts();
    }
    state.counters["colliders"] = double(world.colliderCount());
    int grounded = 0;
    for (WheelCollider* w : h.scene()->findBehaviours<WheelCollider>())
        grounded += w->isGrounded() ? 1 : 0;
    state.counters["wheelsDown"] = grounded;
    state.counters["speed"] = h.scene()->find("flight")->getBehaviour<RigidBody>()->velocity().length();
}
BENCHMARK(BM_PhysicsStepOfALevel)->Unit(benchmark::kMicrosecond);

// The same level with the engine's whole physics part of a frame: the behaviours' step hooks,
// the solver, the contacts (the aeroplane taxiing under motor torque).
void BM_PhysicsStepOfALevelTaxiing(benchmark::State& state) {
    Harness h;
    h.loadSceneJson(R"({"objects": []})", "Level");
    buildLevel(*h.scene());
    h.step(200, 0.02f);
    for (WheelCollider* w : h.scene()->findBehaviours<WheelCollider>())
        w->motorTorque = 300;
    for (auto _ : state)
        h.step(1, 0.02f);
}
BENCHMARK(BM_PhysicsStepOfALevelTaxiing)->Unit(benchmark::kMicrosecond);

// The same level with the aeroplane held 150 m up (no gravity, at rest): its wheels and parts are
// far from everything, so the step is the bridge's own cost and Bullet's for one free body.
void BM_PhysicsStepHighAboveALevel(benchmark::State& state) {
    Harness h;
    h.loadSceneJson(R"({"objects": []})", "Level");
    buildLevel(*h.scene());
    SceneObject* plane = h.scene()->find("flight");
    auto* rb = plane->getBehaviour<RigidBody>();
    rb->useGravity = false;
    plane->transform().setPosition({0, 150, 0});
    h.step(10, 0.02f);
    PhysicsWorld& world = h.context().physics;
    for (auto _ : state) {
        world.step(0.02f);
        world.dispatchContacts();
    }
    int grounded = 0;
    for (WheelCollider* w : h.scene()->findBehaviours<WheelCollider>())
        grounded += w->isGrounded() ? 1 : 0;
    state.counters["wheelsDown"] = grounded;
}
BENCHMARK(BM_PhysicsStepHighAboveALevel)->Unit(benchmark::kMicrosecond);

void BM_ThousandBodiesStep(benchmark::State& state) {
    Harness h;
    h.loadSceneJson(R"({"objects": []})", "Boxes");
    Scene& s = *h.scene();
    box(s, "Ground", nullptr, {0, -0.5f, 0}, {400, 1, 400});
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o =
            box(s, "Crate", nullptr,
                {float(i % 32) * 3.0f - 48.0f, 1.0f + float(i / 32) * 0.1f, float(i / 32) * 3.0f - 48.0f},
                {1, 1, 1});
        add<RigidBody>(o);
    }
    h.step(100, 0.02f);
    PhysicsWorld& world = h.context().physics;
    for (auto _ : state) {
        world.step(0.02f);
        world.dispatchContacts();
    }
}
BENCHMARK(BM_ThousandBodiesStep)->Unit(benchmark::kMicrosecond);

// A wing of ten sections probing the ground below it, as ground effect does every step.
void BM_TenGroundProbes(benchmark::State& state) {
    Harness h;
    h.loadSceneJson(R"({"objects": []})", "Level");
    buildLevel(*h.scene());
    h.step(10, 0.02f);
    PhysicsWorld& world = h.context().physics;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            benchmark::DoNotOptimize(
                world.raycast(Vec3{-5.0f + i, 3, 0.5f}, Vec3{0, -1, 0}, 10.0f, LayerMask::only(0)));
    }
}
BENCHMARK(BM_TenGroundProbes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    log::setStderrLevel(LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
