// The kestrel program: parses the command line, starts the host engine, loads the first scene and
// runs frames until the player quits or a limit given on the command line is reached.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/autopilot/Autopilot.h"
#include "app/soak/ProcessStats.h"
#include "app/soak/Soak.h"
#include "gamestate/GhostTrack.h"
#include "platform/prefs/AtomicFile.h"
#include "flight/FlightTest.h"
#include "flight/FlightTestPlot.h"
#include "platform/engine/CommandLine.h"
#include "platform/engine/HostEngine.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflection.h"

using namespace kestrel;

namespace {

#ifndef KESTREL_VERSION
#error "the build gives the program its version (KESTREL_VERSION)"
#endif
constexpr const char* kVersion = KESTREL_VERSION;

/// --bench: the figures of the run, printed to standard output when it ends.
struct BenchReport {
    std::optional<double> sceneLoadMs, sceneLoadCpuMs;
    // With a window: frames shown after the first one, the time they took and the last one's figures.
    long frames = 0;
    double firstFrameMs = 0, lastFrameMs = 0;
    DrawStats lastDraw;
    ~BenchReport() {
        if (sceneLoadMs) std::printf("bench: scene loaded in %.1f ms (%.1f ms of CPU)\n", *sceneLoadMs, *sceneLoadCpuMs);
        if (frames > 0 && lastFrameMs > firstFrameMs)
            std::printf("bench: %ld frames in %.2f s after the first: %.1f frames per second; the last drew %llu "
                        "draw calls, %llu triangles\n",
                        frames, (lastFrameMs - firstFrameMs) / 1000.0, frames * 1000.0 / (lastFrameMs - firstFrameMs),
                        static_cast<unsigned long long>(lastDraw.drawCalls),
                        static_cast<unsigned long long>(lastDraw.triangles));
        std::printf("bench: resident memory %.1f MB at the end, %.1f MB at the peak; heap in use %.1f MB\n",
                    static_cast<double>(process::residentKb()) / 1024.0,
                    static_cast<double>(process::peakResidentKb()) / 1024.0,
                    static_cast<double>(process::heapInUseKb()) / 1024.0);
    }
};

// --plots DIR: one picture of the dynamic modes per aeroplane flown, DIR/NAME.png. False (and a
// message naming the folder or file) when one cannot be written.
bool writePlots(const std::string& folder, const std::vector<std::pair<std::string, FlightTestReport>>& rows) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "kestrel: --plots: cannot make the folder %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    bool ok = true;
    for (const auto& [name, report] : rows) {
        std::string file = name;
        for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::filesystem::path path = std::filesystem::path(folder) / (file + ".png");
        std::string error;
        if (!writeModePlot(name, report.modes, path, error)) {
            std::fprintf(stderr, "kestrel: --plots: %s\n", error.c_str());
            ok = false;
        } else {
            std::cout << "Plot of the modes of " << name << ": " << path.string() << "\n";
        }
    }
    return ok;
}

int runGame(const CommandLine& cl) {
    EngineOptions options;
    options.headless = cl.has("--headless") || cl.has("--soak");
    if (auto v = cl.value("--width")) options.width = std::stoi(*v);
    if (auto v = cl.value("--height")) options.height = std::stoi(*v);
    options.fullscreen = cl.has("--fullscreen");
    if (auto v = cl.value("--data-dir")) options.dataDir = *v;
    if (auto v = cl.value("--ads")) options.ads = *v == "on";

    // A soak plays with progress of its own, never the player's.
    std::optional<SoakDataFolder> soakData;
    if (cl.has("--soak") && !cl.value("--data-dir")) options.dataDir = soakData.emplace().path();

    // A saved run is read and summed up without starting the game.
    if (auto file = cl.value("--replay")) {
        auto bytes = readWholeFile(*file, 8u << 20);
        if (bytes.ok() && !bytes.value()) bytes = Error{*file + ": no such file"};
        if (!bytes.ok()) {
            std::fprintf(stderr, "kestrel: %s\n", bytes.error().c_str());
            return 1;
        }
        auto track = decodeGhost(*bytes.value(), *file);
        if (!track.ok()) {
            std::fprintf(stderr, "kestrel: %s\n", track.error().c_str());
            return 1;
        }
        std::printf("%s\n", ghostSummary(track.value()).c_str());
        return 0;
    }

    HostEngine engine(options);
    std::string error;
    if (!engine.init(error)) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        std::fflush(stderr);
        // A player who started the game twice from the desktop sees why the second window closes.
        if (engine.alreadyRunning()) engine.showMessageWindow(error, 5.0);
        return engine.noDisplay() ? 2 : 1;
    }

    std::optional<BenchReport> bench;
    if (cl.has("--bench")) {
        bench.emplace();
        // Frame listeners run once the frame has been presented.
        engine.addFrameListener([first = true, &engine, report = &*bench]() mutable {
            if (!first) {
                if (engine.renderer().headless()) return;
                ++report->frames;
                report->lastFrameMs = process::millisecondsSinceStart();
                report->lastDraw = engine.renderer().device().lastFrameStats();
                return;
            }
            first = false;
            report->firstFrameMs = process::millisecondsSinceStart();
            std::printf("bench: first frame presented %.1f ms after process start (%.1f ms of CPU)\n",
                        report->firstFrameMs, process::cpuMilliseconds());
            std::fflush(stdout);
        });
    }

    if (cl.has("--soak")) {
        SoakOptions soak;
        if (auto v = cl.value("--passes")) soak.passes = std::stoi(*v);
        if (auto v = cl.value("--levels")) soak.levels = *parseLevelList(*v, error);
        if (auto v = cl.value("--plane")) soak.plane = std::stoi(*v);
        if (auto v = cl.value("--frame-dt")) soak.frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
        const SoakReport report = runSoak(engine, soak, std::cout);
        std::cout << report.table();
        for (const std::string& fault : report.faults) std::cout << "FAULT: " << fault << "\n";
        std::cout << (report.ok() ? "soak passed\n" : "soak FAILED\n");
        return report.ok() ? 0 : 1;
    }

    if (auto prefab = cl.value("--flight-test")) {
        if (*prefab == "all") {
            const FleetReport fleetReport = runFleetFlightTest(engine);
            std::cout << "Flight test of the fleet\n" << fleetReport.table();
            const bool plotted = !cl.value("--plots") || writePlots(*cl.value("--plots"), fleetReport.rows);
            return fleetReport.ok && plotted ? 0 : 1;
        }
        FlightTestOptions test = optionsFor(*prefab);
        test.screenTakeOff = true;
        const FlightTestReport report = runFlightTest(engine, test);
        std::cout << "Flight test of " << *prefab << " (" << report.simulatedSeconds << " s flown)\n" << report.table();
        const std::string name = std::filesystem::path(*prefab).stem().string();
        const bool plotted = !report.loaded || !cl.value("--plots") || writePlots(*cl.value("--plots"), {{name, report}});
        return report.loaded && plotted ? 0 : 1;
    }

    if (cl.has("--autopilot")) {
        AutopilotOptions pilot;
        if (auto v = cl.value("--scene")) pilot.scene = *v;
        if (auto v = cl.value("--plane")) pilot.plane = std::stoi(*v);
        if (auto v = cl.value("--time-limit")) pilot.timeLimit = CommandLine::parseNumber(*v).value_or(pilot.timeLimit);
        float frameDt = 1.0f / 60.0f;
        if (auto v = cl.value("--frame-dt")) frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
        else if (!options.headless) frameDt = 0.0f;  // a window runs at the measured frame rate
        return runAutopilot(engine, pilot, frameDt, options.headless, std::cout);
    }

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
    const auto loadStart = std::chrono::steady_clock::now();
    const double loadCpuStart = process::threadCpuMilliseconds();
    const bool loaded = engine.scenes().applyPendingLoad();
    if (bench) {
        bench->sceneLoadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
        bench->sceneLoadCpuMs = process::threadCpuMilliseconds() - loadCpuStart;
    }
    if (!loaded) {
        std::fprintf(stderr, "kestrel: %s\n", engine.scenes().lastError().c_str());
        return requested ? 3 : 1;
    }

    HostEngine::RunLimits limits;
    if (auto v = cl.value("--frames")) limits.frames = std::stol(*v);
    if (auto v = cl.value("--seconds")) limits.seconds = *CommandLine::parseNumber(*v);
    if (auto v = cl.value("--frame-dt")) limits.frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
    return engine.run(limits);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    cl.addEngineOptions();
    cl.addValue("--ads", "on|off", "show the full-screen ads or none (default: the build's service settings)",
                CommandLine::checkOneOf({"on", "off"}));
    cl.addValue("--flight-test", "PREFAB|all",
                "fly the aeroplane prefab, or all five, through the flight test and print its figures",
                CommandLine::checkNonEmpty);
    cl.addValue("--plots", "DIR",
                "with --flight-test: write a picture of each aeroplane's dynamic modes to DIR/NAME.png",
                CommandLine::checkNonEmpty);
    cl.addFlag("--autopilot", "fly the level given by --scene (default LEVEL1) with the plane given by --plane "
                              "through its targets; headless, exit 0 when it is won");
    cl.addValue("--plane", "P", "the aeroplane the autopilot flies, 1 to 5 (default 1)", CommandLine::checkIntRange(1, 5));
    cl.addValue("--time-limit", "S", "game seconds after which the autopilot gives up (default 900)",
                CommandLine::checkPositiveNumber);
    cl.addFlag("--soak", "headless, with saved progress in a fresh temporary folder: play the start-up scene, "
                         "the menus and the levels with the autopilot, --passes times, and check that the "
                         "resident memory stays within 5 % of the first pass's; exit 0 when all is well");
    cl.addValue("--passes", "N", "passes of the soak (default 2)", CommandLine::checkPositiveInt);
    cl.addValue("--levels", "LIST", "levels of each soak pass, such as 1,2 or 1-10 (default 1-10)",
                [](std::string_view v) {
                    std::string why;
                    parseLevelList(std::string(v), why);
                    return why;
                });
    cl.addFlag("--list-types", "print every behaviour type scene data can name, with the source file that defines it");
    cl.addFlag("--bench", "print the time from process start to the first presented frame, the first scene's "
                          "load time, the resident memory at the end and, with a window, the frame rate");
    std::string error;
    if (!cl.parse(argc, argv, error)) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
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
            std::fprintf(stderr, "kestrel: cannot write the log file %s: %s\n", v->c_str(), st.error().c_str());
            return 2;
        }
    }
    return runGame(cl);
}
