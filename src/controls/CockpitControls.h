// The aeroplane's moving controls. Each reads its input controllers every frame and rebuilds its
// object's pose (or its wheel's brake torque) from the pose captured at start, so nothing
// accumulates and a released control is back at its start pose at once:
// - Yoke: the control column slides for pitch and turns for roll, only while the aircraft has its
//   controls enabled;
// - RudderPedal: the pedals slide for yaw;
// - ThrottleStick: the throttle lever tilts one way only;
// - SteerableNosewheel: the nose wheel (and any wheel collider below it) turns for steering;
// - WheelBrake: the wheel collider on its own object holds its brake torque while the button is held.
// Translation axes are in the parent's space, rotation axes in the object's own space.
#pragma once

#include "flight/AircraftAttachment.h"
#include "flight/InputController.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;
class WheelCollider;

class Yoke : public AircraftAttachment {
  public:
    /// Travel of the column at full pitch input, metres.
    float MaxPitchTranslationMeters = 0.3f;
    /// Turn of the column at full roll input, degrees.
    float MaxRollDeflectionDegrees = 30.0f;
    /// Direction of travel, parent space (normalised at start).
    Vec3 PitchAxis{0, 0, 1};
    /// Axis of turn, own space (normalised at start).
    Vec3 RollAxis{0, 0, 1};
    InputController PitchController;
    InputController RollController;
    /// Pose relative to the parent at start.
    Vec3 InitialPosition{0, 0, 0};
    Quat InitialRotation = Quat::identity();

    void onStart() override;
    void onFrame() override;
};

class RudderPedal : public Behaviour {
  public:
    /// Direction of travel, parent space (normalised at start).
    Vec3 TranslateAxis{0, 0, 1};
    /// Travel at full input, metres.
    float DeflectionMeters = 0.1f;
    InputController Controller;
    Vec3 InitialPosition{0, 0, 0};

    void onStart() override;
    void onFrame() override;
};

class ThrottleStick : public Behaviour {
  public:
    /// Tilt at full input, degrees; a negative input reads as none.
    float MaxDeflectionDegrees = 15.0f;
    /// Axis of tilt, own space (normalised at start).
    Vec3 ThrottleAxis{1, 0, 0};
    InputController Controller;
    Quat InitialRotation = Quat::identity();

    void onStart() override;
    void onFrame() override;
};

class SteerableNosewheel : public Behaviour {
  public:
    /// Steering angle at full input, degrees.
    float MaxDeflectionDegrees = 30.0f;
    /// Axis its own object turns about, own space (normalised at start).
    Vec3 SteerAxis{0, 1, 0};
    /// Optional separate wheel model that turns by the same angle.
    SceneObject* Model = nullptr;
    /// Axis the model turns about, the model's own space (normalised at start).
    Vec3 ModelRotationAxis{0, 1, 0};
    InputController Controller;
    Quat InitialRotation = Quat::identity();
    Quat InitialModelRotation = Quat::identity();

    void onStart() override;
    void onFrame() override;
};

class WheelBrake : public Behaviour {
  public:
    /// Brake torque while the brake button is held, newton-metres.
    float BrakeTorque = 10000.0f;
    InputController Controller;
    /// The wheel collider on its own object, found at start.
    WheelCollider* Wheel = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
