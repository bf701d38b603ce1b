// Unit factors of the flight readouts (gauges, labels, cameras) and the flight model's physical
// constants. Single precision on purpose: the gauges were calibrated against these exact values.
#pragma once

namespace kestrel {

struct Conversions {
    /// Readout factor from m/s to knots (deliberately 1.94, not 1.943844).
    static constexpr float MetersPerSecondToKnots = 1.94f;
    /// Readout factor from metres to feet (deliberately 3.28, not 3.28084).
    static constexpr float MetersToFeet = 3.28f;
};

namespace flight {
/// Air density in kg/m^3 (not 1.225).
inline constexpr float kAirDensity = 1.29f;
/// 0.5 * air density, used in the pitching moment.
inline constexpr float kHalfAirDensity = 0.645f;
inline constexpr float kDegreesPerRadian = 57.29578f;
inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kTwoPi = 6.2831855f;
/// The exact m/s-to-knots factor: the engine's thrust curve and sound pitch, the flight test's and
/// the autopilot's figures (the gauges use Conversions::MetersPerSecondToKnots).
inline constexpr float kKnotsPerMetrePerSecond = 1.9438444f;
} // namespace flight

} // namespace kestrel
