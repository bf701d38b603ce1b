// The dynamic modes of an aeroplane, measured by the flight test from its free response to small
// control inputs, with the controls then held at their trim (stick fixed): the phugoid from an
// elevator pulse, the short period from an elevator doublet, the Dutch roll from a rudder doublet,
// the roll mode from an aileron step and the spiral from a small bank let go. Each is fitted by
// least squares (tools/flighttest/ModeFit.h) and checked against the flying-qualities criteria (MIL-F-8785C,
// Level 1, Class I, cruise).
#pragma once

#include <string>
#include <vector>

namespace kestrel {

namespace flighttest {
class Pilot;
struct Integrator;
} // namespace flighttest

enum class FlightMode { Phugoid, ShortPeriod, DutchRoll, RollMode, Spiral };

struct ModeMeasurement {
    FlightMode mode = FlightMode::Phugoid;
    /// The manoeuvre was flown and its response fitted.
    bool measured = false;
    /// The fit explains the response (its residual within the limit, its figures inside the search).
    bool fitOk = false;
    /// The fit is good and its figures meet the criteria.
    bool meetsTarget = false;
    /// RMS misfit over the RMS of the response (0 exact, 1 nothing explained).
    double residual = 1.0;
    /// The trim the manoeuvre started from: elevator and aileron inputs (-1..1) and the airspeed (kt).
    float trimElevator = 0.0f, trimAileron = 0.0f, trimKnots = 0.0f;
    /// Oscillatory modes: natural frequency (rad/s), damping ratio, damped period (s).
    double naturalFrequency = 0.0, dampingRatio = 0.0, period = 0.0;
    /// Roll mode: time constant (s). Spiral: the rate of the bank (1/s, positive diverges).
    double timeConstant = 0.0, rate = 0.0;

    /// The whole recorded response (s from the start of the manoeuvre, and the signal's unit), the
    /// fitted curve over the fitted window (NaN elsewhere) and the band the criteria allow around
    /// the fit's start (NaN where there is none).
    std::vector<double> t, y, fitted, bandLo, bandHi;
    double fitStart = 0.0;

    const char* name() const;
    /// The recorded signal and its unit ("airspeed, kt").
    const char* signal() const;
    /// The figures ("period 31.2 s, damping 0.071") or why there are none.
    std::string figures() const;
    /// The criteria the figures are held to.
    const char* target() const;
};

/// Figures against the criteria, on their own: the checks the measurement applies.
bool meetsCriteria(FlightMode mode, double naturalFrequency, double dampingRatio, double timeConstant,
                   double rate);

/// Trims the aeroplane in level flight (full power: its cruise) and flies the five manoeuvres, each
/// from a fresh trim. The pitch target is the one the flight test holds its height with;
/// rollAuthority (deg/s, the roll rate at full aileron) softens the pilot's aileron to match.
std::vector<ModeMeasurement> flyModeManoeuvres(flighttest::Pilot& p, flighttest::Integrator& pitchTarget,
                                               float rollAuthority);

/// One line per mode: figures, residual, target and verdict; then the trim of the first.
std::string modeTable(const std::vector<ModeMeasurement>& modes);

} // namespace kestrel
