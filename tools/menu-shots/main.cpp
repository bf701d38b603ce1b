// menu-shots OUTPUT_FOLDER [--window] [--unlocked N] [--only NAME] [--size WIDTHxHEIGHT]
// Loads each front-end scene with a fresh data folder, lets its opening animation finish and writes
// OUTPUT_FOLDER/<scene>.png (and the level and plane pages' further strip pages, <scene>-<n>.png; the
// loading page is held on its way to level 4); then walks the three-dimensional menu through its
// pages by pressing its buttons where the camera shows them, with pictures of both strips mid-slide
// and of the plane strip frame by frame on its way back. Drawn into SDL's offscreen window, or
// with --window into a real one (for example under Xvfb). --unlocked stores that "LevelsUnlock1" first;
// --size sets the window's size in pixels (1280x720 by default).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/Loading.h"
#include "platform/engine/HostEngine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Clock.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Session {
    fs::path data;
    std::unique_ptr<HostEngine> engine;

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->runFrame(kDt);
    }
    void seconds(float s) { step(static_cast<int>(s / kDt + 0.5f)); }
};

int gWidth = 1280, gHeight = 720;

std::unique_ptr<Session> open(bool window, int unlocked, std::string& error) {
    auto s = std::make_unique<Session>();
    s->data = fs::temp_directory_path() / ("menu-shots-" + std::to_string(::getpid()));
    fs::remove_all(s->data);
    fs::create_directories(s->data);
    EngineOptions o;
    o.headless = false;
    o.offscreen = !window;
    o.dataDir = s->data;
    o.width = gWidth;
    o.height = gHeight;
    o.assetsDir = KESTREL_SOURCE_DIR "/assets";
    s->engine = std::make_unique<HostEngine>(o);
    if (Status started = s->engine->init(); !started.ok()) {
        error = started.error();
        s->engine.reset();
        fs::remove_all(s->data);
        return nullptr;
    }
    if (unlocked) s->engine->prefs().setInt("LevelsUnlock1", unlocked);
    return s;
}

bool pressObject(Session& s, const std::string& name) {
    SceneObject* o = s.engine->scenes().find(name);
    const Camera* cam = Camera::main(s.engine->context());
    if (!o || !cam) {
        std::fprintf(stderr, "menu-shots: cannot press %s\n", name.c_str());
        return false;
    }
    const Vec3 p = cam->worldToScreenPoint(o->transform().position());
    s.engine->input().injectPointer({p.x, p.y}, true);
    s.step();
    s.engine->input().injectPointer({p.x, p.y}, false);
    s.step();
    return true;
}

bool shoot(Session& s, const fs::path& out, const std::string& file) {
    s.engine->renderer().captureScreenshot(file);
    s.step();
    std::error_code ec;
    fs::copy_file(s.data / file, out / file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "menu-shots: %s: %s\n", file.c_str(), ec.message().c_str());
        return false;
    }
    std::printf("%s\n", (out / file).c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: menu-shots OUTPUT_FOLDER [--window] [--unlocked N] [--only NAME] [--size WxH]\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool window = false;
    int unlocked = 0;
    std::string only;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window") window = true;
        if (a == "--unlocked" && i + 1 < argc) unlocked = std::atoi(argv[++i]);
        if (a == "--only" && i + 1 < argc) only = argv[++i];
        if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &gWidth, &gHeight) != 2) {
            std::fprintf(stderr, "menu-shots: --size wants WIDTHxHEIGHT, for example 1920x1080\n");
            return 2;
        }
    }
    fs::create_directories(out);
    int failures = 0;
    std::string error;

    const std::vector<std::string> scenes = {"Menu",      "Selectlevel", "TruckSelection",
                                             "Settings",  "Store",       "LevelComplete",
                                             "LevelFail", "Gamewins",    "Loading"};
    for (const std::string& scene : scenes) {
        if (!only.empty() && only != scene) continue;
        auto s = open(window, unlocked, error);
        if (!s) {
            std::fprintf(stderr, "menu-shots: %s\n", error.c_str());
            return 1;
        }
        // The loading page on its way to level 4, held there (a time scale of 0 holds its forward).
        if (scene == "Loading") Loading::levelName = "level4";
        s->engine->scenes().load(scene);
        s->step();
        if (scene == "Loading") s->engine->clock().setTimeScale(0.0f);
        if (s->engine->scenes().currentName() != scene) {
            std::fprintf(stderr, "menu-shots: %s: %s\n", scene.c_str(),
                         s->engine->scenes().lastError().c_str());
            ++failures;
            continue;
        }
        s->seconds(3.2f);
        if (!shoot(*s, out, scene + ".png")) ++failures;
        // The strips' further pages, as the arrows show them.
        const char* arrow = scene == "Selectlevel"      ? "arrowright"
                            : scene == "TruckSelection" ? "arrowrighttsel"
                                                        : nullptr;
        // Every plane of the plane page: its model and figures card.
        for (int page = 2; arrow && page <= (scene == "Selectlevel" ? 2 : 5); ++page) {
            if (!pressObject(*s, arrow)) ++failures;
            s->seconds(1.2f);
            if (!shoot(*s, out, scene + "-" + std::to_string(page) + ".png")) ++failures;
        }
        fs::remove_all(s->data);
    }
    if (!only.empty() && only != "Menu3D") return failures == 0 ? 0 : 1;

    // The three-dimensional menu, page by page.
    auto s = open(window, unlocked, error);
    if (!s) {
        std::fprintf(stderr, "menu-shots: %s\n", error.c_str());
        return 1;
    }
    s->engine->scenes().load("Menu3D");
    s->step();
    s->seconds(0.3f);
    shoot(*s, out, "Menu3D-0-intro.png");
    s->seconds(4.5f);
    shoot(*s, out, "Menu3D-1-title.png");
    struct Step {
        const char* press;
        const char* file;
        const char* midway = nullptr; // a picture a quarter second after the press, mid-slide
    };
    const Step walk[] = {
        {"StartBtn", "Menu3D-2-buttons.png"},
        {"StoreBtn", "Menu3D-3-store.png"},
        {"Storeback", nullptr},
        {"SettingsBtn", "Menu3D-4-settings.png"},
        {"Settingback", nullptr},
        {"LevelBtn", "Menu3D-5-levels.png"},
        {"NextBtn", "Menu3D-6-levels-next.png", "Menu3D-6-levels-sliding.png"},
        {"PrewBtn", nullptr}, // tile 1 slid out of the strip's window: bring it back
        {"01", "Menu3D-7-planes.png"},
        {"PlaneNextBtn", "Menu3D-8-planes-next.png", "Menu3D-8-planes-sliding.png"},
        {"PlaneNextBtn", "Menu3D-8-planes-3.png"},
        {"PlaneNextBtn", "Menu3D-8-planes-4.png"},
        {"PlaneNextBtn", "Menu3D-8-planes-5.png"},
    };
    for (const Step& step : walk) {
        if (!pressObject(*s, step.press)) ++failures;
        if (step.midway) {
            s->seconds(0.25f);
            if (!shoot(*s, out, step.midway)) ++failures;
        }
        s->seconds(step.midway ? 1.35f : 1.6f);
        if (step.file && !shoot(*s, out, step.file)) ++failures;
    }
    // The plane strip on its way back, a few frames apart through the slide.
    if (!pressObject(*s, "PlanePrewBtn")) ++failures;
    for (int frame = 1; frame <= 5; ++frame) {
        s->step(frame == 1 ? 4 : 12);
        if (!shoot(*s, out, "Menu3D-9-planes-sliding-" + std::to_string(frame) + ".png")) ++failures;
    }
    fs::remove_all(s->data);
    return failures == 0 ? 0 : 1;
}
