// The kestrel program: parses the command line, starts the host engine, loads the first scene and
// runs frames until the player quits or a limit given on the command line is reached.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "gamestate/GhostTrack.h"
#include "platform/engine/CommandLine.h"
#include "platform/engine/HostEngine.h"
#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"
#include "platform/scene/Reflection.h"
#include "tools/ToolModes.h"
#include "tools/bench/BenchReport.h"
#include "tools/soak/Soak.h"

using namespace kestrel;

namespace {

#ifndef KESTREL_VERSION
#error "the build gives the program its version (KESTREL_VERSION)"
#endif
constexpr const char* kVersion = KESTREL_VERSION;

EngineOptions engineOptions(const CommandLine& cl) {
    EngineOptions options;
    options.headless = cl.has("--headless") || cl.has("--soak");
    if (auto v = cl.value("--width")) options.width = std::stoi(*v);
    if (auto v = cl.value("--height")) options.height = std::stoi(*v);
    options.fullscreen = cl.has("--fullscreen");
    if (auto v = cl.value("--data-dir")) options.dataDir = *v;
    if (auto v = cl.value("--ads")) options.ads = *v == "on";
    return options;
}

// --replay FILE: a saved run is read and summed up without starting the game.
int printReplaySummary(const std::string& file) {
    auto bytes = readWholeFile(file, 8u << 20);
    if (bytes.ok() && !bytes.value()) bytes = Error{file + ": no such file"};
    if (!bytes.ok()) {
        std::fprintf(stderr, "kestrel: %s\n", bytes.error().c_str());
        return 1;
    }
    auto track = decodeGhost(*bytes.value(), file);
    if (!track.ok()) {
        std::fprintf(stderr, "kestrel: %s\n", track.error().c_str());
        return 1;
    }
    std::printf("%s\n", ghostSummary(track.value()).c_str());
    return 0;
}

// The game itself: the scene asked for (or the build list's first) and frames until the player quits
// or a limit given on the command line is reached.
int play(HostEngine& engine, const CommandLine& cl, BenchReport* bench) {
    const auto requested = cl.value("--scene");
    if (requested) {
        engine.scenes().load(*requested);
    } else if (!engine.scenes().buildList().empty()) {
        engine.scenes().loadIndex(0);
    } else {
        std::fprintf(stderr, "kestrel: the build list names no scenes\n");
        return 1;
    }
    // The first load happens in the first frame; a scene asked for by name that fails ends the run.
    const auto load = [&engine] { return engine.scenes().applyPendingLoad(); };
    const bool loaded = bench ? bench->timeLoad(load) : load();
    if (!loaded) {
        std::fprintf(stderr, "kestrel: %s\n", engine.scenes().lastError().c_str());
        return requested ? 3 : 1;
    }
    // The window has been starting beside the load.
    if (Status window = engine.finishWindow(); !window.ok()) {
        std::fprintf(stderr, "kestrel: %s\n", window.error().c_str());
        return engine.noDisplay() ? 2 : 1;
    }

    HostEngine::RunLimits limits;
    if (auto v = cl.value("--frames")) limits.frames = std::stol(*v);
    if (auto v = cl.value("--seconds")) limits.seconds = *CommandLine::parseNumber(*v);
    if (auto v = cl.value("--frame-dt")) limits.frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
    return engine.run(limits);
}

int runGame(const CommandLine& cl) {
    EngineOptions options = engineOptions(cl);
    // A soak plays with progress of its own, never the player's.
    std::optional<SoakDataFolder> soakData;
    if (cl.has("--soak") && !cl.value("--data-dir")) options.dataDir = soakData.emplace().path();

    if (auto file = cl.value("--replay")) return printReplaySummary(*file);
    // Playing, the window opens while the first scene loads; the tools open theirs first.
    options.windowBesideLoad = !cl.has("--soak") && !cl.value("--flight-test") && !cl.has("--autopilot");

    HostEngine engine(options);
    if (Status started = engine.init(); !started.ok()) {
        std::fprintf(stderr, "kestrel: %s\n", started.error().c_str());
        std::fflush(stderr);
        // A player who started the game twice from the desktop sees why the second window closes.
        if (engine.alreadyRunning()) engine.showMessageWindow(started.error(), 5.0);
        return engine.noDisplay() ? 2 : 1;
    }

    // Printed when the run ends, whichever mode it was.
    std::optional<BenchReport> bench;
    if (cl.has("--bench")) bench.emplace(engine);

    if (cl.has("--soak")) return runSoakMode(engine, cl);
    if (cl.value("--flight-test")) return runFlightTestMode(engine, cl);
    if (cl.has("--autopilot")) return runAutopilotMode(engine, cl, options.headless);
    return play(engine, cl, bench ? &*bench : nullptr);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    cl.addEngineOptions();
    cl.addValue("--ads", "on|off", "show the full-screen ads or none (default: the build's service settings)",
                CommandLine::checkOneOf({"on", "off"}));
    addToolOptions(cl);
    if (Status parsed = cl.parse(argc, argv); !parsed.ok()) {
        std::fprintf(stderr, "kestrel: %s\n", parsed.error().c_str());
        return 2;
    }
    if (cl.has("--help")) {
        std::cout << "Kestrel " << kVersion << ": a propeller-aeroplane game.\n\n" << cl.usage("kestrel");
        return 0;
    }
    if (cl.has("--version")) {
        std::cout << "kestrel " << kVersion << "\n";
        return 0;
    }
    if (cl.has("--list-types")) {
        std::cout << typeListText();
        return 0;
    }
    // Standard error shows warnings and errors unless asked for more: the info lines include the
    // control surfaces' input diagnostics, several every frame (--log-file keeps everything).
    log::setStderrLevel(LogLevel::Warning);
    if (auto v = cl.value("--log-level")) log::setStderrLevel(*log::parseLevel(*v));
    if (auto v = cl.value("--log-file")) {
        if (auto st = log::openFile(*v); !st.ok()) {
            std::fprintf(stderr, "kestrel: cannot write the log file %s: %s\n", v->c_str(),
                         st.error().c_str());
            return 2;
        }
    }
    return runGame(cl);
}
