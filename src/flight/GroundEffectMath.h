// Ground-effect inputs from a probe hit: how near and how squarely the ground lies below a section,
// as curve inputs in 0..1 where 1 means no ground effect.
#pragma once

#include "math/MathUtil.h"
#include "math/Vec3.h"

namespace kestrel::flight {

struct GroundEffectInputs {
    float lift = 1.0f; ///< height in mean chords, scaled by how squarely the ground faces the probe
    float drag = 1.0f; ///< height in wingspans, likewise
};

/// distance (m) along the unit probe direction to ground with the unit normal; meanChord and
/// wingspan in m. A zero chord or span counts as far from the ground for that input.
inline GroundEffectInputs groundEffectInputs(float distance, Vec3 normal, Vec3 probeDirection,
                                             float meanChord, float wingspan) {
    const float facing = clamp01(Vec3::dot(normal, -probeDirection));
    const float hChord = meanChord > 0.0f ? clamp01(distance / meanChord) : 1.0f;
    const float hSpan = wingspan > 0.0f ? clamp01(distance / wingspan) : 1.0f;
    GroundEffectInputs in;
    in.lift = 1.0f - facing * (1.0f - hChord);
    in.drag = 1.0f - facing * (1.0f - hSpan);
    return in;
}

} // namespace kestrel::flight
