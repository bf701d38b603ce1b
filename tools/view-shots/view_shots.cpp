// Draws a scene offscreen and saves one picture per view of each aeroplane in it, so the views and
// the cockpit can be judged by eye:
//
//     kestrel-view-shots scenes/CockpitDev.json out/ [--seconds 2] [--width 1280] [--height 720]
//         [--throttle] [--look DX DY]
//
// The scene runs for --seconds first (with --throttle the engines are latched to full power at the
// start). Then each view is made the current one in turn and the frame is saved as
// "<aeroplane>-<index>-<view type>.png" in the output folder. --look drags the pointer by DX, DY
// pixels in the cockpit view before its picture.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "flight/Aircraft.h"
#include "flight/AircraftCamera.h"
#include "flight/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"

using namespace kestrel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s SCENE.json OUTDIR [--seconds S] [--width W] [--height H] [--throttle] "
                     "[--look DX DY]\n",
                     argv[0]);
        return 2;
    }
    float seconds = 2.0f, lookX = 0.0f, lookY = 0.0f;
    int width = 1280, height = 720;
    bool throttle = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&]() { return i + 1 < argc ? std::strtof(argv[++i], nullptr) : 0.0f; };
        if (a == "--seconds")
            seconds = number();
        else if (a == "--width")
            width = static_cast<int>(number());
        else if (a == "--height")
            height = static_cast<int>(number());
        else if (a == "--throttle")
            throttle = true;
        else if (a == "--look") {
            lookX = number();
            lookY = number();
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    log::setStderrLevel(LogLevel::Warning);

    HarnessOptions o;
    o.offscreen = true;
    o.width = width;
    o.height = height;
    o.dataDir = argv[2];
    Harness h(o);
    std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/assets/" + argv[1]);
    if (!in) in.open(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the scene file\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!h.loadSceneJson(text.str(), argv[1])) {
        std::fprintf(stderr, "%s\n", h.lastError().c_str());
        return 1;
    }
    if (throttle)
        for (Engine* e : h.scene()->findBehaviours<Engine>())
            e->startEngineThrottle = true, e->CurrentEngineState = EngineState::Running;
    h.stepSeconds(seconds);

    int saved = 0;
    for (Aircraft* plane : h.scene()->findBehaviours<Aircraft>()) {
        for (std::size_t i = 0; i < plane->AircraftCameras.size(); ++i) {
            for (AircraftCamera* c : plane->AircraftCameras)
                c->SetCameraActive(false);
            AircraftCamera* view = plane->AircraftCameras[i];
            plane->CurrentCameraIndex = static_cast<int>(i);
            view->SetCameraActive(true);
            h.step(3);
            const std::string type =
                TypeRegistry::get().typeOf(*view) ? TypeRegistry::get().typeOf(*view)->name : "View";
            if (i == 0 && (lookX != 0.0f || lookY != 0.0f)) {
                h.movePointer({width * 0.5f, height * 0.5f});
                h.step();
                h.pressPointer({width * 0.5f, height * 0.5f});
                h.step();
                h.movePointer({width * 0.5f + lookX, height * 0.5f + lookY});
                h.step();
                h.releasePointer();
                h.step();
            }
            const std::string name = plane->object().name() + "-" + std::to_string(i) + "-" + type + ".png";
            if (!h.context().renderer.captureScreenshot(name)) {
                std::fprintf(stderr, "could not save %s\n", name.c_str());
                return 1;
            }
            h.step();
            std::printf("%s/%s\n", argv[2], name.c_str());
            ++saved;
        }
    }
    if (saved == 0) std::fprintf(stderr, "no aeroplane with views in %s\n", argv[1]);
    return saved > 0 ? 0 : 1;
}
