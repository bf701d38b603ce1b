// A rigid body moved by the solver. It sits on the object whose transform it drives: after every
// physics step the object's world pose follows the body, and a pose set by code moves the body
// (a teleport that keeps the velocities). Colliders on the object and its descendants form its
// shape; mass is shared out over them by volume to give the centre of mass and the inertia unless
// those are set.
//
// Forces and torques are continuous: they add up until the next step, which integrates them over
// its duration and clears them. Values that are not finite, and masses or moments that are not
// positive, are reported once and ignored.
#pragma once

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class PhysicsWorld;
struct BodySlot;

class RigidBody : public Behaviour {
  public:
    ~RigidBody() override;

    // Settings (scene data). Changes are taken up by the next step.
    /// kg, above 0.
    float mass = 1.0f;
    /// Linear damping, 1/s: each step divides the velocity by (1 + drag * dt).
    float drag = 0.0f;
    /// Angular damping, 1/s, the same way.
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// Moved only by its transform; it pushes dynamic bodies and feels no forces.
    bool isKinematic = false;

    /// Velocity of the centre of mass, m/s, world.
    Vec3 velocity() const;
    void setVelocity(Vec3 metresPerSecond);
    /// rad/s, world.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 radiansPerSecond);
    /// Velocity of the body's material at a world point: v + w x r, m/s.
    Vec3 getPointVelocity(Vec3 worldPoint) const;

    /// Centre of mass, world.
    Vec3 worldCenterOfMass() const;
    /// Centre of mass in the body's own frame (its object's position and rotation, unscaled).
    Vec3 centerOfMass() const;
    /// Moves the centre of mass within the body; neither the object nor any point of it moves or
    /// changes speed. Stays set until reset.
    void setCenterOfMass(Vec3 bodyFrame);
    /// Back to the volume-weighted centroid of the colliders.
    void resetCenterOfMass();

    /// Principal moments of inertia about the centre of mass, kg m^2, along the axes that
    /// inertiaTensorRotation() turns the body frame to.
    Vec3 inertiaTensor() const;
    Quat inertiaTensorRotation() const;
    /// Sets the principal moments along the body frame's own axes; stays set until reset.
    void setInertiaTensor(Vec3 kgSquareMetres);
    /// Back to the moments computed from the colliders.
    void resetInertiaTensor();

    /// Force in newtons through the centre of mass, world.
    void addForce(Vec3 force);
    /// Force in newtons at a world point: it also turns the body about its centre of mass.
    void addForceAtPosition(Vec3 force, Vec3 worldPoint);
    /// Force in newtons in the body's own frame, through the centre of mass.
    void addRelativeForce(Vec3 bodyForce);
    /// Torque in newton-metres, world.
    void addTorque(Vec3 torque);
    /// Torque in newton-metres in the body's own frame.
    void addRelativeTorque(Vec3 bodyTorque);
    /// What the next step will apply so far: force (N) and torque about the centre of mass (N m), world.
    Vec3 pendingForce() const { return force_.get(); }
    Vec3 pendingTorque() const { return torque_.get(); }

    bool inWorld() const { return slot_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    friend class WheelCollider;
    bool finiteOrReport(Vec3 v, const char* what);

    PhysicsWorld* world_ = nullptr;
    BodySlot* slot_ = nullptr;

    // Kept here so the body keeps its state while out of a world.
    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    Vec3 com_{0, 0, 0};
    bool comSet_ = false;
    Vec3 inertia_{1, 1, 1};
    Quat inertiaRotation_ = Quat::identity();
    bool inertiaSet_ = false;

    /// Summed in double precision: each part is a finite float, and so is any sum that matters,
    /// but large parts that cancel must not overflow on the way.
    struct Sum {
        double x = 0, y = 0, z = 0;
        void add(Vec3 v) { x += v.x, y += v.y, z += v.z; }
        Vec3 get() const { return {float(x), float(y), float(z)}; }
    };
    Sum force_;
    Sum torque_;
    bool reportedValue_ = false;
};

} // namespace kestrel
