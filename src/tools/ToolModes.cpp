/*
 * Turns the command line's tool options into runs of the flight test, the soak and the autopilot,
 * and their outcomes into process exit codes. addToolOptions has to run before parsing, because
 * the checks it registers are what let the run functions convert option text without handling bad
 * numbers themselves. Each run function copies the options that were given over the defaults of an
 * options struct, hands that and the caller's engine to the tool, and returns 0 or 1. Reports go
 * to standard output, while files that cannot be written are reported on stderr.
 */
#include "tools/ToolModes.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "math/TextCase.h"
#include "platform/engine/CommandLine.h"
#include "platform/engine/HostEngine.h"
#include "platform/prefs/AtomicFile.h"
#include "tools/autopilot/Autopilot.h"
#include "tools/flighttest/FlightTest.h"
#include "tools/flighttest/FlightTestPlot.h"
#include "tools/soak/Soak.h"

namespace kestrel {

namespace {

// --plots DIR: one picture of the dynamic modes per aeroplane flown, DIR/NAME.png. False (and a
// message naming the folder or file) when one cannot be written.
bool writePlots(const std::string& folder,
                const std::vector<std::pair<std::string, FlightTestReport>>& rows) {
    // With the error_code overload a failure comes back in ec instead of as an exception; a folder
    // that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "kestrel: --plots: cannot make the folder %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return false;
    }
    // One failed picture does not end the loop: the remaining aeroplanes are still drawn and each
    // failure gets its own message, but the result stays false.
    bool ok = true;
    for (const auto& [name, report] : rows) {
        const std::string file = lowerCase(name);
        const std::filesystem::path path = std::filesystem::path(folder) / (file + ".png");
        if (Status written = writeModePlot(name, report.modes, path); !written.ok()) {
            std::fprintf(stderr, "kestrel: --plots: %s\n", written.error().c_str());
            ok = false;
        } else {
            std::cout << "Plot of the modes of " << name << ": " << path.string() << "\n";
        }
    }
    return ok;
}

} // namespace

void addToolOptions(CommandLine& cl) {
    cl.addValue("--flight-test", "PREFAB|all",
                "fly the aeroplane prefab, or all five, through the flight test and print its figures",
                CommandLine::checkNonEmpty);
    cl.addValue("--plots", "DIR",
                "with --flight-test: write a picture of each aeroplane's dynamic modes to DIR/NAME.png",
                CommandLine::checkNonEmpty);
    cl.addValue(
        "--figures", "FILE",
        "with --flight-test all: write each aeroplane's top speed, climb and roll rate to FILE as JSON "
        "(the build writes the plane pages' figures so)",
        CommandLine::checkNonEmpty);
    cl.addFlag("--autopilot",
               "fly the level given by --scene (default LEVEL1) with the plane given by --plane "
               "through its targets; headless, exit 0 when it is won");
    cl.addValue("--plane", "P", "the aeroplane the autopilot flies, 1 to 5 (default 1)",
                CommandLine::checkIntRange(1, 5));
    cl.addValue("--time-limit", "S", "game seconds after which the autopilot gives up (default 900)",
                CommandLine::checkPositiveNumber);
    cl.addFlag("--soak",
               "headless, with saved progress in a fresh temporary folder: play the start-up scene, "
               "the menus and the levels with the autopilot, --passes times, and check that the "
               "resident memory stays within 5 % of the first pass's; exit 0 when all is well");
    cl.addValue("--passes", "N", "passes of the soak (default 2)", CommandLine::checkPositiveInt);
    // The parser itself serves as the check, so a list accepted here is one that runSoakMode can
    // parse again and unwrap.
    cl.addValue("--levels", "LIST", "levels of each soak pass, such as 1,2 or 1-10 (default 1-10)",
                [](std::string_view v) { return parseLevelList(std::string(v)).error(); });
    cl.addFlag("--list-types",
               "print every behaviour type scene data can name, with the source file that defines it");
    cl.addFlag("--bench", "print the time from process start to the first presented frame, the first scene's "
                          "load time, the resident memory at the end and, with a window, the frame rate");
}

int runSoakMode(HostEngine& engine, const CommandLine& cl) {
    SoakOptions soak;
    // An option left out keeps the default from SoakOptions. std::stoi throws on text that is not
    // a number, so this relies on the check made at parsing.
    if (auto v = cl.value("--passes")) soak.passes = std::stoi(*v);
    if (auto v = cl.value("--levels")) soak.levels = parseLevelList(*v).value(); // checked when parsed
    if (auto v = cl.value("--plane")) soak.plane = std::stoi(*v);
    // The parsed number is dereferenced untested, so the text must already be known to be numeric.
    if (auto v = cl.value("--frame-dt")) soak.frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
    const SoakReport report = runSoak(engine, soak, std::cout);
    std::cout << report.table();
    for (const std::string& fault : report.faults)
        std::cout << "FAULT: " << fault << "\n";
    std::cout << (report.ok() ? "soak passed\n" : "soak FAILED\n");
    return report.ok() ? 0 : 1;
}

int runFlightTestMode(HostEngine& engine, const CommandLine& cl) {
    // Dereferenced without a test: call this only when --flight-test was given.
    const std::string prefab = *cl.value("--flight-test");
    if (prefab == "all") {
        const FleetReport fleetReport = runFleetFlightTest(engine);
        std::cout << "Flight test of the fleet\n" << fleetReport.table();
        // Without --plots this counts as success. The pictures are attempted even when the fleet's
        // report is not ok, and a failure here does not keep the figures below from being written.
        const bool plotted = !cl.value("--plots") || writePlots(*cl.value("--plots"), fleetReport.rows);
        bool written = true;
        if (auto file = cl.value("--figures")) {
            // This ec is not read: a bare file name such as figures.json has an empty parent path,
            // and success is judged by the write alone.
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(*file).parent_path(), ec);
            if (auto st = writeFileAtomically(*file, fleetReport.figuresJson()); !st.ok()) {
                std::fprintf(stderr, "kestrel: --figures: %s\n", st.error().c_str());
                written = false;
            }
        }
        return fleetReport.ok && plotted && written ? 0 : 1;
    }
    FlightTestOptions test = optionsFor(prefab);
    test.screenTakeOff = true;
    const FlightTestReport report = runFlightTest(engine, test);
    std::cout << "Flight test of " << prefab << " (" << report.simulatedSeconds << " s flown)\n"
              << report.table();
    // The stem drops folders and extension, so Planes/Glider.prefab gives the name Glider and the
    // picture glider.png.
    const std::string name = std::filesystem::path(prefab).stem().string();
    // An aeroplane that did not load has no modes to draw, so plotting is skipped; the exit code
    // is 1 then anyway.
    const bool plotted =
        !report.loaded || !cl.value("--plots") || writePlots(*cl.value("--plots"), {{name, report}});
    return report.loaded && plotted ? 0 : 1;
}

int runAutopilotMode(HostEngine& engine, const CommandLine& cl, bool headless) {
    AutopilotOptions pilot;
    if (auto v = cl.value("--scene")) pilot.scene = *v;
    if (auto v = cl.value("--plane")) pilot.plane = std::stoi(*v);
    // Text that does not parse leaves the default limit in place.
    if (auto v = cl.value("--time-limit"))
        pilot.timeLimit = CommandLine::parseNumber(*v).value_or(pilot.timeLimit);
    // An explicit --frame-dt wins with or without a window: 0.02 gives steps of 0.02 s in both.
    // Without it a headless run steps by 1/60 s, and a window passes 0, which runAutopilot takes
    // as no fixed step.
    float frameDt = 1.0f / 60.0f;
    if (auto v = cl.value("--frame-dt"))
        frameDt = static_cast<float>(*CommandLine::parseNumber(*v));
    else if (!headless)
        frameDt = 0.0f; // a window runs at the measured frame rate
    // Headless, only a win gives 0. In a window, closing it before the flight has ended also gives
    // 0, since only a finished, lost run counts as failed there.
    return runAutopilot(engine, pilot, frameDt, headless, std::cout);
}

} // namespace kestrel
