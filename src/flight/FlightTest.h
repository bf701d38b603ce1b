// The flight-test program: flies an aeroplane prefab over flat ground with scripted inputs on its
// own controllers (manual source and the manual setters only: no forces, no teleporting) and
// measures it: lift-off speed and ground roll at full power, steady climb, maximum level speed,
// hands-off level flight, roll rate at full aileron, power-off stall speed and the stall warning.
// Run with `kestrel --headless --flight-test PREFAB`; the tests run a shortened form.
#pragma once

#include <string>

namespace kestrel {

class HostEngine;

struct FlightTestOptions {
    /// Prefab path relative to the assets folder.
    std::string prefab = "prefabs/trainer.json";
    /// Take-off and the first part of the climb only.
    bool shortForm = false;
    /// Angle of attack (degrees) from which the stall warning sounds.
    float stallWarningAngle = 12.0f;
};

struct FlightTestReport {
    bool loaded = false;
    std::string error;

    bool liftedOff = false;
    float liftOffKnots = 0.0f;
    float groundRollMetres = 0.0f;
    float climbFpm = 0.0f;
    float climbSpeedKnots = 0.0f;
    float maxLevelKnots = 0.0f;
    float handsOffAltitudeDeviationFeet = 0.0f;
    float handsOffMaxBankDegrees = 0.0f;
    bool handsOffWithinBounds = false;
    float rollRateDegreesPerSecond = 0.0f;
    float stallKnots = 0.0f;
    float stallWarningKnots = 0.0f;
    float stallWarningAngle = 0.0f;
    bool stallWarningReached = false;
    /// Seconds of flight simulated.
    float simulatedSeconds = 0.0f;

    /// The one table the program prints.
    std::string table() const;
};

/// Loads a scene with the prefab on a runway into the engine and flies it. The engine must be
/// initialised; its current scene is replaced.
FlightTestReport runFlightTest(HostEngine& engine, const FlightTestOptions& options);

} // namespace kestrel
