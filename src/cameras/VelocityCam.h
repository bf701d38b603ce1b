// The fly-by view: the main camera is set down at a world offset from the aircraft and drifts level
// with the horizontal velocity the aircraft had then, watching it pass. It is set down afresh every
// ResetTimeSeconds and whenever the view becomes active. It moves in the physics step.
#pragma once

#include "flight/AircraftCamera.h"
#include "math/Vec3.h"

namespace kestrel {

class Aircraft;

class VelocityCam : public AircraftCamera {
  public:
    /// World-frame offset from the aircraft at which the camera is set down, metres (not turned with
    /// the aircraft).
    Vec3 StartOffset{10, 10, 20};
    /// Seconds after which the camera is set down again.
    float ResetTimeSeconds = 15.0f;
    /// The aircraft at the root of this view's tree, found at start.
    Aircraft* TargetAeroplane = nullptr;
    /// The camera's world position, metres.
    Vec3 CurrentPosition{0, 0, 0};
    /// Drift velocity, m/s (world, level).
    Vec3 Velocity{0, 0, 0};
    /// Seconds since the camera was last set down.
    float CurrentTime = 0.0f;

    void onStart() override;
    void onPhysicsStep() override;

    /// Sets the camera down at the aircraft plus StartOffset with the aircraft's level velocity.
    void Reposition();

  protected:
    void OnCameraEnabled() override { Reposition(); }
};

} // namespace kestrel
