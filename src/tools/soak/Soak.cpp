#include "tools/soak/Soak.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "gamestate/GameEnums.h"
#include "gamestate/MenuPage.h"
#include "math/TextCase.h"
#include "menus/MenuStyle.h"
#include "platform/engine/HostEngine.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/HouseAds.h"
#include "platform/services/Services.h"
#include "tools/autopilot/Autopilot.h"
#include "tools/soak/ProcessStats.h"

namespace kestrel {

namespace {

using WallClock = std::chrono::steady_clock;

double secondsSince(WallClock::time_point t0) {
    return std::chrono::duration<double>(WallClock::now() - t0).count();
}

/// Plays the game through its pages: waits for scenes and presses buttons where the camera shows
/// them. Every wait is bounded in frames, so a page that never comes is a fault, not a hang.
class Player {
  public:
    Player(HostEngine& engine, const SoakOptions& options, std::ostream& out,
           std::vector<std::string>& faults)
        : engine_(engine), options_(options), out_(out), faults_(faults) {}

    void frame() { engine_.runFrame(options_.frameDt); }
    void seconds(double s) {
        for (long i = 0, n = framesFor(s); i < n; ++i)
            frame();
    }
    long framesFor(double s) const { return std::lround(s / static_cast<double>(options_.frameDt)); }

    bool at(const std::string& scene) const {
        return !engine_.scenes().hasPendingLoad() &&
               equalsIgnoringCase(engine_.scenes().currentName(), scene);
    }

    /// Runs frames until `scene` is the current scene (at most `limit` seconds of frames).
    bool waitFor(const std::string& scene, double limit) {
        for (long i = 0, n = framesFor(limit); i < n && !at(scene); ++i)
            frame();
        if (at(scene)) return true;
        fault("\"" + scene + "\" did not load within " + std::to_string(static_cast<int>(limit)) +
              " s (in \"" + engine_.scenes().currentName() + "\"" +
              (engine_.scenes().lastError().empty() ? "" : ", " + engine_.scenes().lastError()) + ")");
        return false;
    }

    /// Taps the button named `name` once it has come to rest where the camera shows it and a ray
    /// through that point reaches it. When it lies off the screen, or rests behind other buttons, and
    /// the page has a scrolling arrow, the arrow is tapped until it shows.
    bool press(const std::string& name, const char* scrollArrow = nullptr) {
        int scrolls = 0;
        Vec2 last{-1, -1};
        int still = 0;
        for (long i = 0, n = framesFor(12.0); i < n; ++i) {
            // A full-screen ad takes every press until it is closed with its close button.
            if (!engine_.services().houseCard().isOpen()) stuckAd_ = false;
            if (!stuckAd_ && closeAd()) continue;
            const std::optional<Vec2> p = screenPoint(name);
            still = p && std::fabs(p->x - last.x) < 0.5f && std::fabs(p->y - last.y) < 0.5f ? still + 1 : 0;
            if (p) last = *p;
            // Resting for a third of a second: the page's opening moves are over.
            const bool resting = still >= framesFor(0.33);
            if (p && resting && onScreen(*p) && hits(*p, name)) {
                tap(*p);
                return true;
            }
            // Off the screen, or behind the strip's other buttons: the strip moves on.
            if (p && (!onScreen(*p) || resting) && scrollArrow && scrolls < 10 && settled(scrollArrow)) {
                ++scrolls;
                tap(*screenPoint(scrollArrow));
                seconds(0.7);
                still = 0;
                continue;
            }
            frame();
        }
        fault("no button \"" + name + "\" to press in \"" + engine_.scenes().currentName() + "\"");
        return false;
    }

    void fault(const std::string& what) {
        faults_.push_back(what);
        out_ << "soak: FAULT: " << what << "\n" << std::flush;
    }
    HostEngine& engine() { return engine_; }

  private:
    std::optional<Vec2> screenPoint(const std::string& name) const {
        SceneObject* o = engine_.scenes().find(name);
        const Camera* camera = Camera::main(engine_.context());
        if (!o || !camera) return std::nullopt;
        const Vec3 p = camera->worldToScreenPoint(o->transform().position());
        if (p.z <= 0.0f) return Vec2{-1, -1};
        return Vec2{p.x, p.y};
    }
    bool onScreen(Vec2 p) const {
        const Screen& screen = engine_.renderer().screen();
        return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(screen.width()) &&
               p.y < static_cast<float>(screen.height());
    }
    /// A ray through the point reaches the object itself or one of its parts.
    bool hits(Vec2 p, const std::string& name) const {
        const Camera* camera = Camera::main(engine_.context());
        const auto hit = engine_.physics().raycast(camera->screenPointToRay(p));
        if (!hit || !hit->collider) return false;
        for (const SceneObject* o = &hit->collider->object(); o; o = o->parent())
            if (o->name() == name) return true;
        return false;
    }
    /// Closes a full-screen ad that shows; false when none does, or when its close button failed
    /// (reported once, and the press then goes on against the ad and fails).
    bool closeAd() {
        HouseAdCard& card = engine_.services().houseCard();
        if (!card.isOpen()) return false;
        const Screen& screen = engine_.renderer().screen();
        const PixelRect r =
            HouseAdCard::closeRect(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
        out_ << "soak:   closing a full-screen ad (" << card.kind() << ") in \""
             << engine_.scenes().currentName() << "\"\n";
        tap({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
        if (!card.isOpen()) return true;
        fault("the close button of the full-screen ad in \"" + engine_.scenes().currentName() +
              "\" did not close it");
        stuckAd_ = true;
        return false;
    }
    bool settled(const char* name) {
        const std::optional<Vec2> p = screenPoint(name);
        return p && onScreen(*p) && hits(*p, name);
    }
    void tap(Vec2 p) {
        engine_.input().injectPointer(p, true);
        frame();
        engine_.input().injectPointer(p, false);
        frame();
    }

    HostEngine& engine_;
    const SoakOptions& options_;
    std::ostream& out_;
    std::vector<std::string>& faults_;
    /// An ad whose close button did not close it is showing.
    bool stuckAd_ = false;
};

/// Leaves whatever page the game is on for the title page, by loading it (after a fault).
void backToMenu(Player& player) {
    if (player.at("Menu")) return;
    player.engine().scenes().load("Menu");
    player.seconds(0.5);
}

/// Flies the level the menus have just loaded with the autopilot, to its result screen.
void flyLevel(Player& player, const SoakOptions& options, const std::string& scene, SoakLevelRun& run,
              WallClock::time_point t0, std::ostream& out, long& peakKb) {
    if (MenuPage::planenumber != options.plane)
        player.fault(scene + ": the plane page picked plane " + std::to_string(MenuPage::planenumber) +
                     ", not " + std::to_string(options.plane));
    // The level as the menus loaded it, with the plane they picked.
    std::ostringstream pilotLog;
    Autopilot pilot(player.engine(), pilotLog);
    if (!pilot.attach()) {
        player.fault(scene + ": " + pilot.result().reason);
        return;
    }

    // The pilot ends the run itself (result screen, crash or its time limit); the bound here only
    // catches a pilot that never ends.
    const long limit = player.framesFor(AutopilotOptions{}.timeLimit + 30.0);
    for (long i = 0; i < limit && !pilot.finished(); ++i) {
        player.frame();
        if (i % 600 == 0) peakKb = std::max(peakKb, process::residentKb());
    }
    const AutopilotResult& result = pilot.result();
    run.won = result.won;
    run.resultScene = result.resultScene;
    run.gameSeconds = result.gameTime;
    run.score = result.score;
    run.wallSeconds = secondsSince(t0);
    char line[200];
    std::snprintf(line, sizeof line,
                  "soak:   %s: %s, %.1f s of game time in %.1f s, score %d, %.1f MB resident\n",
                  scene.c_str(), result.won ? result.resultScene.c_str() : "not won", result.gameTime,
                  run.wallSeconds, result.score, static_cast<double>(process::residentKb()) / 1024.0);
    out << line << std::flush;
    if (!pilot.finished()) {
        player.fault(scene + ": the autopilot did not finish");
    } else if (!result.won) {
        player.fault(scene + ": " + result.reason + "\n" + pilotLog.str());
    }
}

/// A level through the flat pages: title, level page, plane page, the level, and back to the title
/// page the way a player goes.
SoakLevelRun playLevel(Player& player, const SoakOptions& options, int level, std::ostream& out,
                       long& peakKb) {
    SoakLevelRun run;
    run.level = level;
    const std::string scene = "LEVEL" + std::to_string(level);
    const auto t0 = WallClock::now();
    if (!player.press("playbtn") || !player.waitFor("Selectlevel", 3.0)) return run;
    if (!player.press("level" + std::to_string(level), "arrowright") ||
        !player.waitFor("TruckSelection", 3.0))
        return run;
    if (!player.press("flightupg" + std::to_string(options.plane), "arrowrighttsel") ||
        !player.waitFor(scene, 3.0))
        return run;
    flyLevel(player, options, scene, run, t0, out, peakKb);
    if (player.at("LevelComplete")) {
        if (player.press("nextbtn")) player.waitFor("Menu", 3.0);
    } else if (player.at("Gamewins") || player.at("LevelFail")) {
        if (player.press("homebtn")) player.waitFor("Menu", 3.0);
    }
    return run;
}

/// The settings page switches the front end to the three-dimensional menu, which picks the level
/// and the plane in one scene and loads the level directly; after the level the title page forwards
/// to it again.
SoakLevelRun playLevelIn3DMenu(Player& player, const SoakOptions& options, int level, std::ostream& out,
                               long& peakKb) {
    SoakLevelRun run;
    run.level = level;
    const auto t0 = WallClock::now();
    if (!player.press("settingsbtn") || !player.waitFor("Settings", 3.0)) return run;
    if (!player.press("menustylebtn")) return run;
    if (!player.press("homebtn") || !player.waitFor("Menu3D", 3.0)) return run;
    char button[4];
    std::snprintf(button, sizeof button, "%02d", level);
    for (const auto& [name, arrow] : {std::pair<std::string, const char*>{"StartBtn", nullptr},
                                      {"LevelBtn", nullptr},
                                      {button, "NextBtn"},
                                      {"AirPlane" + std::to_string(options.plane), "PlaneNextBtn"}})
        if (!player.press(name, arrow)) return run;
    const std::string scene = "level" + std::to_string(level);
    if (!player.waitFor(scene, 3.0)) return run;
    flyLevel(player, options, scene, run, t0, out, peakKb);
    if (player.at("LevelComplete")) {
        if (player.press("nextbtn")) player.waitFor("Menu3D", 4.0);
    } else if (player.at("Gamewins") || player.at("LevelFail")) {
        if (player.press("homebtn")) player.waitFor("Menu3D", 4.0);
    }
    return run;
}

SoakPass playPass(Player& player, const SoakOptions& options, int number, std::ostream& out) {
    SoakPass pass;
    const auto t0 = WallClock::now();
    out << "soak: pass " << number << "\n" << std::flush;

    // The first scene of the build list is the start-up scene, which moves on to the title page.
    player.engine().scenes().loadIndex(0);
    player.frame();
    if (!player.at("Startup"))
        player.fault("the first scene of the build list is \"" + player.engine().scenes().currentName() +
                     "\", not \"Startup\"");
    player.waitFor("Menu", 3.0);

    // The pages beside the levels: settings and store, each left by its home button.
    for (const auto& [button, page] :
         {std::pair{"settingsbtn", "Settings"}, std::pair{"storebtn", "Store"}}) {
        if (player.press(button) && player.waitFor(page, 3.0) && player.press("homebtn"))
            player.waitFor("Menu", 3.0);
        backToMenu(player);
    }

    for (int level : options.levels) {
        pass.levels.push_back(playLevel(player, options, level, out, pass.levelPeakKb));
        backToMenu(player);
    }
    if (options.threeDimensionalMenu) {
        pass.levels.push_back(
            playLevelIn3DMenu(player, options, options.levels.front(), out, pass.levelPeakKb));
        // Back to the flat pages for the next pass (the three-dimensional menu's own settings page
        // has no switch back).
        player.engine().prefs().setInt(menustyle::kKey, 0);
    }
    // Let the title page's opening moves end before measuring. The allocator keeps freed pages
    // (and, in a sanitizer build, a quarantine of freed blocks) as it sees fit: they go back first,
    // so the figure is what the game holds.
    player.seconds(3.0);
    process::returnFreeMemory();
    pass.residentKb = process::residentKb();
    pass.heapKb = process::heapInUseKb();
    pass.wallSeconds = secondsSince(t0);
    return pass;
}

} // namespace

double SoakReport::residentGrowth() const {
    if (passes.size() < 2 || passes.front().residentKb <= 0) return 0.0;
    return static_cast<double>(passes.back().residentKb - passes.front().residentKb) /
           static_cast<double>(passes.front().residentKb);
}

std::string SoakReport::table() const {
    std::ostringstream t;
    t << "pass  levels won  wall s  resident MB at the end  heap in use MB  peak in a level MB\n";
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const SoakPass& p = passes[i];
        const auto won =
            std::count_if(p.levels.begin(), p.levels.end(), [](const SoakLevelRun& r) { return r.won; });
        char line[160];
        std::snprintf(line, sizeof line, "%4zu  %5zd/%-4zu  %6.1f  %22.2f  %14.3f  %18.1f\n", i + 1,
                      static_cast<std::ptrdiff_t>(won), p.levels.size(), p.wallSeconds,
                      static_cast<double>(p.residentKb) / 1024.0, static_cast<double>(p.heapKb) / 1024.0,
                      static_cast<double>(p.levelPeakKb) / 1024.0);
        t << line;
    }
    char line[96];
    std::snprintf(line, sizeof line, "resident memory from the first pass to the last: %+.2f %%\n",
                  residentGrowth() * 100.0);
    t << line;
    return t.str();
}

SoakReport runSoak(HostEngine& engine, const SoakOptions& options, std::ostream& out) {
    SoakReport report;
    Player player(engine, options, out, report.faults);
    // Every level open, so that any list can be played from a fresh folder.
    engine.prefs().setInt(GameEnums::TotalUnlockedLevs, 10);
    for (int i = 1; i <= options.passes; ++i) {
        report.passes.push_back(playPass(player, options, i, out));
        out << "soak: pass " << i << " ended with " << report.passes.back().residentKb / 1024
            << " MB resident\n"
            << std::flush;
    }
    if (report.residentGrowth() > options.residentGrowthLimit) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "resident memory grew by %.1f %% from the first pass to the last (bound %.0f %%)",
                      report.residentGrowth() * 100.0, options.residentGrowthLimit * 100.0);
        player.fault(line);
    }
    return report;
}

Result<std::vector<int>> parseLevelList(const std::string& text) {
    std::vector<int> levels;
    std::istringstream in(text);
    std::string item;
    auto number = [&](const std::string& s) -> std::optional<int> {
        if (s.empty() || s.size() > 2 ||
            !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int n = std::stoi(s);
        return n >= 1 && n <= 10 ? std::optional<int>(n) : std::nullopt;
    };
    while (std::getline(in, item, ',')) {
        const auto dash = item.find('-');
        const auto first = number(item.substr(0, dash));
        const auto last = dash == std::string::npos ? first : number(item.substr(dash + 1));
        if (!first || !last || *last < *first) {
            return Error{"\"" + item + "\" is not a level from 1 to 10 nor a range of them such as 3-7"};
        }
        for (int n = *first; n <= *last; ++n)
            levels.push_back(n);
    }
    if (levels.empty()) return Error{"no levels given"};
    return levels;
}

SoakDataFolder::SoakDataFolder() {
    path_ = std::filesystem::temp_directory_path() / ("kestrel-soak-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

SoakDataFolder::~SoakDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace kestrel
