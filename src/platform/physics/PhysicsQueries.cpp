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
    std::vector<RaycastHit> hits; ///< every hit, for a query of all
    std::optional<RaycastHit> nearest;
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
        nearest = h;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Whether a ray lying inside the box [boxMin, boxMax] with these layers and trigger rule may hit
// the object (the filter of RayCollector::needsCollision, without its exact box test): a height field
// counts only where its samples beneath the box rise to it.
bool mayCountInBox(const btCollisionObject& o, LayerMask layers, bool hitTriggers, const btVector3& boxMin,
                   const btVector3& boxMax) {
    if (o.getUserIndex() == kObjectCollider) {
        const auto* c = static_cast<const ColliderSlot*>(o.getUserPointer());
        if (!(hitTriggers || !c->isTrigger) || !layers.contains(c->owner->layer())) return false;
        if (c->desc.kind == ShapeKind::HeightField && c->shape)
            return heightFieldMayReach(*c->shape, o.getWorldTransform(), boxMin, boxMax);
        return true;
    }
    if (o.getUserIndex() != kObjectBody) return false;
    const auto* b = static_cast<const BodySlot*>(o.getUserPointer());
    for (const ColliderSlot* c : b->parts)
        if (layers.contains(c->owner->layer())) return true;
    return false;
}

// Finds whether any broadphase proxy in a box passes mayCountInBox.
struct BoxProbe : btBroadphaseAabbCallback {
    LayerMask layers;
    bool hitTriggers = true;
    btVector3 boxMin, boxMax;
    bool any = false;

    bool process(const btBroadphaseProxy* proxy) override {
        if (any) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o && mayCountInBox(*o, layers, hitTriggers, boxMin, boxMax)) any = true;
        return !any;
    }
};

// The bounds the broadphase tests rays and boxes against: the object's leaf in its tree.
const btDbvtVolume* leafVolume(const btCollisionObject& o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
    return proxy && proxy->leaf ? &proxy->leaf->volume : nullptr;
}

// Cells of the static grid along one axis; false when the range is not finite or too wide for ints.
bool cellRange(float lo, float hi, long& first, long& last) {
    const float a = lo * (1.0f / StaticGrid::kCell), b = hi * (1.0f / StaticGrid::kCell);
    if (!(a >= -1e9f && b <= 1e9f && a <= b)) return false;
    // Rounded down: the same cells for the grid and for the boxes looked up in it.
    first = long(a) - (a < float(long(a)) ? 1 : 0);
    last = long(b) - (b < float(long(b)) ? 1 : 0);
    return true;
}

std::uint64_t cellKey(long x, long z) {
    return (std::uint64_t(std::uint32_t(std::int32_t(x))) << 32) | std::uint32_t(std::int32_t(z));
}

} // namespace

void PhysicsWorld::prepareQueries() {
    if (topologyDirty_ || Transform::mirroredVersion() != syncedVersion_) syncFromScene();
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
    if (!cb.nearest) return {};
    return {*cb.nearest};
}

RayAmong nearestAmong(const RayQuery& q, const std::vector<const void*>& objects, RaycastHit& hit) {
    if (objects.empty()) return RayAmong::Missed;
    // The set-up of btCollisionWorld::rayTest's own ray callback: the same segment, direction and
    // reach, so each object's bounds pass or fail alike.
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
    // Each object is cast on its own. Within one object its first nearest hit wins, however far the
    // hits of other objects reach (every hit not nearer than the best so far is turned down), so
    // the nearest of the objects' own answers is the world's answer unless two objects share it.
    RayAmong outcome = RayAmong::Missed;
    btScalar best = 1.0f;
    for (const void* p : objects) {
        auto* o = const_cast<btCollisionObject*>(static_cast<const btCollisionObject*>(p));
        const btDbvtVolume* volume = leafVolume(*o);
        if (!volume) continue;
        const btVector3 bounds[2] = {volume->Mins(), volume->Maxs()};
        btScalar tmin = 1.0f;
        if (!btRayAabb2(q.from, inverse, signs, bounds, tmin, 0.0f, lambdaMax)) continue;
        RayCollector cb(q);
        if (cb.needsCollision(o->getBroadphaseHandle()))
            btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb);
        if (!cb.nearest) continue;
        if (outcome == RayAmong::Missed || cb.m_closestHitFraction < best) {
            outcome = RayAmong::Hit;
            best = cb.m_closestHitFraction;
            hit = *cb.nearest;
        } else if (cb.m_closestHitFraction == best) {
            outcome = RayAmong::Tied;
        }
    }
    return outcome;
}

void PhysicsWorld::refreshStaticGrid() {
    StaticGrid& g = impl_->statics;
    if (g.objectsVersion == objectsVersion_ && g.moves == staticMoves_) return;
    g.objectsVersion = objectsVersion_;
    g.moves = staticMoves_;
    for (auto& cell : g.cells)
        cell.second.clear();
    g.wide.clear();
    g.all.clear();
    for (const auto& cp : colliders_) {
        const ColliderSlot& c = *cp;
        if (c.body || !c.object || !c.objectInWorld) continue;
        const btCollisionObject* o = c.object.get();
        const btDbvtVolume* v = leafVolume(*o);
        if (!v) continue;
        g.all.push_back(o);
        long x0, x1, z0, z1;
        if (!cellRange(v->Mins().x(), v->Maxs().x(), x0, x1) ||
            !cellRange(v->Mins().z(), v->Maxs().z(), z0, z1) ||
            (x1 - x0 + 1) * (z1 - z0 + 1) > StaticGrid::kMaxCellsPerObject) {
            g.wide.push_back(o);
            continue;
        }
        for (long x = x0; x <= x1; ++x)
            for (long z = z0; z <= z1; ++z)
                g.cells[cellKey(x, z)].push_back(o);
    }
}

namespace {

// Adds the objects a box search finds to its list: those whose broadphase bounds overlap the box and
// that pass the ray's filter.
struct BoxGather : btDbvt::ICollide {
    const BoxQuery& q;
    btDbvtVolume box;
    std::vector<const void*>& out;
    std::size_t first;
    BoxGather(const BoxQuery& query, std::vector<const void*>& list)
        : q(query), box(btDbvtVolume::FromMM(query.lo, query.hi)), out(list), first(list.size()) {}

    void consider(const btCollisionObject* o, bool once) {
        const btDbvtVolume* v = leafVolume(*o);
        if (!v || !Intersect(*v, box)) return;
        if (!once && std::find(out.begin() + std::ptrdiff_t(first), out.end(), o) != out.end()) return;
        if (mayCountInBox(*o, q.layers, q.hitTriggers, q.lo, q.hi)) out.push_back(o);
    }
    // A leaf of the broadphase's tree of moving objects: bodies and the triggers riding on them.
    void Process(const btDbvtNode* leaf) override {
        const auto* o = static_cast<const btCollisionObject*>(
            static_cast<const btDbvtProxy*>(leaf->data)->m_clientObject);
        if (!o) return;
        if (o->getUserIndex() == kObjectBody) {
            if (static_cast<const BodySlot*>(o->getUserPointer()) != q.exclude) consider(o, true);
        } else if (o->getUserIndex() == kObjectCollider) {
            const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
            if (c->body && c->body != q.exclude) consider(o, true);
        }
    }
};

bool inFixedSet(const btCollisionObject& o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
    return proxy && proxy->stage == btDbvtBroadphase::STAGECOUNT;
}

} // namespace

void PhysicsWorld::gatherNear(const BoxQuery& q, std::vector<const void*>& out) {
    refreshStaticGrid();
    const StaticGrid& g = impl_->statics;
    BoxGather gather(q, out);
    long x0, x1, z0, z1;
    if (cellRange(q.lo.x(), q.hi.x(), x0, x1) && cellRange(q.lo.z(), q.hi.z(), z0, z1) &&
        (x1 - x0 + 1) * (z1 - z0 + 1) <= StaticGrid::kMaxCellsPerBox) {
        const bool oneCell = x0 == x1 && z0 == z1;
        for (long x = x0; x <= x1; ++x)
            for (long z = z0; z <= z1; ++z) {
                const auto cell = g.cells.find(cellKey(x, z));
                if (cell == g.cells.end()) continue;
                for (const btCollisionObject* o : cell->second)
                    gather.consider(o, oneCell);
            }
        for (const btCollisionObject* o : g.wide)
            gather.consider(o, true);
    } else {
        for (const btCollisionObject* o : g.all)
            gather.consider(o, true);
    }
    // Bodies move every step, so the broadphase keeps them in its tree of moving objects, which is
    // searched for them (statics that moved lately sit there too, and were found above). One that
    // has not moved for a while has gone over to the tree of fixed objects and is looked at here.
    const btDbvt& moving = impl_->broadphase.m_sets[btDbvtBroadphase::DYNAMIC_SET];
    if (moving.m_root) moving.collideTV(moving.m_root, gather.box, gather);
    // Objects go over to the fixed tree only in the broadphase's pass of a step, so whether any body
    // did is looked at once a step (bodies never sleep, so none does while its bounds are sound).
    StaticGrid& marks = impl_->statics;
    if (marks.fixedBodiesStep != stepCount_ || marks.fixedBodiesVersion != objectsVersion_) {
        marks.fixedBodiesStep = stepCount_;
        marks.fixedBodiesVersion = objectsVersion_;
        marks.anyFixedBody = false;
        for (const auto& bp : bodies_) {
            marks.anyFixedBody = marks.anyFixedBody || (bp->inWorld && inFixedSet(*bp->body));
            for (const ColliderSlot* t : bp->triggers)
                marks.anyFixedBody =
                    marks.anyFixedBody || (t->object && t->objectInWorld && inFixedSet(*t->object));
        }
    }
    if (!marks.anyFixedBody) return;
    for (const auto& bp : bodies_) {
        const BodySlot& b = *bp;
        if (&b == q.exclude) continue;
        if (b.inWorld && inFixedSet(*b.body)) gather.consider(b.body.get(), true);
        for (const ColliderSlot* t : b.triggers)
            if (t->object && t->objectInWorld && inFixedSet(*t->object))
                gather.consider(t->object.get(), true);
    }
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
    BoxQuery q;
    q.lo = toBt(boxMin);
    q.hi = toBt(boxMax);
    q.layers = layers;
    q.hitTriggers = out.hitTriggers_;
    gatherNear(q, out.objects_);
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
    RaycastHit hit;
    switch (nearestAmong(q, near.objects_, hit)) {
    case RayAmong::Missed:
        return std::nullopt;
    case RayAmong::Hit:
        return hit;
    case RayAmong::Tied:
        break;
    }
    std::vector<RaycastHit> hits = runRay(q);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

} // namespace kestrel
