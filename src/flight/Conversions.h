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
/// The engine's own m/s-to-knots factor for its thrust curve and sound pitch.
inline constexpr float kEngineKnotsPerMeterPerSecond = 1.9438444f;
} // namespace flight

} // namespace kestrel
