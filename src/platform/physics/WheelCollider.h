// A wheel of a rigid body: a ray-cast suspension (spring and damper) with tyre grip along and across
// the wheel, driven by motor torque and held by brake torque. It sits on its own object below the
// body's object. The suspension runs down the object's up axis from the object's position (plus
// `center`): fully compressed the wheel's centre is there, fully extended it hangs
// `suspensionDistance` lower. The wheel rolls along the object's forward axis, so turning the object
// (a nose wheel turned by code) steers it.
#pragma once

#include "math/Vec3.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class PhysicsWorld;

/// The ground under a wheel in the last step.
struct WheelHit {
    Vec3 point;                   ///< world, where the tyre touches
    Vec3 normal;                  ///< world, unit
    Collider* collider = nullptr; ///< the ground
    float force = 0.0f;           ///< suspension force, N
    Vec3 forwardDir;              ///< world, unit, along the ground in the rolling direction
    Vec3 sidewaysDir;             ///< world, unit, along the ground across the wheel
    float forwardSlip = 0.0f;     ///< m/s of the contact point along forwardDir
    float sidewaysSlip = 0.0f;    ///< m/s of the contact point along sidewaysDir
};

class WheelCollider : public Behaviour {
  public:
    ~WheelCollider() override;

    // Settings (scene data).
    float radius = 0.5f;             ///< metres
    float suspensionDistance = 0.3f; ///< suspension travel, metres
    float spring = 35000.0f;         ///< N/m; the wheel carries spring x compression
    float damper = 4500.0f;          ///< N s/m
    float mass = 20.0f;              ///< kg, for the wheel's spin while off the ground
    float forwardGrip = 1.0f;        ///< friction coefficient along the wheel
    float sidewaysGrip = 1.0f;       ///< friction coefficient across the wheel
    Vec3 center{0, 0, 0};            ///< top of the suspension, object frame, metres
    /// Layers the tyre can stand on; triggers and its own body never carry it.
    LayerMask groundLayers = kDefaultRaycastLayers;

    // Driving (set by code every frame or step).
    float motorTorque = 0.0f; ///< N m; positive drives forward
    float brakeTorque = 0.0f; ///< N m, 0 or more

    /// Touching the ground in the last step.
    bool isGrounded() const { return grounded_; }
    /// The ground in the last step; false when airborne.
    bool getGroundHit(WheelHit& hit) const;
    /// Revolutions per minute; negative when rolling backwards.
    float rpm() const;
    /// Spin about the axle, rad/s; positive rolling forward.
    float angularSpeed() const { return spin_; }
    /// Current compression, metres (0 fully extended, suspensionDistance fully compressed).
    float compression() const { return compression_; }
    /// World position of the wheel's centre as the suspension holds it now.
    Vec3 wheelCenter() const;
    /// The body it pushes (null when none above it or not in a world).
    RigidBody* attachedRigidBody() const { return body_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    RigidBody* body_ = nullptr;
    bool grounded_ = false;
    WheelHit hit_;
    float spin_ = 0.0f;
    float compression_ = 0.0f;
    bool reported_ = false;
};

} // namespace kestrel
