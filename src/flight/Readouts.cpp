/*
 * Converts speeds and heights to display units and builds label texts around a number cut to an
 * int.
 */
#include "flight/Readouts.h"

#include <cmath>
#include <limits>

#include "flight/Conversions.h"

namespace kestrel::flight {

float airspeedKnots(Vec3 velocity) {
    return velocity.length() * Conversions::MetersPerSecondToKnots;
}
float altitudeFeet(float worldY) {
    return worldY * Conversions::MetersToFeet;
}
float rateOfClimbFPM(float verticalSpeed) {
    return (verticalSpeed * Conversions::MetersToFeet) * 60.0f;
}

int truncateTowardZero(float v) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(v)) return 0;
    // Converting an out-of-range float to int is undefined; saturate instead.
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    // -2^31 is exact as a float and is also int's minimum.
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string readoutLabel(std::string_view prefix, float value, std::string_view suffix) {
    std::string s(prefix);
    s += std::to_string(truncateTowardZero(value));
    s += suffix;
    return s;
}

} // namespace kestrel::flight
