// Ray casts against the world's colliders.
#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace kestrel {
namespace {

// Bullet needs a finite segment: an unlimited ray reaches this far (metres).
constexpr float kFarRay = 100000.0f;

struct RayCollector : btCollisionWorld::RayResultCallback {
    const RayQuery& q;
    std::vector<RaycastHit> hits;
    explicit RayCollector(const RayQuery& query) : q(query) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!o || o->getUserIndex() == kObjectNone) return false;
        // Leave out what cannot count before the (costly) exact test.
        if (o->getUserIndex() == kObjectCollider) {
            const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
            const bool counts = (q.hitTriggers || !c->isTrigger) && q.layers.contains(c->owner->layer()) &&
                                !(q.exclude && c->body == q.exclude);
            if (counts && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                // Bullet's iterative convex casts lose short rays against boxes kilometres wide (a wheel
                // found no runway under it at a third of the points); a box is tested exactly here.
                const_cast<RayCollector*>(this)->rayAgainstBox(*o);
                return false;
            }
            return counts;
        }
        const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
        if (b == q.exclude) return false;
        for (const ColliderSlot* c : b->parts)
            if (q.layers.contains(c->owner->layer())) return true;
        return false;
    }

    // Slab test in the box's own frame; reports through addSingleResult like Bullet's own hits.
    void rayAgainstBox(const btCollisionObject& o) {
        const auto* box = static_cast<const btBoxShape*>(o.getCollisionShape());
        const btVector3 half = box->getHalfExtentsWithMargin();
        const btTransform toLocal = o.getWorldTransform().inverse();
        const btVector3 from = toLocal * q.from;
        const btVector3 delta = toLocal * q.to - from;
        btScalar enter = 0, exit = 1;
        int axis = -1;
        btScalar sign = 0;
        for (int i = 0; i < 3; ++i) {
            if (btFabs(delta[i]) < SIMD_EPSILON) {
                if (from[i] < -half[i] || from[i] > half[i]) return;
                continue;
            }
            btScalar t0 = (-half[i] - from[i]) / delta[i];
            btScalar t1 = (half[i] - from[i]) / delta[i];
            btScalar faceSign = -1;
            if (t0 > t1) {
                std::swap(t0, t1);
                faceSign = 1;
            }
            if (t0 > enter) {
                enter = t0;
                axis = i;
                sign = faceSign;
            }
            exit = std::min(exit, t1);
            if (enter > exit) return;
        }
        if (axis < 0) return; // starts inside: no hit, as for every other shape
        btVector3 normal(0, 0, 0);
        normal[axis] = sign;
        btCollisionWorld::LocalRayResult r(&o, nullptr, o.getWorldTransform().getBasis() * normal, enter);
        addSingleResult(r, true);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // A compound's part comes as its child index; a mesh's triangle index means nothing here.
        int child = -1;
        if (r.m_collisionObject->getUserIndex() == kObjectBody && r.m_localShapeInfo)
            child = r.m_localShapeInfo->m_triangleIndex;
        ColliderSlot* c = colliderOf(r.m_collisionObject, child);
        if (!c) return m_closestHitFraction;
        if (c->isTrigger && !q.hitTriggers) return m_closestHitFraction;
        if (!q.layers.contains(c->owner->layer())) return m_closestHitFraction;
        if (q.exclude && c->body == q.exclude) return m_closestHitFraction;
        // A ray that starts inside a shape does not hit it.
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
        if (!q.all && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        RaycastHit h;
        h.distance = r.m_hitFraction * q.length;
        h.point = fromBt(q.from.lerp(q.to, r.m_hitFraction));
        h.normal = fromBt(n);
        h.collider = c->owner;
        if (q.all) {
            hits.push_back(h);
            return m_closestHitFraction;
        }
        hits.assign(1, h);
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Finds the broadphase proxies in a box that a ray with these layers and trigger rule would test
// (the filter of RayCollector::needsCollision, without its exact box test). A height field counts
// only where its samples beneath the box rise to it. Stops at the first when `firstOnly`.
struct BoxProbe : btBroadphaseAabbCallback {
    LayerMask layers;
    bool hitTriggers = true;
    bool firstOnly = true;
    btVector3 boxMin, boxMax;
    std::vector<const void*>* found = nullptr;
    bool any = false;

    bool process(const btBroadphaseProxy* proxy) override {
        if (any && firstOnly) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!o || o->getUserIndex() == kObjectNone) return true;
        bool counts = false;
        if (o->getUserIndex() == kObjectCollider) {
            const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
            counts = (hitTriggers || !c->isTrigger) && layers.contains(c->owner->layer());
            if (counts && c->desc.kind == ShapeKind::HeightField && c->shape)
                counts = heightFieldMayReach(*c->shape, o->getWorldTransform(), boxMin, boxMax);
        } else {
            const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
            for (const ColliderSlot* c : b->parts)
                if (layers.contains(c->owner->layer())) counts = true;
        }
        if (counts) {
            any = true;
            if (found) found->push_back(o);
        }
        return !(any && firstOnly);
    }
};

} // namespace

void PhysicsWorld::prepareQueries() {
    if (topologyDirty_ || Transform::globalVersion() != syncedVersion_) syncFromScene();
    if (aabbsStale_) {
        impl_->world.updateAabbs();
        aabbsStale_ = false;
    }
}

std::vector<RaycastHit> PhysicsWorld::runRay(const RayQuery& query) {
    RayCollector cb(query);
    impl_->world.rayTest(query.from, query.to, cb);
    if (query.all) {
        std::sort(cb.hits.begin(), cb.hits.end(),
                  [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
        // One hit per collider: its nearest.
        std::vector<RaycastHit> unique;
        for (const RaycastHit& h : cb.hits)
            if (std::none_of(unique.begin(), unique.end(),
                             [&](const RaycastHit& u) { return u.collider == h.collider; }))
                unique.push_back(h);
        return unique;
    }
    return std::move(cb.hits);
}

static bool makeQuery(RayQuery& q, Vec3 origin, Vec3 direction, float maxDistance, LayerMask layers,
                      bool triggers) {
    if (!isFinite(origin) || !isFinite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f)
        return false;
    const float len = direction.length();
    if (len <= 0.00001f) return false;
    const Vec3 dir = direction / len;
    q.length = std::min(maxDistance, kFarRay);
    q.from = toBt(origin);
    q.to = toBt(origin + dir * q.length);
    q.layers = layers;
    q.hitTriggers = triggers;
    return true;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                LayerMask layers, QueryTriggers triggers) {
    RayQuery q;
    const bool hitTriggers = triggers == QueryTriggers::UseDefault ? settings_.queriesHitTriggers
                                                                   : triggers == QueryTriggers::Collide;
    if (!makeQuery(q, origin, direction, maxDistance, layers, hitTriggers)) return std::nullopt;
    prepareQueries();
    std::vector<RaycastHit> hits = runRay(q);
    if (recordRays_ && rays_.size() < 512)
        rays_.push_back({origin, hits.empty() ? fromBt(q.to) : hits.front().point, !hits.empty()});
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask layers, QueryTriggers triggers) {
    RayQuery q;
    const bool hitTriggers = triggers == QueryTriggers::UseDefault ? settings_.queriesHitTriggers
                                                                   : triggers == QueryTriggers::Collide;
    if (!makeQuery(q, origin, direction, maxDistance, layers, hitTriggers)) return {};
    q.all = true;
    prepareQueries();
    return runRay(q);
}

bool PhysicsWorld::anyColliderNear(Vec3 boxMin, Vec3 boxMax, LayerMask layers, QueryTriggers triggers) {
    if (!isFinite(boxMin) || !isFinite(boxMax)) return true;
    prepareQueries();
    BoxProbe probe;
    probe.layers = layers;
    probe.hitTriggers = triggers == QueryTriggers::UseDefault ? settings_.queriesHitTriggers
                                                              : triggers == QueryTriggers::Collide;
    probe.boxMin = toBt(boxMin);
    probe.boxMax = toBt(boxMax);
    impl_->broadphase.aabbTest(probe.boxMin, probe.boxMax, probe);
    return probe.any;
}

void PhysicsWorld::collectNear(Vec3 boxMin, Vec3 boxMax, LayerMask layers, QueryTriggers triggers,
                               Neighbourhood& out) {
    out.objects_.clear();
    out.layers_ = layers;
    out.hitTriggers_ = triggers == QueryTriggers::UseDefault ? settings_.queriesHitTriggers
                                                             : triggers == QueryTriggers::Collide;
    out.valid_ = isFinite(boxMin) && isFinite(boxMax);
    if (!out.valid_) return;
    prepareQueries();
    out.version_ = objectsVersion_;
    BoxProbe probe;
    probe.layers = layers;
    probe.hitTriggers = out.hitTriggers_;
    probe.firstOnly = false;
    probe.found = &out.objects_;
    probe.boxMin = toBt(boxMin);
    probe.boxMax = toBt(boxMax);
    impl_->broadphase.aabbTest(probe.boxMin, probe.boxMax, probe);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Neighbourhood& near, Vec3 origin, Vec3 direction,
                                                float maxDistance) {
    const QueryTriggers triggers = near.hitTriggers_ ? QueryTriggers::Collide : QueryTriggers::Ignore;
    if (!near.valid_ || near.version_ != objectsVersion_ || recordRays_)
        return raycast(origin, direction, maxDistance, near.layers_, triggers);
    RayQuery q;
    if (!makeQuery(q, origin, direction, maxDistance, near.layers_, near.hitTriggers_)) return std::nullopt;
    if (near.objects_.empty()) return std::nullopt;
    prepareQueries();
    if (near.version_ != objectsVersion_)
        return raycast(origin, direction, maxDistance, near.layers_, triggers);
    // What btCollisionWorld::rayTest does, for these objects only: the broadphase's own test of the
    // ray against each object's tree leaf (the same arithmetic, so a ray grazing a box's bounds is
    // kept or left out alike), the same filter, then the same exact test.
    RayCollector cb(q);
    btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
    from.setOrigin(q.from);
    to.setOrigin(q.to);
    btVector3 dir = q.to - q.from;
    dir.normalize();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
        signs[i] = inverse[i] < btScalar(0.0);
    }
    const btScalar lambdaMax = dir.dot(q.to - q.from);
    for (const void* p : near.objects_) {
        auto* o = const_cast<btCollisionObject*>(static_cast<const btCollisionObject*>(p));
        if (cb.m_closestHitFraction == btScalar(0)) break;
        const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
        btScalar tmin = 1.0f;
        if (!btRayAabb2(q.from, inverse, signs, bounds, tmin, 0.0f, lambdaMax)) continue;
        if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
        btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    }
    if (cb.hits.empty()) return std::nullopt;
    return cb.hits.front();
}

} // namespace kestrel
