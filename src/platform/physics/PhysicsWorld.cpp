#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {
namespace {

std::string nameOf(const Behaviour& b) {
    return "\"" + b.object().name() + "\"";
}

/// Pose of `point` (in `from`'s frame) and of `from`'s axes in the frame of its ancestor `to`, from
/// the local transforms alone, so a collider that does not move within its body reads the same
/// every step however the body moves. The ancestor's own scale is applied; its pose is not.
btTransform poseWithin(const SceneObject& from, const SceneObject& to, Vec3 point) {
    Vec3 p = point;
    Quat q = Quat::identity();
    for (const SceneObject* x = &from; x && x != &to; x = x->parent()) {
        const Transform& t = x->transform();
        p = t.localRotation() * Vec3::scale(t.localScale(), p) + t.localPosition();
        q = t.localRotation() * q;
    }
    p = Vec3::scale(to.transform().lossyScale(), p);
    return toBt(p, q.normalized());
}

// The latest local stamp of the poses poseWithin(from, to, ...) reads, but for the scale of `to`.
std::uint64_t chainStamp(const SceneObject& from, const SceneObject& to) {
    std::uint64_t stamp = 0;
    for (const SceneObject* x = &from; x && x != &to; x = x->parent())
        stamp = std::max(stamp, x->transform().localStamp());
    return stamp;
}

// Has every change of the poses of `o` and of the objects above it counted in
// Transform::mirroredVersion(), which the queries look at to see whether the world must look at the
// scene again.
void mirrorChain(const SceneObject& o) {
    for (const SceneObject* x = &o; x; x = x->parent())
        x->transform().markMirrored();
}

btTransform worldPoseOf(const SceneObject& o, Vec3 point) {
    const Transform& t = o.transform();
    return toBt(t.transformPoint(point), t.rotation());
}

// A pose set on a body's object is taken up only when it is finite; one that is not is reported
// once and the body stays where it is (a body not yet built: where its object was when it came
// into the world, or at the origin).
bool finitePoseOrReport(BodySlot& b, Vec3 p, Quat q) {
    if (isFinite(p) && isFinite(q)) return true;
    if (!b.reportedPose) {
        log::warning("Physics: rigid body on " + nameOf(*b.owner) +
                     " was given a pose that is not finite; it is ignored");
        b.reportedPose = true;
    }
    return false;
}

} // namespace

ColliderSlot* colliderOf(const btCollisionObject* object, int childIndex) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kObjectCollider)
        return static_cast<ColliderSlot*>(object->getUserPointer());
    if (object->getUserIndex() == kObjectBody) {
        auto* b = static_cast<BodySlot*>(object->getUserPointer());
        if (b->parts.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= int(b->parts.size())) childIndex = 0;
        return b->parts[std::size_t(childIndex)];
    }
    return nullptr;
}

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(toBt(settings_.gravity));
    impl_->world.getSolverInfo().m_numIterations = std::max(1, settings_.solverIterations);
    // Statics never move unless code moves them, and then they are updated one by one.
    impl_->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& c : colliders_) {
        detachStatic(*c);
        c->owner->slot_ = nullptr;
        c->owner->world_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (b->inWorld) impl_->world.removeRigidBody(b->body.get());
        for (ColliderSlot* t : b->triggers)
            detachStatic(*t);
        b->owner->slot_ = nullptr;
        b->owner->world_ = nullptr;
    }
    for (WheelCollider* w : wheels_) {
        w->world_ = nullptr;
        w->body_ = nullptr;
    }
}

void PhysicsWorld::setGravity(Vec3 g) {
    if (!isFinite(g)) {
        log::warning("Physics: gravity must be finite; kept the old value");
        return;
    }
    settings_.gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto& b : bodies_)
        if (b->body && b->appliedGravity) b->body->setGravity(toBt(g));
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::add(RigidBody& rb) {
    if (rb.slot_) return;
    auto slot = std::make_unique<BodySlot>();
    slot->owner = &rb;
    slot->id = nextId_++;
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &slot->empty, btVector3(1, 1, 1));
    slot->body = std::make_unique<btRigidBody>(info);
    slot->body->setUserIndex(kObjectBody);
    slot->body->setUserPointer(slot.get());
    slot->body->setActivationState(DISABLE_DEACTIVATION);
    slot->body->setDamping(0.0f, 0.0f);
    slot->body->setSleepingThresholds(0.0f, 0.0f);
    // Until it is built the body is where its object is: the place it keeps if the object is then
    // given a pose that is not finite.
    const Transform& t = rb.object().transform();
    if (isFinite(t.position()) && isFinite(t.rotation()))
        slot->body->setWorldTransform(toBt(t.position(), t.rotation().normalized()));
    rb.slot_ = slot.get();
    rb.world_ = this;
    bodies_.push_back(std::move(slot));
    topologyDirty_ = true;
}

void PhysicsWorld::remove(RigidBody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) return;
    ++objectsVersion_;
    // The body's state stays with the behaviour, so it goes on where it left off if it comes back.
    rb.velocity_ = fromBt(b->body->getLinearVelocity());
    rb.angularVelocity_ = fromBt(b->body->getAngularVelocity());
    if (b->inWorld) impl_->world.removeRigidBody(b->body.get());
    b->inWorld = false;
    for (auto& c : colliders_) {
        if (c->body != b) continue;
        detachStatic(*c);
        c->body = nullptr;
        c->childIndex = -1;
    }
    forgetContactsOf(b->id, nullptr);
    for (WheelCollider* w : wheels_)
        if (w->body_ == &rb) w->body_ = nullptr;
    rb.slot_ = nullptr;
    rb.world_ = nullptr;
    bodies_.erase(std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& p) { return p.get() == b; }));
    topologyDirty_ = true;
}

void PhysicsWorld::add(Collider& c) {
    if (c.slot_) return;
    auto slot = std::make_unique<ColliderSlot>();
    slot->owner = &c;
    slot->id = nextId_++;
    slot->revision = c.shapeRevision() - 1; // builds the shape on the first look
    c.slot_ = slot.get();
    c.world_ = this;
    colliders_.push_back(std::move(slot));
    topologyDirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    ColliderSlot* s = c.slot_;
    if (!s) return;
    detachStatic(*s);
    if (s->body) s->body->needsRebuild = true;
    forgetContactsOf(s->id, &c);
    c.slot_ = nullptr;
    c.world_ = nullptr;
    if (s->body) {
        for (auto* list : {&s->body->solids, &s->body->triggers, &s->body->parts})
            list->erase(std::remove(list->begin(), list->end(), s), list->end());
        // The compound still points at this shape: empty it now, refill it at the next look.
        if (s->body->compound) {
            BodySlot& b = *s->body;
            if (b.inWorld) impl_->world.removeRigidBody(b.body.get());
            b.inWorld = false;
            b.body->setCollisionShape(&b.empty);
            b.compound.reset();
        }
    }
    colliders_.erase(
        std::find_if(colliders_.begin(), colliders_.end(), [&](const auto& p) { return p.get() == s; }));
    topologyDirty_ = true;
}

void PhysicsWorld::add(WheelCollider& w) {
    if (w.world_) return;
    w.world_ = this;
    wheels_.push_back(&w);
    topologyDirty_ = true;
}

void PhysicsWorld::remove(WheelCollider& w) {
    if (w.world_ != this) return;
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), &w), wheels_.end());
    w.world_ = nullptr;
    w.body_ = nullptr;
    w.grounded_ = false;
}

// ---------------------------------------------------------------------------------------------
// Mirroring the scene

void PhysicsWorld::rebuildTopology() {
    topologyDirty_ = false;
    ++objectsVersion_;
    std::vector<std::vector<ColliderSlot*>> solids(bodies_.size()), triggers(bodies_.size());
    auto indexOf = [&](const BodySlot* b) {
        for (std::size_t i = 0; i < bodies_.size(); ++i)
            if (bodies_[i].get() == b) return i;
        return bodies_.size();
    };
    for (auto& cp : colliders_) {
        ColliderSlot& c = *cp;
        BodySlot* found = nullptr;
        for (const SceneObject* x = &c.owner->object(); x && !found; x = x->parent())
            if (RigidBody* rb = x->getBehaviour<RigidBody>())
                if (rb->world_ == this) found = rb->slot_;
        if (found != c.body) {
            detachStatic(c);
            if (c.body) c.body->needsRebuild = true;
            c.body = found;
            c.childIndex = -1;
            if (found) found->needsRebuild = true;
            c.seenVersion = ~0ull;
        }
        if (found) {
            const std::size_t i = indexOf(found);
            (c.owner->isTrigger ? triggers[i] : solids[i]).push_back(&c);
        }
    }
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        BodySlot& b = *bodies_[i];
        if (b.solids != solids[i] || b.triggers != triggers[i]) b.needsRebuild = true;
        b.solids = std::move(solids[i]);
        b.triggers = std::move(triggers[i]);
    }
    for (WheelCollider* w : wheels_) {
        w->body_ = nullptr;
        for (const SceneObject* x = &w->object(); x && !w->body_; x = x->parent())
            if (RigidBody* rb = x->getBehaviour<RigidBody>())
                if (rb->world_ == this) w->body_ = rb;
    }
}

bool PhysicsWorld::buildShape(ColliderSlot& c, bool onBody) {
    std::string problem;
    c.shape = buildColliderShape(c.desc, onBody, problem);
    c.shapeOnBody = onBody;
    // An object scaled to nothing (a button growing in from scale 0) has no shape for the moment; that
    // is no fault of its collider, so only sizes that are wrong at a normal scale are reported.
    const Vec3 sc = c.desc.scale;
    const bool scaledAway = std::isfinite(sc.x) && std::isfinite(sc.y) && std::isfinite(sc.z) &&
                            std::min({std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)}) <= 1e-6f;
    if (!problem.empty() && !c.reportedShape && !scaledAway) {
        log::warning("Physics: collider on " + nameOf(*c.owner) + " has " + problem +
                     (c.shape ? "" : "; it is left out"));
        c.reportedShape = true;
    }
    if (c.shape) c.shape->shape->setUserPointer(&c);
    return c.shape != nullptr;
}

void PhysicsWorld::detachStatic(ColliderSlot& c) {
    ++objectsVersion_;
    if (c.object && c.objectInWorld) impl_->world.removeCollisionObject(c.object.get());
    c.objectInWorld = false;
}

void PhysicsWorld::attachStatic(ColliderSlot& c) {
    detachStatic(c);
    if (!c.shape) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape->shape.get());
    o.setUserIndex(kObjectCollider);
    o.setUserPointer(&c);
    int group, mask;
    if (c.body) {
        // A trigger riding on a body: moved with it, never pushed, never pushing.
        o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.setActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(c.body->bodyPose() * c.local);
        group = kGroupBodyTrigger;
        mask = kMaskBody;
    } else {
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            (c.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // Asleep: its bounds are not recomputed every step (moving it updates them).
        o.forceActivationState(ISLAND_SLEEPING);
        o.setWorldTransform(worldPoseOf(c.owner->object(), c.center) * c.shape->offset);
        group = c.isTrigger ? kGroupStaticTrigger : kGroupStatic;
        mask = kMaskStatic;
    }
    o.setFriction(0.6f);
    o.setRestitution(0.0f);
    impl_->world.addCollisionObject(&o, group, mask);
    c.objectInWorld = true;
}

// Reads the collider's description; true when the shape itself must be rebuilt.
static bool refreshDesc(ColliderSlot& c) {
    ShapeDesc d;
    c.owner->describe(d);
    d.scale = c.owner->object().transform().lossyScale();
    const bool changed = !(d == c.desc) || c.revision != c.owner->shapeRevision() ||
                         c.isTrigger != c.owner->isTrigger || !(c.center == c.owner->center);
    c.desc = d;
    c.revision = c.owner->shapeRevision();
    c.isTrigger = c.owner->isTrigger;
    c.center = c.owner->center;
    return changed;
}

void PhysicsWorld::syncStatic(ColliderSlot& c) {
    const Transform& t = c.owner->object().transform();
    const bool moved = t.version() != c.seenVersion;
    if (!moved && c.revision == c.owner->shapeRevision() && c.isTrigger == c.owner->isTrigger) return;
    c.seenVersion = t.version();
    mirrorChain(c.owner->object());
    if (refreshDesc(c) || !c.shape || c.shapeOnBody) {
        detachStatic(c); // out of the world before the shape it points at goes
        if (buildShape(c, false))
            attachStatic(c);
        else
            detachStatic(c);
        return;
    }
    if (!c.objectInWorld) return;
    c.object->setWorldTransform(worldPoseOf(c.owner->object(), c.center) * c.shape->offset);
    impl_->world.updateSingleAabb(c.object.get());
    ++staticMoves_;
}

void PhysicsWorld::rebuildBody(BodySlot& b) {
    b.needsRebuild = false;
    ++objectsVersion_;
    if (b.inWorld) impl_->world.removeRigidBody(b.body.get());
    b.inWorld = false;
    const SceneObject& bodyObject = b.owner->object();
    mirrorChain(bodyObject);
    for (ColliderSlot* t : b.triggers)
        detachStatic(*t);
    // A part that was a trigger until now still has its trigger object in the world; it goes
    // before the shape it points at is rebuilt.
    for (ColliderSlot* c : b.solids)
        detachStatic(*c);

    // The body frame is where the object is now, unless the object's pose is not finite.
    const Transform& bt = bodyObject.transform();
    b.seenPosition = bt.position();
    b.seenRotation = bt.rotation();
    b.seenVersion = bt.version();
    const btTransform pose = finitePoseOrReport(b, b.seenPosition, b.seenRotation)
                                 ? toBt(b.seenPosition, b.seenRotation)
                                 : b.bodyPose();

    b.parts.clear();
    for (ColliderSlot* c : b.solids) {
        c->childIndex = -1;
        mirrorChain(c->owner->object());
        refreshDesc(*c);
        if (!buildShape(*c, true)) continue;
        c->local = poseWithin(c->owner->object(), bodyObject, c->center) * c->shape->offset;
        c->localKnown = false;
        b.parts.push_back(c);
    }

    b.body->setCollisionShape(&b.empty);
    b.compound.reset();
    if (!b.parts.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.parts.size()));
        for (std::size_t i = 0; i < b.parts.size(); ++i) {
            b.parts[i]->childIndex = int(i);
            b.compound->addChildShape(b.parts[i]->local, b.parts[i]->shape->shape.get());
        }
        b.body->setCollisionShape(b.compound.get());
    } else {
        b.body->setCollisionShape(&b.empty);
    }
    b.massDirty = true;
    // Keep the material's motion: read before the centre-of-mass frame changes.
    const btVector3 v = b.body->getLinearVelocity();
    const btVector3 w = b.body->getAngularVelocity();
    b.body->setWorldTransform(pose * b.comFrame);
    updateMassProperties(b, true);
    if (v.length2() == 0 && w.length2() == 0) {
        b.body->setLinearVelocity(toBt(b.owner->velocity_));
        b.body->setAngularVelocity(toBt(b.owner->angularVelocity_));
    }

    int group = kGroupBody;
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.appliedKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    if (b.parts.empty()) group = 0; // nothing to touch with
    impl_->world.addRigidBody(b.body.get(), group, group ? kMaskBody : 0);
    b.inWorld = true;
    if (b.appliedGravity && !b.appliedKinematic) {
        b.body->setFlags(b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(toBt(settings_.gravity));
    } else {
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    for (ColliderSlot* t : b.triggers) {
        mirrorChain(t->owner->object());
        refreshDesc(*t);
        if (!buildShape(*t, true)) continue;
        t->local = poseWithin(t->owner->object(), bodyObject, t->center) * t->shape->offset;
        attachStatic(*t);
    }
}

void PhysicsWorld::updateMassProperties(BodySlot& b, bool keepMaterial) {
    b.massDirty = false;
    RigidBody& rb = *b.owner;
    const float mass = b.appliedMass;

    // Share the mass out by volume; each part's centroid and inertia in the body frame.
    float volume = 0.0f;
    for (ColliderSlot* c : b.parts)
        volume += std::max(c->shape->volume, 1e-9f);
    btVector3 com(0, 0, 0);
    if (rb.comSet_) {
        com = toBt(rb.com_);
    } else if (volume > 0.0f) {
        for (ColliderSlot* c : b.parts) {
            const float m = mass * std::max(c->shape->volume, 1e-9f) / volume;
            com += (c->local * (c->shape->offset.inverse() * toBt(c->shape->centroid))) * m;
        }
        com /= mass;
    }
    btMatrix3x3 rotation = btMatrix3x3::getIdentity();
    btVector3 principal;
    if (rb.inertiaSet_) {
        principal = toBt(rb.inertia_);
    } else if (b.parts.empty()) {
        // No shape to go by: a unit cube's moments.
        principal = btVector3(1, 1, 1) * (mass / 6.0f);
    } else {
        btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (ColliderSlot* c : b.parts) {
            const float m = mass * std::max(c->shape->volume, 1e-9f) / volume;
            btVector3 local;
            c->shape->shape->calculateLocalInertia(m, local);
            const btMatrix3x3& r = c->local.getBasis();
            btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
            btMatrix3x3 part = r * diag * r.transpose();
            // Parallel axes: from the part's own origin to the body's centre of mass.
            const btVector3 d = c->local.getOrigin() - com;
            const float d2 = d.length2();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    part[i][j] += m * ((i == j ? d2 : 0.0f) - d[i] * d[j]);
            tensor = tensor + part;
        }
        tensor.diagonalize(rotation, 1e-5f, 20);
        principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        for (int i = 0; i < 3; ++i)
            principal[i] = std::max(principal[i], 1e-6f * mass);
    }
    if (!rb.comSet_) rb.com_ = fromBt(com);
    if (!rb.inertiaSet_) {
        rb.inertia_ = fromBt(principal);
        btQuaternion q;
        rotation.getRotation(q);
        rb.inertiaRotation_ = fromBt(q).normalized();
    }

    const btTransform newFrame(rotation, com);
    const btTransform pose = b.bodyPose();
    const btVector3 oldCom = b.body->getWorldTransform().getOrigin();
    b.comFrame = newFrame;
    if (b.compound) {
        const btTransform toCom = newFrame.inverse();
        for (std::size_t i = 0; i < b.parts.size(); ++i)
            b.compound->updateChildTransform(int(i), toCom * b.parts[i]->local, false);
        b.compound->recalculateLocalAabb();
    }
    b.body->setMassProps(b.appliedKinematic ? 0.0f : mass,
                         b.appliedKinematic ? btVector3(0, 0, 0) : principal);
    b.body->setWorldTransform(pose * newFrame);
    b.body->setCenterOfMassTransform(pose * newFrame);
    if (keepMaterial) {
        // The new centre of mass moves as that point of the body did.
        const btVector3 shift = b.body->getWorldTransform().getOrigin() - oldCom;
        b.body->setLinearVelocity(b.body->getLinearVelocity() + b.body->getAngularVelocity().cross(shift));
    }
    b.body->updateInertiaTensor();
    if (b.inWorld) impl_->world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::syncBody(BodySlot& b) {
    RigidBody& rb = *b.owner;
    // Settings.
    float mass = rb.mass;
    if (!(std::isfinite(mass) && mass > 0.0f)) {
        if (!b.reportedMass) {
            log::warning("Physics: rigid body on " + nameOf(rb) + " has mass " + std::to_string(mass) +
                         "; a mass must be positive and finite, kept " + std::to_string(b.appliedMass) +
                         " kg");
            b.reportedMass = true;
        }
        mass = b.appliedMass;
    }
    if (!(std::isfinite(rb.drag) && rb.drag >= 0.0f && std::isfinite(rb.angularDrag) &&
          rb.angularDrag >= 0.0f)) {
        if (!b.reportedDamping) {
            log::warning("Physics: rigid body on " + nameOf(rb) +
                         " has a negative or non-finite drag; none is applied");
            b.reportedDamping = true;
        }
    }
    if (mass != b.appliedMass) {
        b.appliedMass = mass;
        b.massDirty = true;
    }
    if (rb.isKinematic != b.appliedKinematic) {
        b.appliedKinematic = rb.isKinematic;
        b.needsRebuild = true;
    }
    if (rb.useGravity != b.appliedGravity) {
        b.appliedGravity = rb.useGravity;
        if (b.appliedGravity && !b.appliedKinematic) {
            b.body->setFlags(b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(toBt(settings_.gravity));
        } else {
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(btVector3(0, 0, 0));
        }
    }
    // Colliders that changed within the body.
    if (!b.needsRebuild) {
        const SceneObject& bodyObject = rb.object();
        // A part's pose within the body is worked out again only when a pose it depends on was set
        // (the body's own moves every step do not count) or the tree changed.
        const std::uint64_t structure = bodyObject.scene() ? bodyObject.scene()->structureVersion() : 0;
        const Vec3 bodyScale = bodyObject.transform().lossyScale();
        bool moved = false;
        for (ColliderSlot* c : b.solids) {
            if (refreshDesc(*c)) {
                b.needsRebuild = true;
                break;
            }
            if (!c->shape) continue;
            const std::uint64_t stamp = chainStamp(c->owner->object(), bodyObject);
            if (c->localKnown && stamp == c->localStamp && structure == c->localStructure &&
                bodyScale == c->localBodyScale)
                continue;
            mirrorChain(c->owner->object()); // the chain may have new members
            const btTransform local =
                poseWithin(c->owner->object(), bodyObject, c->center) * c->shape->offset;
            if (!(local == c->local)) {
                c->local = local;
                moved = true;
            }
            c->localKnown = true;
            c->localStamp = stamp;
            c->localStructure = structure;
            c->localBodyScale = bodyScale;
        }
        for (ColliderSlot* c : b.triggers) {
            if (refreshDesc(*c)) {
                b.needsRebuild = true;
                break;
            }
            mirrorChain(c->owner->object());
            if (c->shape) c->local = poseWithin(c->owner->object(), bodyObject, c->center) * c->shape->offset;
        }
        if (moved) b.massDirty = true;
    }
    if (b.needsRebuild) {
        rebuildBody(b);
        return;
    }
    // A pose set by code moves the body; the velocities stay.
    const Transform& t = rb.object().transform();
    if (t.version() != b.seenVersion) {
        mirrorChain(rb.object()); // it may have a new parent
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        b.seenVersion = t.version();
        if (!(p == b.seenPosition) || !(q == b.seenRotation)) {
            b.seenPosition = p;
            b.seenRotation = q;
            if (finitePoseOrReport(b, p, q)) {
                b.body->setWorldTransform(toBt(p, q.normalized()) * b.comFrame);
                if (!b.appliedKinematic) b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
                impl_->world.updateSingleAabb(b.body.get());
            }
        }
    }
    if (b.massDirty) updateMassProperties(b, true);
    // Triggers riding on the body follow it.
    const btTransform pose = b.bodyPose();
    for (ColliderSlot* c : b.triggers)
        if (c->objectInWorld) {
            c->object->setWorldTransform(pose * c->local);
            impl_->world.updateSingleAabb(c->object.get());
        }
}

void PhysicsWorld::syncFromScene() {
    // A part of a body that turned into a trigger, or back, moves between the body's lists.
    for (auto& b : bodies_) {
        for (const ColliderSlot* c : b->solids)
            topologyDirty_ = topologyDirty_ || c->owner->isTrigger;
        for (const ColliderSlot* c : b->triggers)
            topologyDirty_ = topologyDirty_ || !c->owner->isTrigger;
    }
    if (topologyDirty_) rebuildTopology();
    for (auto& b : bodies_)
        syncBody(*b);
    for (auto& c : colliders_)
        if (!c->body) syncStatic(*c);
    syncedVersion_ = Transform::mirroredVersion();
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::step(float dt) {
    if (!(std::isfinite(dt) && dt > 0.0f)) {
        if (!reportedStep_) {
            log::warning("Physics: a step of " + std::to_string(dt) +
                         " s was asked for; steps must be positive");
            reportedStep_ = true;
        }
        return;
    }
    syncFromScene();
    stepWheels(dt);

    for (auto& bp : bodies_) {
        BodySlot& b = *bp;
        RigidBody& rb = *b.owner;
        btRigidBody& body = *b.body;
        b.lastTransform = body.getWorldTransform();
        b.lastVelocity = body.getLinearVelocity();
        b.lastAngularVelocity = body.getAngularVelocity();
        body.clearForces();
        // Each force was finite, but their sum can still be too large for a float.
        const Vec3 force = rb.force_.get(), torque = rb.torque_.get();
        if (b.dynamic() && rb.finiteOrReport(force, "sum of forces") &&
            rb.finiteOrReport(torque, "sum of torques")) {
            body.applyCentralForce(toBt(force));
            body.applyTorque(toBt(torque));
        }
        rb.force_ = {};
        rb.torque_ = {};
    }

    impl_->world.stepSimulation(dt, 0, dt);
    ++stepCount_;

    // The objects follow their bodies below. Those poses come from the world itself, so when the
    // scene was as last looked at before they were written, it still is after: the queries that
    // follow the step need not look again until code moves something. Triggers riding on a body
    // follow it only when the scene is looked at, so a body that carries any keeps the look due.
    bool lookedAt = !topologyDirty_ && Transform::mirroredVersion() == syncedVersion_;
    for (auto& bp : bodies_) {
        BodySlot& b = *bp;
        RigidBody& rb = *b.owner;
        btRigidBody& body = *b.body;
        body.clearForces();
        if (!finite(body.getWorldTransform()) || !finite(body.getLinearVelocity()) ||
            !finite(body.getAngularVelocity())) {
            if (!b.reportedState) {
                log::error(
                    "Physics: rigid body on " + nameOf(rb) +
                    " left the step with values that are not finite; it keeps its state before the step");
                b.reportedState = true;
            }
            body.setWorldTransform(b.lastTransform);
            body.setInterpolationWorldTransform(b.lastTransform);
            body.setLinearVelocity(b.lastVelocity);
            body.setAngularVelocity(b.lastAngularVelocity);
            continue;
        }
        if (!b.dynamic()) continue;
        const float drag = std::isfinite(rb.drag) && rb.drag > 0.0f ? rb.drag : 0.0f;
        const float angularDrag =
            std::isfinite(rb.angularDrag) && rb.angularDrag > 0.0f ? rb.angularDrag : 0.0f;
        if (drag > 0.0f) body.setLinearVelocity(body.getLinearVelocity() / (1.0f + drag * dt));
        if (angularDrag > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() / (1.0f + angularDrag * dt));
        // The object follows the body.
        const btTransform pose = b.bodyPose();
        Transform& t = rb.object().transform();
        btQuaternion q = pose.getRotation();
        t.setPositionAndRotation(fromBt(pose.getOrigin()), fromBt(q).normalized());
        b.seenPosition = t.position();
        b.seenRotation = t.rotation();
        b.seenVersion = t.version();
        if (!b.triggers.empty()) lookedAt = false;
    }
    if (lookedAt) syncedVersion_ = Transform::mirroredVersion();
    aabbsStale_ = true;
    collectContacts();
}

} // namespace kestrel
