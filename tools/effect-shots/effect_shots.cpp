// Draws the crash effects offscreen as a player would see them, in every view: the aeroplane is
// flown by the autopilot for a while, then stopped where it is and the explosion spawned on it;
// then, in a level with water, it is dropped onto the water and the game's own crash handling
// spawns the splash (the level-failed page that would follow is held back, so the effect can be
// watched to its end).
//
//     kestrel-effect-shots OUTDIR [LEVEL ...] [--width W] [--height H]
//
// Levels are numbers (default 1, 4, 7 and 10); pictures are "level<N>-<effect>-<age>-<view>.png".
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "flight/Aircraft.h"
#include "flight/AircraftCamera.h"
#include "gamestate/LevelFail.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"
#include "tools/autopilot/Autopilot.h"

using namespace kestrel;

namespace {

constexpr float kDt = 1.0f / 60.0f;
const char* kViews[] = {"cockpit", "orbit", "tower", "flyby"};

struct Shooter {
    Harness& h;
    std::string out, prefix;
    int failures = 0;
    /// While set, its wait for the level-failed page is cleared after every step (later bumps
    /// of the wreck start new waits).
    LevelFail* hold = nullptr;

    void step() {
        h.step(1, kDt);
        if (hold) hold->levelFailBool = false;
    }

    Aircraft* aircraft() {
        SceneObject* p = h.scene() ? h.scene()->findWithTag("Player") : nullptr;
        return p ? p->getBehaviour<Aircraft>() : nullptr;
    }
    void view(int index) {
        Aircraft* a = aircraft();
        if (!a || a->AircraftCameras.empty()) return;
        const auto i = static_cast<std::size_t>(index) % a->AircraftCameras.size();
        for (AircraftCamera* c : a->AircraftCameras)
            c->SetCameraActive(false);
        a->CurrentCameraIndex = static_cast<int>(i);
        a->AircraftCameras[i]->SetCameraActive(true);
    }
    /// Steps on until `age` seconds after `start`, in view `v`, and saves the picture.
    void at(double start, double age, int v, const std::string& effect) {
        view(v);
        while (h.clock().timePrecise() - start < age - 1e-6)
            step();
        char name[160];
        std::snprintf(name, sizeof name, "%s-%s-%.2fs-%s.png", prefix.c_str(), effect.c_str(), age,
                      kViews[v]);
        if (!h.context().renderer.captureScreenshot(name)) {
            std::fprintf(stderr, "%s: could not save\n", name);
            ++failures;
            return;
        }
        step();
        std::printf("%s/%s\n", out.c_str(), name);
    }
    /// The moments every effect is pictured at: its start in the orbit view, then each view, then
    /// the smoke or mist it leaves.
    void series(double start, const std::string& effect) {
        at(start, 0.15, 1, effect);
        at(start, 0.35, 0, effect);
        at(start, 0.5, 2, effect);
        at(start, 0.65, 3, effect);
        at(start, 1.0, 1, effect);
        at(start, 2.2, 1, effect);
    }
};

/// A point of the level's water that no ground covers, near `around`.
bool waterPoint(Harness& h, Vec3 around, Vec3& out) {
    PhysicsWorld& world = h.context().physics;
    for (int ring = 0; ring < 40; ++ring)
        for (int k = 0; k < 16; ++k) {
            const float r = 60.0f * static_cast<float>(ring), a = 0.3927f * static_cast<float>(k);
            const Vec3 from = around + Vec3{r * std::cos(a), 0, r * std::sin(a)};
            auto hit = world.raycast({from.x, 800.0f, from.z}, Vec3::down(), 2000.0f);
            if (hit && hit->collider && hit->collider->object().tag() == "WaterEffect") {
                out = hit->point;
                return true;
            }
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [LEVEL ...] [--width W] [--height H]\n", argv[0]);
        return 2;
    }
    std::vector<int> levels;
    int width = 1280, height = 720;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--width" && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else if (a == "--height" && i + 1 < argc)
            height = std::atoi(argv[++i]);
        else
            levels.push_back(std::atoi(a.c_str()));
    }
    if (levels.empty()) levels = {1, 4, 7, 10};
    log::setStderrLevel(LogLevel::Warning);

    int failures = 0;
    for (int n : levels) {
        HarnessOptions o;
        o.offscreen = true;
        o.width = width;
        o.height = height;
        o.dataDir = argv[1];
        Harness h(o);
        std::ostringstream quiet;
        Autopilot pilot(h.engine(), quiet);
        const std::string level = "level" + std::to_string(n);
        if (!pilot.begin({"LEVEL" + std::to_string(n), 1, 900.0})) {
            std::fprintf(stderr, "%s: %s\n", level.c_str(), pilot.result().reason.c_str());
            ++failures;
            continue;
        }
        Shooter s{h, argv[1], level};
        h.step(30, kDt);
        // Into the air: the autopilot flies (at 20 frames a second) until 40 m up, for 90 s at most.
        SceneObject* player = h.scene() ? h.scene()->findWithTag("Player") : nullptr;
        if (!player) {
            std::fprintf(stderr, "%s: the level did not load (%s)\n", level.c_str(),
                         h.engine().scenes().lastError().c_str());
            ++failures;
            continue;
        }
        const float ground = player ? player->transform().position().y : 0.0f;
        for (int i = 0;
             i < 1800 && !pilot.finished() && player && player->transform().position().y < ground + 40; ++i)
            h.step(1, 0.05f);
        RigidBody* body = player ? player->getBehaviour<RigidBody>() : nullptr;
        LevelFail* fail = player ? player->getBehaviour<LevelFail>() : nullptr;
        if (!body || !fail || !fail->partical_Exp || !fail->partical_Obj) {
            std::fprintf(stderr, "%s: no aeroplane with crash effects\n", level.c_str());
            ++failures;
            continue;
        }

        // The explosion, on the aeroplane held where it is (as if it had struck something).
        body->isKinematic = true;
        body->setVelocity({});
        SceneObject& boom = h.scene()->instantiate(*fail->partical_Exp);
        boom.transform().setPosition(player->transform().position());
        boom.setActive(true);
        s.series(h.clock().timePrecise(), "explosion");

        // The splash: dropped onto open water, the game's crash handling spawns it.
        Vec3 water;
        if (waterPoint(h, player->transform().position(), water)) {
            body->isKinematic = false;
            player->transform().setPosition(water + Vec3{0, 6, 0});
            body->setVelocity(player->transform().forward() * 20.0f + Vec3{0, -12, 0});
            for (int i = 0; i < 180 && !fail->levelFailBool; ++i)
                h.step(1, kDt);
            if (fail->levelFailBool) {
                s.hold = fail; // hold the level-failed page back
                fail->levelFailBool = false;
                body->isKinematic = true; // the wreck stays where it came down
                body->setVelocity({});
                s.series(h.clock().timePrecise(), "splash");
            } else {
                std::fprintf(stderr, "%s: the aeroplane did not reach the water\n", level.c_str());
                ++failures;
            }
        } else {
            std::printf("%s: no open water, no splash\n", level.c_str());
        }
        failures += s.failures;
    }
    return failures == 0 ? 0 : 1;
}
