// Ground effect for the sections of the wing on the same object: a ray probes the ground below
// each section, and the height above it, in mean chords for lift and in wingspans for drag,
// picks multipliers from two curves. A curve input of 1 means no ground nearby.
#pragma once

#include "flight/AircraftAttachment.h"
#include "math/Vec3.h"
#include "platform/data/KeyCurve.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"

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

    /// The probe direction in the world: the object's rotation applied to RayCastAxis.
    Vec3 probeDirection() const;
    /// GetGroundEffectCoefficients for a probe from `origin` (world, the section's geometric
    /// centre) along the world probe `direction`, under a section of `meanChord` metres.
    /// `nearOnly`: the probe starts inside the box of the last mayHitFrom and looks only among
    /// what that call found (the same answer, without searching the whole world).
    void coefficientsAt(Vec3 origin, float meanChord, Vec3 direction, float& clMultiplier,
                        float& cdMultiplier, bool nearOnly = false);
    /// Whether a probe that starts anywhere in the world box [lo, hi] along `direction` could hit
    /// anything. False means that every such probe misses, so a wing can skip its sections' probes
    /// when the whole wing is out of reach of anything the probes can see; true promises nothing.
    /// It keeps what it found for the probes that follow (coefficientsAt with nearOnly).
    bool mayHitFrom(Vec3 lo, Vec3 hi, Vec3 direction);

    /// Metres behind the section each probe starts, so that a section on the ground finds it.
    static constexpr float kProbeLift = 0.05f;

  private:
    PhysicsWorld::Neighbourhood near_;
    bool reported_ = false;
    std::size_t liftHint_ = 0, dragHint_ = 0;
};

} // namespace kestrel
