// Ground effect for the sections of the wing on the same object: a ray probes the ground below
// each section, and the height above it, in mean chords for lift and in wingspans for drag,
// picks multipliers from two curves. A curve input of 1 means no ground nearby.
#pragma once

#include "flight/AircraftAttachment.h"
#include "math/Vec3.h"
#include "platform/data/KeyCurve.h"
#include "platform/physics/PhysicsTypes.h"

namespace kestrel {

class GroundEffect : public AircraftAttachment {
  public:
    /// Lift multiplier by effective height in mean chords (0..1).
    KeyCurve CLHeightVsChord;
    /// Drag multiplier by effective height in wingspans (0..1).
    KeyCurve CDHeightVsSpan;
    /// Probe direction in the object's local frame; normalised at start.
    Vec3 RayCastAxis{0, -1, 0};
    /// Layers the probe can hit (bit n for layer n).
    LayerMask RayCastLayers{1u};
    /// Metres: the probe's range and the reference length of the drag input.
    float Wingspan = 10.0f;

    void onStart() override;

    /// Multipliers for the section with these corners; both 1 when no ground lies within range.
    void GetGroundEffectCoefficients(Vec3 PointA, Vec3 PointB, Vec3 PointC, Vec3 PointD, float& clMultiplier,
                                     float& cdMultiplier);

  private:
    bool reported_ = false;
    std::size_t liftHint_ = 0, dragHint_ = 0;
};

} // namespace kestrel
