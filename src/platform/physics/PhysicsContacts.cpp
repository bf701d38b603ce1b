// Contacts: which collider pairs began to touch or overlap in a step, and their delivery to the
// behaviours of the objects involved.
#include <algorithm>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {
namespace {

// Solid colliders count as touching up to this gap (metres): the solver holds resting bodies a
// hair apart, and a stricter test would flicker between touching and not.
constexpr float kTouchDistance = 0.005f;

/// Contacts are kept per pair of sides: a trigger is its own side, a solid collider on a body
/// stands for its body (one collision per pair of bodies, whatever parts touch), and a static
/// collider is its own side.
std::uint64_t sideKey(const ColliderSlot& c) {
    return !c.isTrigger && c.body ? c.body->id : c.id;
}

btVector3 velocityAt(const ColliderSlot& c, const btVector3& p) {
    if (!c.body) return btVector3(0, 0, 0);
    const BodySlot& b = *c.body;
    return b.lastVelocity + b.lastAngularVelocity.cross(p - b.lastTransform.getOrigin());
}

struct Touch {
    std::uint64_t ka, kb;
    ColliderSlot* a;
    ColliderSlot* b;
    bool trigger;
    std::vector<ContactPoint> pointsA, pointsB;
    btVector3 firstPoint;
};

} // namespace

void PhysicsWorld::collectContacts() {
    std::vector<Touch> now;
    btDispatcher& dispatcher = impl_->dispatcher;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int n = manifold->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& p = manifold->getContactPoint(j);
            ColliderSlot* c0 = colliderOf(o0, p.m_index0);
            ColliderSlot* c1 = colliderOf(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            const bool trigger = c0->isTrigger || c1->isTrigger;
            if (p.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
            if (!trigger && !(c0->body && c0->body->dynamic()) && !(c1->body && c1->body->dynamic()))
                continue;
            std::uint64_t k0 = sideKey(*c0), k1 = sideKey(*c1);
            // Seen from side a: the point on b's surface and the normal from b toward a.
            ContactPoint seenFromA{fromBt(p.m_positionWorldOnB), fromBt(p.m_normalWorldOnB), p.getDistance(),
                                   c0->owner, c1->owner};
            ContactPoint seenFromB{fromBt(p.m_positionWorldOnA), -fromBt(p.m_normalWorldOnB), p.getDistance(),
                                   c1->owner, c0->owner};
            if (k1 < k0) {
                std::swap(k0, k1);
                std::swap(c0, c1);
                std::swap(seenFromA, seenFromB);
            }
            auto it = std::find_if(now.begin(), now.end(),
                                   [&](const Touch& t) { return t.ka == k0 && t.kb == k1; });
            if (it == now.end()) {
                now.push_back(Touch{k0, k1, c0, c1, trigger, {}, {}, p.m_positionWorldOnB});
                it = now.end() - 1;
            } else {
                // The first collider in creation order speaks for its side.
                if (c0->id < it->a->id) it->a = c0;
                if (c1->id < it->b->id) it->b = c1;
            }
            if (!trigger) {
                it->pointsA.push_back(seenFromA);
                it->pointsB.push_back(seenFromB);
            }
        }
    }
    std::sort(now.begin(), now.end(),
              [](const Touch& x, const Touch& y) { return x.ka != y.ka ? x.ka < y.ka : x.kb < y.kb; });

    events_.clear();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
    keys.reserve(now.size());
    for (Touch& t : now) {
        const std::pair<std::uint64_t, std::uint64_t> key{t.ka, t.kb};
        keys.push_back(key);
        if (std::binary_search(touching_.begin(), touching_.end(), key)) continue;
        ContactRecord e;
        e.trigger = t.trigger;
        e.a = t.a->owner;
        e.b = t.b->owner;
        e.pointsA = std::move(t.pointsA);
        e.pointsB = std::move(t.pointsB);
        e.relativeVelocity = fromBt(velocityAt(*t.b, t.firstPoint) - velocityAt(*t.a, t.firstPoint));
        events_.push_back(std::move(e));
    }
    touching_ = std::move(keys);
}

void PhysicsWorld::forgetContactsOf(std::uint64_t id, const Collider* collider) {
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&](const auto& k) { return k.first == id || k.second == id; }),
                    touching_.end());
    if (!collider) return;
    for (ContactRecord& e : events_)
        if (e.a == collider || e.b == collider) e.a = e.b = nullptr;
}

namespace {

/// The objects that hear about a contact of collider c: its own, and its body's when that is
/// another object (a compound's part reports to the body too).
template <class Fn> void forEachListener(Collider& c, const PhysicsWorld::ContactRecord& e, Fn&& fn) {
    SceneObject* own = &c.object();
    RigidBody* rb = c.attachedRigidBody();
    SceneObject* bodyObject = rb ? &rb->object() : nullptr;
    for (SceneObject* o : {own, bodyObject == own ? nullptr : bodyObject}) {
        if (!o) continue;
        // Handlers may add behaviours to the object: index, not iterators.
        for (std::size_t i = 0; i < o->behaviours().size(); ++i) {
            if (!e.a || !e.b) return; // one side left the world in a handler
            Behaviour* b = o->behaviours()[i].get();
            if (b->isLive() && b->started()) fn(*b);
        }
    }
}

} // namespace

void PhysicsWorld::dispatchContacts() {
    if (dispatching_) return;
    dispatching_ = true;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        // Re-read by index every time: the record's colliders are nulled if they leave the world.
        if (!events_[i].a || !events_[i].b) continue;
        if (events_[i].trigger) {
            Collider* a = events_[i].a;
            Collider* b = events_[i].b;
            forEachListener(*a, events_[i], [&](Behaviour& h) { h.onTriggerEnter(*events_[i].b); });
            if (!events_[i].a || !events_[i].b) continue;
            forEachListener(*b, events_[i], [&](Behaviour& h) { h.onTriggerEnter(*events_[i].a); });
            continue;
        }
        auto collisionFor = [&](bool sideA) {
            const ContactRecord& e = events_[i];
            Collision c;
            c.thisCollider = sideA ? e.a : e.b;
            c.collider = sideA ? e.b : e.a;
            c.object = &c.collider->object();
            c.body = c.collider->attachedRigidBody();
            c.contacts = sideA ? e.pointsA : e.pointsB;
            c.relativeVelocity = sideA ? e.relativeVelocity : -e.relativeVelocity;
            return c;
        };
        const Collision forA = collisionFor(true);
        const Collision forB = collisionFor(false);
        forEachListener(*events_[i].a, events_[i], [&](Behaviour& h) { h.onCollisionEnter(forA); });
        if (!events_[i].a || !events_[i].b) continue;
        forEachListener(*events_[i].b, events_[i], [&](Behaviour& h) { h.onCollisionEnter(forB); });
    }
    events_.clear();
    dispatching_ = false;
}

} // namespace kestrel
