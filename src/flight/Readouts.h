// Flight readouts from the rigid body's state, in the game's display units, and the on-screen
// label texts ("Airspeed:87kts"). Values are truncated toward zero for the labels.
#pragma once

#include <string>
#include <string_view>

#include "math/Vec3.h"

namespace kestrel::flight {

/// |velocity| (m/s) in knots, with the readout factor 1.94.
float airspeedKnots(Vec3 velocity);
/// World height (m) in feet, with the readout factor 3.28.
float altitudeFeet(float worldY);
/// Vertical speed (m/s) in feet per minute; positive when climbing.
float rateOfClimbFPM(float verticalSpeed);

/// v truncated toward zero; NaN reads 0 and values beyond the int range saturate.
int truncateTowardZero(float v);
/// prefix + the truncated value in plain decimal + suffix: label("Altitude:", -1.64f, "ft") ==
/// "Altitude:-1ft".
std::string readoutLabel(std::string_view prefix, float value, std::string_view suffix);

} // namespace kestrel::flight
