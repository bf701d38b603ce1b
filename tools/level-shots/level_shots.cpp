// Draws levels offscreen and saves pictures a player would see, so their looks can be judged by eye:
// at the start in the first (cockpit) view and in the orbit view, then flown by the autopilot in the
// orbit view a few seconds before the first target (there also in the cockpit, tower and fly-by
// views) and again before a later one.
//
//     kestrel-level-shots OUTDIR [LEVEL ...] [--width W] [--height H] [--plane P]
//
// Levels are numbers (default 1 to 10); pictures are "level<N>-<moment>.png" in OUTDIR, or
// "level<N>-plane<P>-<moment>.png" with another aeroplane than plane 1.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "flight/Aircraft.h"
#include "flight/AircraftCamera.h"
#include "gamestate/LevelTargetmanager.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"
#include "tools/autopilot/Autopilot.h"

using namespace kestrel;

namespace {

void view(Harness& h, int index) {
    SceneObject* p = h.scene() ? h.scene()->findWithTag("Player") : nullptr;
    Aircraft* a = p ? p->getBehaviour<Aircraft>() : nullptr;
    if (!a || a->AircraftCameras.empty()) return;
    const auto i = static_cast<std::size_t>(index) % a->AircraftCameras.size();
    for (AircraftCamera* c : a->AircraftCameras)
        c->SetCameraActive(false);
    a->CurrentCameraIndex = static_cast<int>(i);
    a->AircraftCameras[i]->SetCameraActive(true);
}

bool shot(Harness& h, const std::string& out, const std::string& name) {
    h.step(2, 1.0f / 60.0f);
    if (!h.context().renderer.captureScreenshot(name)) return false;
    h.step(1, 1.0f / 60.0f);
    std::printf("%s/%s\n", out.c_str(), name.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [LEVEL ...] [--width W] [--height H] [--plane P]\n", argv[0]);
        return 2;
    }
    std::vector<int> levels;
    int width = 1280, height = 720, plane = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--width" && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else if (a == "--height" && i + 1 < argc)
            height = std::atoi(argv[++i]);
        else if (a == "--plane" && i + 1 < argc)
            plane = std::atoi(argv[++i]);
        else
            levels.push_back(std::atoi(a.c_str()));
    }
    if (levels.empty())
        for (int n = 1; n <= 10; ++n)
            levels.push_back(n);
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
        const std::string level =
            "level" + std::to_string(n) + (plane == 1 ? "" : "-plane" + std::to_string(plane));
        if (!pilot.begin({"LEVEL" + std::to_string(n), plane, 900.0})) {
            std::fprintf(stderr, "%s: %s\n", level.c_str(), pilot.result().reason.c_str());
            ++failures;
            continue;
        }
        h.step(30, 1.0f / 60.0f);
        bool ok = shot(h, argv[1], level + "-start-cockpit.png");
        view(h, 1);
        ok = ok && shot(h, argv[1], level + "-start-orbit.png");
        // Fly at 20 frames a second (the autopilot steers every frame) until a few seconds before
        // the first target and before the middle one, and picture both.
        const int goals[2] = {1, std::max(2, LevelTargetmanager::targetForLevel(n) / 2 + 1)};
        for (int g = 0; g < 2 && ok; ++g) {
            double seenAt = -1;
            for (int i = 0; i < 20 * 600 && !pilot.finished(); ++i) {
                h.step(1, 0.05f);
                view(h, 1);
                if (LevelTargetmanager::TargetsFinished >= goals[g] - 1 && seenAt < 0)
                    seenAt = h.clock().timePrecise();
                // About 5 s after the previous target: the next ring lies ahead.
                if (seenAt >= 0 && h.clock().timePrecise() - seenAt > (g == 0 ? 40.0 : 5.0)) break;
            }
            if (pilot.finished()) break;
            ok = shot(h, argv[1], level + (g == 0 ? "-flight-first.png" : "-flight-later.png"));
            if (g == 0 && ok) {
                // The other views in flight: the cockpit and the tower at once, and the fly-by a
                // few seconds after it is set down, as the aeroplane comes by.
                view(h, 0);
                ok = shot(h, argv[1], level + "-flight-cockpit.png");
                view(h, 2);
                ok = ok && shot(h, argv[1], level + "-flight-tower.png");
                view(h, 3);
                for (int i = 0; i < 50 && !pilot.finished(); ++i)
                    h.step(1, 0.05f);
                ok = ok && shot(h, argv[1], level + "-flight-flyby.png");
                view(h, 1);
            }
        }
        if (!ok) {
            std::fprintf(stderr, "%s: pictures failed\n", level.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
