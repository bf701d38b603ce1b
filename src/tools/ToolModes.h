// The program's modes that fly, soak or measure the game instead of playing it: --flight-test (with
// --plots), --autopilot, --soak and --bench. The program adds their options after its own, starts the
// engine and hands it to the mode asked for.
#pragma once

namespace kestrel {

class CommandLine;
class HostEngine;

/// Adds the tool modes' options (and their help lines) to the program's command line; --list-types
/// among them, which the program answers before it starts the engine.
void addToolOptions(CommandLine& cl);

/// --soak: plays the start-up scene, the menus and the levels with the autopilot and prints the
/// table; 0 when all is well.
int runSoakMode(HostEngine& engine, const CommandLine& cl);
/// --flight-test PREFAB|all: flies one aeroplane prefab, or the fleet, and prints its figures
/// (pictures of the modes with --plots); 0 when it flew and every picture was written.
int runFlightTestMode(HostEngine& engine, const CommandLine& cl);
/// --autopilot: flies the level given by --scene with the plane given by --plane.
int runAutopilotMode(HostEngine& engine, const CommandLine& cl, bool headless);

} // namespace kestrel
