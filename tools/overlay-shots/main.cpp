// overlay-shots OUTPUT_FOLDER [--window]
// Plays the overlays as a player would and writes OUTPUT_FOLDER/<moment>.png for each: a level in
// play, the pause page sliding in and at rest, closed again, retry and home; the photo page and the
// file it captured; the settings page's sound toggle before and after a press and after a restart;
// level 1 behind its help card; a house ad. Drawn into SDL's offscreen window, or with --window into a
// real one (for example under Xvfb).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "gamestate/MenuPage.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/HostEngine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Services.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"
#include "services/GameConfigs.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Session {
    fs::path data;
    fs::path out;
    std::unique_ptr<HostEngine> engine;

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->runFrame(kDt);
    }
    void seconds(float s) { step(static_cast<int>(s / kDt + 0.5f)); }
    void tap(Vec2 p) {
        engine->input().injectPointer(p, true);
        step();
        engine->input().injectPointer(p, false);
        step();
    }
    bool tapPicture(const std::string& name) {
        SceneObject* o = engine->scenes().find(name);
        const ScreenImage* img = o ? o->getBehaviour<ScreenImage>() : nullptr;
        if (!img) {
            std::fprintf(stderr, "overlay-shots: no picture %s\n", name.c_str());
            return false;
        }
        const PixelRect r = img->screenRect();
        tap({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
        return true;
    }
    bool tapObject(const std::string& name) {
        SceneObject* o = engine->scenes().find(name);
        const Camera* cam = Camera::main(engine->context());
        if (!o || !cam) return false;
        const Vec3 p = cam->worldToScreenPoint(o->transform().position());
        tap({p.x, p.y});
        return true;
    }
    void shoot(const std::string& file) {
        engine->renderer().captureScreenshot(file);
        step();
        std::error_code ec;
        fs::copy_file(data / file, out / file, fs::copy_options::overwrite_existing, ec);
        std::printf("%s  [scene %s, time scale %.0f]\n", (out / file).c_str(),
                    engine->scenes().currentName().c_str(), engine->clock().timeScale());
    }
    void load(const std::string& scene) {
        engine->scenes().load(scene);
        step();
    }
};

std::unique_ptr<Session> open(const fs::path& data, const fs::path& out, bool window) {
    auto s = std::make_unique<Session>();
    s->data = data;
    s->out = out;
    EngineOptions o;
    o.headless = false;
    o.offscreen = !window;
    o.dataDir = data;
    o.assetsDir = KESTREL_SOURCE_DIR "/assets";
    s->engine = std::make_unique<HostEngine>(o);
    std::string error;
    if (!s->engine->init(error)) {
        std::fprintf(stderr, "overlay-shots: %s\n", error.c_str());
        return nullptr;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: overlay-shots OUTPUT_FOLDER [--window]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const bool window = argc > 2 && std::string(argv[2]) == "--window";
    fs::create_directories(out);
    const fs::path data = fs::temp_directory_path() / ("overlay-shots-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);

    {
        // From the start-up scene to a level, as the game runs.
        auto s = open(data, out, window);
        if (!s) return 1;
        s->engine->scenes().loadIndex(0);
        s->step();
        s->seconds(1.2f);
        s->shoot("01-menu-after-startup.png");
        MenuPage::currentLevel = 2;
        MenuPage::planenumber = 1;
        s->load("level2");
        s->seconds(1.0f);
        s->shoot("02-level2-playing.png");
        s->tapPicture("PausePageBtn");
        s->seconds(0.25f);
        s->shoot("03-pause-sliding-in.png");
        s->seconds(1.2f);
        s->shoot("04-paused.png");
        s->tapPicture("CloseBtn");
        s->seconds(0.3f);
        s->shoot("05-closing.png");
        s->seconds(1.2f);
        s->shoot("06-playing-again.png");
        s->tapPicture("PausePageBtn");
        s->seconds(1.3f);
        s->tapPicture("RetryBtn");
        s->seconds(0.5f);
        s->shoot("07-after-retry.png");
        s->tapPicture("PausePageBtn");
        s->seconds(1.3f);
        s->tapPicture("HomeBtn");
        s->seconds(3.0f);
        s->shoot("08-after-home.png");

        // A photo in level 7.
        MenuPage::currentLevel = 7;
        s->load("level7");
        s->seconds(1.0f);
        s->tapPicture("PhotoBtn");
        s->seconds(0.5f);
        s->shoot("09-photo-page-opening.png");
        s->seconds(1.2f);
        std::error_code ec;
        fs::copy_file(data / "KestrelScreenshot.jpg", out / "10-KestrelScreenshot.jpg",
                      fs::copy_options::overwrite_existing, ec);
        std::printf("%s%s\n", (out / "10-KestrelScreenshot.jpg").c_str(), ec ? " (not written!)" : "");
        s->tapPicture("NextBtn");
        s->seconds(0.3f);
        s->shoot("11-photo-closed.png");

        // Level 1 opens behind its help card.
        MenuPage::currentLevel = 1;
        s->load("level1");
        s->seconds(1.0f);
        s->shoot("12-level1-help.png");
        s->tapPicture("HelpOk");
        s->seconds(1.0f);
        s->shoot("13-level1-after-help.png");

        // A house ad at the "levelcomplete" moment.
        if (GameConfigs::mee) GameConfigs::mee->ShowAd("levelcomplete");
        s->step(2);
        s->shoot("14-house-ad.png");
        const PixelRect close =
            HouseAdCard::closeRect(static_cast<float>(s->engine->renderer().screen().width()),
                                   static_cast<float>(s->engine->renderer().screen().height()));
        s->tap({close.x + 0.5f * close.width, close.y + 0.5f * close.height});
        s->shoot("15-house-ad-closed.png");

        // The sound toggle on the settings page.
        s->load("Settings");
        s->seconds(3.0f);
        s->shoot("16-settings-sound-on.png");
        s->tapObject("soundbtn");
        s->seconds(0.5f);
        std::printf("master volume after the press: %.1f, muteon=\"%s\"\n", s->engine->audio().masterVolume(),
                    s->engine->prefs().getString("muteon").c_str());
        s->shoot("17-settings-muted.png");
    }
    {
        // The game again, with the same data folder.
        auto s = open(data, out, window);
        if (!s) return 1;
        s->load("Settings");
        s->seconds(3.0f);
        std::printf("after a restart: master volume %.1f, muteon=\"%s\"\n", s->engine->audio().masterVolume(),
                    s->engine->prefs().getString("muteon").c_str());
        s->shoot("18-restart-still-muted.png");
    }
    fs::remove_all(data);
    return 0;
}
