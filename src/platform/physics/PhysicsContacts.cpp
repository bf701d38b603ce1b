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

} // namespace

void PhysicsWorld::collectContacts() {
    // Every point that counts, tagged with its pair of sides; sorted, a pair's points sit together.
    std::vector<ContactPointRef>& points = impl_->points;
    points.clear();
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
            ContactPointRef r{sideKey(*c0), sideKey(*c1), c0, c1, &p, false, trigger, points.size()};
            if (r.kb < r.ka) {
                std::swap(r.ka, r.kb);
                std::swap(r.a, r.b);
                r.swapped = true;
            }
            points.push_back(r);
        }
    }
    std::sort(points.begin(), points.end(), [](const ContactPointRef& x, const ContactPointRef& y) {
        if (x.ka != y.ka) return x.ka < y.ka;
        if (x.kb != y.kb) return x.kb < y.kb;
        return x.order < y.order;
    });

    events_.clear();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
    for (std::size_t first = 0; first < points.size();) {
        std::size_t end = first + 1;
        while (end < points.size() && points[end].ka == points[first].ka &&
               points[end].kb == points[first].kb)
            ++end;
        const std::pair<std::uint64_t, std::uint64_t> key{points[first].ka, points[first].kb};
        keys.push_back(key);
        if (!std::binary_search(touching_.begin(), touching_.end(), key)) {
            // A new contact: the first collider in creation order speaks for each side.
            ContactRecord e;
            ColliderSlot* a = points[first].a;
            ColliderSlot* b = points[first].b;
            for (std::size_t i = first; i < end; ++i) {
                const ContactPointRef& r = points[i];
                if (r.a->id < a->id) a = r.a;
                if (r.b->id < b->id) b = r.b;
                e.trigger = e.trigger || r.trigger;
                // Seen from side a: the point on b's surface and the normal from b toward a.
                const btManifoldPoint& p = *r.point;
                const Vec3 onA = fromBt(p.m_positionWorldOnA), onB = fromBt(p.m_positionWorldOnB);
                const Vec3 n =
                    fromBt(p.m_normalWorldOnB); // on the manifold's second object, toward its first
                const ContactPoint fromA =
                    r.swapped ? ContactPoint{onA, -n, p.getDistance(), r.a->owner, r.b->owner}
                              : ContactPoint{onB, n, p.getDistance(), r.a->owner, r.b->owner};
                const ContactPoint fromB =
                    r.swapped ? ContactPoint{onB, n, p.getDistance(), r.b->owner, r.a->owner}
                              : ContactPoint{onA, -n, p.getDistance(), r.b->owner, r.a->owner};
                e.pointsA.push_back(fromA);
                e.pointsB.push_back(fromB);
            }
            if (e.trigger) {
                e.pointsA.clear();
                e.pointsB.clear();
            }
            e.a = a->owner;
            e.b = b->owner;
            const btVector3 at = toBt(e.pointsA.empty() ? fromBt(points[first].point->m_positionWorldOnB)
                                                        : e.pointsA.front().point);
            e.relativeVelocity = fromBt(velocityAt(*b, at) - velocityAt(*a, at));
            events_.push_back(std::move(e));
        }
        first = end;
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
        // Handlers may add behaviours to the object: index, not iterators. One that takes either
        // side out of the world (deactivates or destroys it) ends the delivery before the object
        // is looked at again.
        for (std::size_t i = 0;; ++i) {
            if (!e.a || !e.b) return;
            if (i >= o->behaviours().size()) break;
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
