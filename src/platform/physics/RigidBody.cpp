/*
 * Keeps a rigid body's state on the behaviour and mirrors it to a Bullet body while slot_ points
 * to one. Velocities are stored in both places and read back from Bullet when it is there; mass
 * overrides reach the solver through PhysicsWorld::refreshMass. Forces and torques only add up in
 * force_ and torque_, in world axes, for the next step to use.
 */
#include "platform/physics/RigidBody.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

RigidBody::~RigidBody() {
    if (world_) world_->remove(*this);
}

void RigidBody::onEnable() {
    context().physics.add(*this);
}

void RigidBody::onDisable() {
    if (world_) world_->remove(*this);
}

void RigidBody::onDestroy() {
    if (world_) world_->remove(*this);
}

bool RigidBody::finiteOrReport(Vec3 v, const char* what) {
    if (isFinite(v)) return true;
    // One flag serves all kinds of value, moments of inertia included: after a bad force is
    // logged, a later bad velocity on this body is dropped silently.
    if (!reportedValue_) {
        log::warning(std::string("Physics: rigid body on \"") + object().name() + "\" was given a " + what +
                     " that is not finite; ignored");
        reportedValue_ = true;
    }
    return false;
}

Vec3 RigidBody::velocity() const {
    return slot_ ? fromBt(slot_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
    if (!finiteOrReport(v, "velocity")) return;
    velocity_ = v;
    if (slot_) slot_->body->setLinearVelocity(toBt(v));
}

Vec3 RigidBody::angularVelocity() const {
    return slot_ ? fromBt(slot_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 w) {
    if (!finiteOrReport(w, "angular velocity")) return;
    angularVelocity_ = w;
    if (slot_) slot_->body->setAngularVelocity(toBt(w));
}

Vec3 RigidBody::getPointVelocity(Vec3 p) const {
    // With w = (0, 2, 0) and p 3 m along +x from the centre of mass, the spin adds (0, 0, -6) m/s.
    return velocity() + Vec3::cross(angularVelocity(), p - worldCenterOfMass());
}

Vec3 RigidBody::worldCenterOfMass() const {
    // The Bullet body's origin is the centre of mass, not the object's position.
    if (slot_ && slot_->inWorld) return fromBt(slot_->body->getWorldTransform().getOrigin());
    const Transform& t = transform();
    return t.position() + t.rotation() * com_;
}

Vec3 RigidBody::centerOfMass() const {
    return com_;
}

void RigidBody::setCenterOfMass(Vec3 c) {
    if (!finiteOrReport(c, "centre of mass")) return;
    // Equality alone is not enough to return: the first call must pin the value even if it matches
    // com_.
    if (comSet_ && c == com_) return;
    com_ = c;
    comSet_ = true;
    if (world_) world_->refreshMass(*this);
}

void RigidBody::resetCenterOfMass() {
    if (!comSet_) return;
    comSet_ = false;
    if (world_) world_->refreshMass(*this);
}

Vec3 RigidBody::inertiaTensor() const {
    return inertia_;
}

Quat RigidBody::inertiaTensorRotation() const {
    return inertiaRotation_;
}

void RigidBody::setInertiaTensor(Vec3 moments) {
    if (!isFinite(moments) || moments.x <= 0.0f || moments.y <= 0.0f || moments.z <= 0.0f) {
        if (!reportedValue_) {
            log::warning("Physics: rigid body on \"" + object().name() +
                         "\" was given moments of inertia that are not positive and finite; ignored");
            reportedValue_ = true;
        }
        return;
    }
    if (inertiaSet_ && moments == inertia_) return;
    inertia_ = moments;
    // The moments are given along the body axes, so an earlier principal-axis rotation must not
    // turn them.
    inertiaRotation_ = Quat::identity();
    inertiaSet_ = true;
    if (world_) world_->refreshMass(*this);
}

void RigidBody::resetInertiaTensor() {
    if (!inertiaSet_) return;
    inertiaSet_ = false;
    if (world_) world_->refreshMass(*this);
}

void RigidBody::addForce(Vec3 f) {
    if (finiteOrReport(f, "force")) force_.add(f);
}

void RigidBody::addForceAtPosition(Vec3 f, Vec3 p) {
    // Both are checked before either sum changes, so a bad position cannot leave a force without
    // its torque.
    if (!finiteOrReport(f, "force") || !finiteOrReport(p, "force position")) return;
    force_.add(f);
    // A force (0, 10, 0) applied 2 m along +x gives a torque of (0, 0, 20).
    torque_.add(Vec3::cross(p - worldCenterOfMass(), f));
}

void RigidBody::addRelativeForce(Vec3 f) {
    // Rotated at the time of the call; turning the object later does not redirect what was added.
    if (finiteOrReport(f, "force")) force_.add(transform().rotation() * f);
}

void RigidBody::addTorque(Vec3 t) {
    if (finiteOrReport(t, "torque")) torque_.add(t);
}

void RigidBody::addRelativeTorque(Vec3 t) {
    if (finiteOrReport(t, "torque")) torque_.add(transform().rotation() * t);
}

void PhysicsWorld::refreshMass(RigidBody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) return;
    if (b->needsRebuild || topologyDirty_ || !b->inWorld) {
        b->massDirty = true; // taken up when the body is built
        return;
    }
    // True keeps the material's velocity, so moving the centre of mass of a spinning body changes
    // no point's speed.
    updateMassProperties(*b, true);
}

KESTREL_BEHAVIOUR(RigidBody, "RigidBody", [](auto& t) {
    t.field("mass", &RigidBody::mass);
    t.field("drag", &RigidBody::drag);
    t.field("angularDrag", &RigidBody::angularDrag);
    t.field("useGravity", &RigidBody::useGravity);
    t.field("isKinematic", &RigidBody::isKinematic);
});

} // namespace kestrel
