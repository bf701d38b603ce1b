// The flight-test program: flies an aeroplane prefab over flat ground with scripted inputs on its
// own controllers (manual source and the manual setters only: no forces, no teleporting) and
// measures it: lift-off speed and ground roll at full power, steady climb, maximum level speed,
// hands-off level flight, roll rate at full aileron, the five dynamic modes (tools/flighttest/FlightModes.h),
// power-off stall speed and the stall warning.
// Run with `kestrel --headless --flight-test PREFAB`; the tests run a shortened form. Before the
// measured flight it can also take off from the level HUD alone: a pointer held on the throttle
// button, then on the up button until the aeroplane climbs, then let go. `--flight-test all` flies
// the whole fleet and prints one row per aeroplane.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/flighttest/FlightModes.h"

namespace kestrel {

class HostEngine;

/// The steady figures a real aeroplane of one kind reaches, and the type they were taken from. The
/// defaults are the trainer's.
struct SteadyBands {
    struct Band {
        float lo, hi;
        bool holds(float v) const { return v >= lo && v <= hi; }
    };
    /// Knots, metres, feet per minute, knots, knots, degrees per second.
    Band liftOffKnots{50, 60}, groundRollMetres{250, 400}, climbFpm{600, 900}, maxLevelKnots{105, 130},
        stallKnots{40, 50}, rollRate{30, 90};
    const char* realType = "a four-seat high-wing trainer of 160-180 hp";
};

struct FlightTestOptions {
    /// Prefab path relative to the assets folder.
    std::string prefab = "prefabs/trainer.json";
    /// Take-off and the first part of the climb only.
    bool shortForm = false;
    /// Angle of attack (degrees) from which the stall warning sounds.
    float stallWarningAngle = 12.0f;
    /// Speed at which the nose is raised for the lift-off, and the speed of the full-power climb, knots.
    float rotateKnots = 50.0f;
    float climbKnots = 70.0f;
    /// First take off from the HUD's on-screen buttons alone (prefabs/hud.json).
    bool screenTakeOff = false;
    /// The bands the steady figures are held to.
    SteadyBands bands;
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
    /// The mean elevator input (-1..1) that held the maximum level speed: the hands-off minute
    /// starts from it with the elevator let go, so far from 0 it climbs or dives.
    float maxLevelElevator = 0.0f;
    float handsOffAltitudeDeviationFeet = 0.0f;
    float handsOffMaxBankDegrees = 0.0f;
    bool handsOffWithinBounds = false;
    float rollRateDegreesPerSecond = 0.0f;
    float stallKnots = 0.0f;
    float stallWarningKnots = 0.0f;
    float stallWarningAngle = 0.0f;
    bool stallWarningReached = false;
    /// The take-off from the on-screen buttons: tried, and 300 ft up and climbing a minute after the
    /// up button was first let go.
    bool screenTried = false;
    bool screenClimbed = false;
    /// Seconds from the throttle press to letting go of the up button; height gained in the minute
    /// after (the up button pressed whenever faster than the climb speed), the climb rate over its
    /// second half and the lowest speed in it.
    float screenReleaseSeconds = 0.0f;
    float screenGainFeet = 0.0f;
    float screenClimbFpm = 0.0f;
    float screenMinKnots = 0.0f;
    /// Phugoid, short period, Dutch roll, roll mode and spiral, in that order (full form only).
    std::vector<ModeMeasurement> modes;
    /// Every mode was measured with a good fit and meets the criteria.
    bool modesOk() const;
    /// The bands the steady figures were held to, and whether all six are inside them.
    SteadyBands bands;
    bool steadyOk() const;
    /// Seconds of flight simulated.
    float simulatedSeconds = 0.0f;

    /// The one table the program prints.
    std::string table() const;
};

/// Loads a scene with the prefab on a runway into the engine and flies it. The engine must be
/// initialised; its current scene is replaced.
FlightTestReport runFlightTest(HostEngine& engine, const FlightTestOptions& options);

/// One aeroplane of the game and the speeds its test flight uses.
struct FleetAeroplane {
    const char* name;
    const char* prefab;
    float rotateKnots;
    float climbKnots;
    SteadyBands bands;
};

/// The five aeroplanes in plane-page order.
const std::vector<FleetAeroplane>& fleet();

/// The options for a prefab: its fleet speeds and bands when it is one of the fleet, the defaults
/// otherwise.
FlightTestOptions optionsFor(const std::string& prefab);

struct FleetReport {
    std::vector<std::pair<std::string, FlightTestReport>> rows;
    /// Which aeroplane leads each comparison: the highest level speed, the lowest stall speed, the
    /// best roll rate and the best climb rate.
    std::string fastest, slowestStall, bestRoll, bestClimb;
    /// Every aeroplane took off from the screen and the leaders are the racer, the trainer, the
    /// biplane and the twin; in the full form also every aeroplane held the hands-off bounds, its
    /// steady bands and every mode met the criteria.
    bool ok = false;

    std::string table() const;
    /// The figures the plane pages draw their bars from, as JSON: for each aeroplane in fleet order its
    /// name, prefab, top (maximum level) speed in knots, best climb in feet per minute and roll rate at
    /// full aileron in degrees per second, and whether the whole test passed.
    std::string figuresJson() const;
};

/// Flies every aeroplane of the fleet, each with its take-off from the screen.
FleetReport runFleetFlightTest(HostEngine& engine, bool shortForm = false);

} // namespace kestrel
