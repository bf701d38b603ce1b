// The fly-by view: the main camera is set down at an offset from the aircraft and drifts level with
// (a share of) the horizontal velocity the aircraft had then, watching it pass. It is set down afresh
// every ResetTimeSeconds, whenever the view becomes active and, with ResetDistance, once the aircraft
// has gone past and is that far off. The offset is in the world frame or, with AlongFlight, along
// the aircraft's level path (ahead and to one side), so the aircraft comes by within a readable
// distance. It moves in the physics step.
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
    /// StartOffset is x to the right of the aircraft's level path (its nose when slower than 5 m/s),
    /// y up and z ahead along it, instead of the world's axes.
    bool AlongFlight = false;
    /// Share of the aircraft's level velocity the camera drifts with, 0 (still) to 1 (keeps pace).
    float DriftShare = 1.0f;
    /// Metres: once the aircraft moves away from the camera beyond this, it is set down again; 0 never.
    float ResetDistance = 0.0f;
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

  private:
    /// The aircraft is moving away from the camera and farther than ResetDistance.
    bool hasGonePast() const;
};

} // namespace kestrel
