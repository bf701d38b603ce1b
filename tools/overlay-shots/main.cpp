// overlay-shots OUTPUT_FOLDER [--window] [--size WIDTHxHEIGHT]
// Plays the overlays as a player would, pressing the buttons where they are on the screen, and writes
// OUTPUT_FOLDER/<moment>.png for each moment: the title page's more-games banner; a level rolling, the
// pause page sliding in and at rest (with a check that the game stands still), closed again, retry and
// home; the photo page, the file it captured and the shared copy; level 1 behind its help card; a
// house ad, and a press on it over the pause button; the level's sound toggle, and the game started
// again with the same data folder, still muted. Drawn into SDL's offscreen window, or with --window
// into a real one (for example under Xvfb with SDL_VIDEODRIVER=x11), 1280 x 720 unless --size says.
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gamestate/MenuPage.h"
#include "online/GameConfigs.h"
#include "overlays/SoundToggle.h"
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
    /// A mouse click as a player makes one: the pointer is moved onto the spot first (a press that
    /// jumps there would count as a drag for the cockpit view's look-around).
    void tap(Vec2 p) {
        engine->input().injectPointerMove(p);
        step();
        engine->input().injectPointer(p, true);
        step();
        engine->input().injectPointer(p, false);
        step();
    }
    /// The centre of a picture on the screen, or (-1, -1).
    Vec2 pictureCentre(const std::string& name) {
        SceneObject* o = engine->scenes().find(name);
        const ScreenImage* img = o ? o->getBehaviour<ScreenImage>() : nullptr;
        if (!img) {
            std::fprintf(stderr, "overlay-shots: no picture %s\n", name.c_str());
            return {-1, -1};
        }
        const PixelRect r = img->screenRect();
        return {r.x + 0.5f * r.width, r.y + 0.5f * r.height};
    }
    void tapPicture(const std::string& name) {
        const Vec2 p = pictureCentre(name);
        std::printf("  press on %s at (%.0f, %.0f)\n", name.c_str(), p.x, p.y);
        tap(p);
    }
    void tapObject(const std::string& name) {
        SceneObject* o = engine->scenes().find(name);
        const Camera* cam = Camera::main(engine->context());
        if (!o || !cam) {
            std::fprintf(stderr, "overlay-shots: no object %s or no camera\n", name.c_str());
            return;
        }
        const Vec3 p = cam->worldToScreenPoint(o->transform().position());
        std::printf("  press on %s at (%.0f, %.0f)\n", name.c_str(), p.x, p.y);
        tap({p.x, p.y});
    }
    void shoot(const std::string& file) {
        engine->renderer().captureScreenshot(file);
        step();
        std::error_code ec;
        fs::copy_file(data / file, out / file, fs::copy_options::overwrite_existing, ec);
        std::printf("%s  [scene %s, time scale %.0f, game time %.2f s]\n", (out / file).c_str(),
                    engine->scenes().currentName().c_str(), engine->clock().timeScale(),
                    engine->clock().time());
    }
    void load(const std::string& scene) {
        engine->scenes().load(scene);
        step();
    }
    /// Copies a file the game wrote, reports whether it decodes and writes what it decoded to as +
    /// ".png" (to look at with a PNG viewer).
    void keep(const std::string& written, const std::string& as) {
        std::error_code ec;
        fs::copy_file(data / written, out / as, fs::copy_options::overwrite_existing, ec);
        SDL_Surface* image = ec ? nullptr : IMG_Load((data / written).c_str());
        if (image) IMG_SavePNG(image, (out / (as + ".png")).c_str());
        std::printf("%s  [%s: %s]\n", (out / as).c_str(), written.c_str(),
                    ec ? "not written!"
                    : image
                        ? (std::to_string(image->w) + " x " + std::to_string(image->h) + ", decodes").c_str()
                        : "does not decode!");
        if (image) SDL_FreeSurface(image);
    }
    SceneObject* player() { return engine->scenes().findWithTag("Player"); }
    void sound(const char* when) {
        const mute_sprite* icon = mute_sprite::mee;
        const bool mutedIcon =
            icon && icon->screenIcon && icon->sprite2 && icon->screenIcon->texture == icon->sprite2->texture;
        std::printf("  %s: master volume %.1f, muteon=\"%s\", icon %s\n", when,
                    engine->audio().masterVolume(), engine->prefs().getString("muteon").c_str(),
                    mutedIcon ? "muted" : "sound on");
    }
};

/// Pixels of two pictures that differ by more than a few levels in some channel; -1 if unreadable.
long differingPixels(const fs::path& a, const fs::path& b) {
    SDL_Surface* sa = IMG_Load(a.c_str());
    SDL_Surface* sb = IMG_Load(b.c_str());
    long n = -1;
    if (sa && sb && sa->w == sb->w && sa->h == sb->h) {
        SDL_Surface* ca = SDL_ConvertSurfaceFormat(sa, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_Surface* cb = SDL_ConvertSurfaceFormat(sb, SDL_PIXELFORMAT_RGBA32, 0);
        n = 0;
        for (int y = 0; y < ca->h; ++y) {
            const auto* ra = static_cast<const Uint8*>(ca->pixels) + y * ca->pitch;
            const auto* rb = static_cast<const Uint8*>(cb->pixels) + y * cb->pitch;
            for (int x = 0; x < ca->w; ++x) {
                bool differs = false;
                for (int c = 0; c < 3; ++c)
                    differs = differs || std::abs(ra[4 * x + c] - rb[4 * x + c]) > 6;
                n += differs;
            }
        }
        SDL_FreeSurface(ca);
        SDL_FreeSurface(cb);
    }
    if (sa) SDL_FreeSurface(sa);
    if (sb) SDL_FreeSurface(sb);
    return n;
}

struct Options {
    bool window = false;
    int width = 1280, height = 720;
};

std::unique_ptr<Session> open(const fs::path& data, const fs::path& out, const Options& options) {
    auto s = std::make_unique<Session>();
    s->data = data;
    s->out = out;
    EngineOptions o;
    o.headless = false;
    o.offscreen = !options.window;
    o.width = options.width;
    o.height = options.height;
    o.dataDir = data;
    o.assetsDir = KESTREL_SOURCE_DIR "/assets";
    s->engine = std::make_unique<HostEngine>(o);
    if (Status started = s->engine->init(); !started.ok()) {
        std::fprintf(stderr, "overlay-shots: %s\n", started.error().c_str());
        return nullptr;
    }
    // From the start-up scene on, as the game runs: the ad service stays for the whole session.
    s->engine->scenes().loadIndex(0);
    s->step();
    s->seconds(1.2f);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: overlay-shots OUTPUT_FOLDER [--window] [--size WIDTHxHEIGHT]\n";
    if (argc < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const fs::path out = argv[1];
    Options window;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window") {
            window.window = true;
        } else if (a == "--size" && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%dx%d", &window.width, &window.height) == 2 &&
                   window.width > 0 && window.height > 0) {
            ++i;
        } else {
            std::fprintf(stderr, "overlay-shots: bad argument %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    fs::create_directories(out);
    const fs::path data = fs::temp_directory_path() / ("overlay-shots-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);

    {
        auto s = open(data, out, window);
        if (!s) return 1;
        s->shoot("01-menu-after-startup.png");

        // The title page's more-games banner covers the page until it is closed.
        s->seconds(2.5f);
        s->tapObject("moregamesbtn");
        s->seconds(0.3f);
        s->shoot("02-menu-more-games-banner.png");
        s->tapObject("playbtn");
        s->seconds(0.5f);
        std::printf("  a press over the play button while the banner is up: scene %s\n",
                    s->engine->scenes().currentName().c_str());
        s->tapPicture("webclose");
        s->seconds(0.3f);
        s->shoot("03-menu-banner-closed.png");

        // Level 2: the engine on, the aeroplane rolling, then paused.
        MenuPage::currentLevel = 2;
        MenuPage::planenumber = 1;
        s->load("level2");
        s->seconds(1.0f);
        s->tapPicture("AccelerationKey");
        s->seconds(8.0f);
        s->shoot("04-level2-rolling.png");
        s->tapPicture("PausePageBtn");
        s->seconds(0.25f);
        s->shoot("05-pause-sliding-in.png");
        s->seconds(1.2f);
        s->shoot("06-paused.png");
        const Vec3 at = s->player()->transform().position();
        const double gameTime = s->engine->clock().timePrecise();
        s->seconds(1.0f);
        s->shoot("07-paused-a-second-later.png");
        const Vec3 later = s->player()->transform().position();
        std::printf(
            "  paused for 1 s: the aeroplane moved %.3f m, game time moved %.3f s, %ld pixels differ\n",
            std::sqrt((later.x - at.x) * (later.x - at.x) + (later.y - at.y) * (later.y - at.y) +
                      (later.z - at.z) * (later.z - at.z)),
            s->engine->clock().timePrecise() - gameTime,
            differingPixels(out / "06-paused.png", out / "07-paused-a-second-later.png"));
        s->tapPicture("CloseBtn");
        s->seconds(0.3f);
        s->shoot("08-closing.png");
        s->seconds(1.5f);
        s->shoot("09-playing-again.png");
        std::printf("  after closing: the aeroplane at z %.1f m (was %.1f)\n",
                    s->player()->transform().position().z, later.z);
        s->tapPicture("PausePageBtn");
        s->seconds(1.3f);
        s->tapPicture("RetryBtn");
        s->seconds(0.5f);
        s->shoot("10-after-retry.png");
        std::printf("  after retry: the aeroplane at z %.1f m\n", s->player()->transform().position().z);
        s->tapPicture("PausePageBtn");
        s->seconds(1.3f);
        s->tapPicture("HomeBtn");
        s->seconds(3.0f);
        s->shoot("11-after-home.png");

        // A photo in level 7, shared, closed.
        MenuPage::currentLevel = 7;
        s->load("level7");
        s->seconds(1.0f);
        std::error_code ec;
        fs::remove(data / "KestrelScreenshot.jpg", ec);
        s->tapPicture("PhotoBtn");
        s->seconds(0.5f);
        s->shoot("12-photo-page-opening.png");
        s->seconds(0.7f);
        std::printf("  1.2 s after the press the capture is %s\n", fs::exists(data / "KestrelScreenshot.jpg")
                                                                       ? "already there (too early!)"
                                                                       : "not there yet");
        s->seconds(0.3f);
        s->keep("KestrelScreenshot.jpg", "13-KestrelScreenshot.jpg");
        s->tapPicture("Fb");
        s->step(2);
        s->keep("Screenshot_new.jpg", "14-Screenshot_new.jpg");
        s->tapPicture("NextBtn");
        s->seconds(0.3f);
        s->shoot("15-photo-closed.png");

        // Level 1 opens behind its help card.
        MenuPage::currentLevel = 1;
        s->load("level1");
        s->seconds(1.0f);
        s->shoot("16-level1-help.png");
        s->tapPicture("HelpOk");
        s->seconds(1.0f);
        s->shoot("17-level1-after-help.png");

        // A house ad in level 3 at the "levelcomplete" moment; its close button lies over the pause
        // button.
        MenuPage::currentLevel = 3;
        s->load("level3");
        s->seconds(1.0f);
        // The house ads keep a gap of running game before the first one: this run is far shorter.
        s->engine->services().houseAdPacing().gapSeconds = 0.0f;
        if (GameConfigs::mee) GameConfigs::mee->ShowAd("levelcomplete");
        s->step(2);
        if (!s->engine->services().houseCard().isOpen())
            std::fprintf(stderr, "overlay-shots: the house ad did not open; pictures 18-19 show no ad\n");
        s->shoot("18-house-ad.png");
        s->tapPicture("PhotoBtn");
        s->tapPicture("PausePageBtn");
        s->seconds(1.5f);
        s->shoot("19-house-ad-closed-not-paused.png");
        std::printf("  house ad %s; time scale %.0f; the photo page %s\n",
                    s->engine->services().houseCard().isOpen() ? "still open" : "closed",
                    s->engine->clock().timeScale(),
                    s->engine->scenes().find("PhotoPage") ? "opened (a press went through!)"
                                                          : "did not open");

        // The level's sound toggle.
        s->sound("level 3 at start");
        s->tapPicture("SoundBtn");
        s->seconds(0.3f);
        s->sound("after a press on the toggle");
        s->shoot("20-level3-muted.png");
    }
    {
        // The game again, with the same data folder.
        auto s = open(data, out, window);
        if (!s) return 1;
        MenuPage::currentLevel = 3;
        s->load("level3");
        s->seconds(1.0f);
        s->sound("after a restart, level 3");
        s->shoot("21-restart-level3-still-muted.png");
        s->load("Settings");
        s->seconds(3.0f);
        s->shoot("22-restart-settings-still-muted.png");
        MenuPage::currentLevel = 3;
        s->load("level3");
        s->seconds(1.0f);
        s->tapPicture("SoundBtn");
        s->seconds(0.3f);
        s->sound("after another press");
        s->shoot("23-level3-sound-on-again.png");
    }
    fs::remove_all(data);
    return 0;
}
