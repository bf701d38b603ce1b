// The older simple mover: on the runway it drives three wheel colliders from the host axis "Vertical";
// once the throttle has been held long enough it switches to a flying mode that tilts the rigid body
// by fixed Euler steps and pushes it forward, with gravity off.
#pragma once

#include <string>

#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class WheelCollider;
class RigidBody;

/// The name is the type's name in scene data, which is why it is kept as it stands.
class FlightMove_old : public Behaviour {
  public:
    /// The three driven wheels: front-left, rear-left, rear-right.
    WheelCollider* wheelFL = nullptr;
    WheelCollider* wheelRL = nullptr;
    WheelCollider* wheelRR = nullptr;
    /// Motor torque at full "Vertical" input, newton-metres.
    float maxTorque = 1500.0f;
    /// Flying mode; recomputed every frame from runWayTimer.
    bool isFlightTakeOff = false;
    /// Runway credit: drops by 0.1 in every frame with "Vertical" held on the ground; flying starts below 0.
    float runWayTimer = 30.0f;
    /// Euler angles (degrees, relative to the parent) that the flying mode imposes on the body's object.
    Vec3 currentEulerAngles{0, 0, 0};
    /// Set once "Vertical" has been held in flying mode; only logged.
    bool enableLerp = false;
    /// World height, metres, refreshed every frame.
    float currentAltitude = 0.0f;
    /// Shown in the debug text; nothing sets it.
    float currentSpeed = 0.0f;

    /// The debug labels of the GUI pass: the altitude, and "CurrentSpeed" with the speed.
    std::string altitudeText() const;
    std::string speedText() const;

    void onStart() override;
    void onFrame() override;
    void onGui() override;

  private:
    void drive();
    void fly();

    RigidBody* body_ = nullptr;
};

} // namespace kestrel
