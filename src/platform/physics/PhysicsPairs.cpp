// Keeps pairs that cannot touch out of Bullet's narrow phase. A body over a height field overlaps
// the field's bounds (the whole level) wherever it flies, so Bullet would test each of its parts
// against the triangles beneath it every step; a body well above every sample beneath it is left
// out when skipping the test changes nothing: the pair's contact manifolds hold no points, the
// body's parts are the same as at the last test, and every part stays within the field's bounds
// (so Bullet would neither make nor drop a part's algorithm).
#include <algorithm>

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include "platform/physics/PhysicsInternal.h"

namespace kestrel {
namespace {

// Metres between a body's bounds and the highest sample beneath them before the pair is left out:
// far beyond Bullet's contact thresholds and collision margins.
constexpr float kClearance = 0.5f;

const ColliderSlot* heightFieldOf(const btCollisionObject* o) {
    if (!o || o->getUserIndex() != kObjectCollider) return nullptr;
    const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
    return c->desc.kind == ShapeKind::HeightField && c->shape && !c->body ? c : nullptr;
}

bool within(const btVector3& lo, const btVector3& hi, const btVector3& outerLo, const btVector3& outerHi,
            float margin) {
    for (int i = 0; i < 3; ++i)
        if (lo[i] < outerLo[i] + margin || hi[i] > outerHi[i] - margin) return false;
    return true;
}

bool noContactPoints(btCollisionAlgorithm& algorithm, btManifoldArray& scratch) {
    scratch.resize(0);
    algorithm.getAllContactManifolds(scratch);
    for (int i = 0; i < scratch.size(); ++i)
        if (scratch[i]->getNumContacts() > 0) return false;
    return true;
}

} // namespace

bool PairDispatcher::canSkip(btBroadphasePair& pair) {
    if (!pair.m_algorithm) return false; // Bullet makes the pair's algorithm (and manifolds) first
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btBroadphaseProxy* fieldProxy = pair.m_pProxy1;
    const btBroadphaseProxy* bodyProxy = pair.m_pProxy0;
    const ColliderSlot* field = heightFieldOf(b);
    const btCollisionObject* body = a;
    if (!field) {
        field = heightFieldOf(a);
        body = b;
        std::swap(fieldProxy, bodyProxy);
    }
    if (!field || !body || body->getUserIndex() != kObjectBody) return false;
    const btCollisionShape* shape = body->getCollisionShape();
    if (!shape || !shape->isCompound()) return false;
    const int revision = static_cast<const btCompoundShape*>(shape)->getUpdateRevision();

    auto record = std::find_if(tested_.begin(), tested_.end(),
                               [&](const Tested& t) { return t.body == body && t.field == field; });
    if (record == tested_.end() || record->revision != revision) return false;
    // The field's bounds are those Bullet's compound test uses; the body's are its broadphase bounds
    // (its parts' bounds, widened by the contact threshold).
    const btVector3 lo = bodyProxy->m_aabbMin, hi = bodyProxy->m_aabbMax;
    if (!within(lo, hi, fieldProxy->m_aabbMin, fieldProxy->m_aabbMax, kClearance)) return false;
    const btVector3 reach(lo.x(), lo.y() - kClearance, lo.z());
    if (!field->object || heightFieldMayReach(*field->shape, field->object->getWorldTransform(), reach, hi))
        return false;
    return noContactPoints(*pair.m_algorithm, scratch_);
}

void PairDispatcher::noteTested(btBroadphasePair& pair) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const ColliderSlot* field = heightFieldOf(b);
    const btCollisionObject* body = a;
    if (!field) {
        field = heightFieldOf(a);
        body = b;
    }
    if (!field || !body || body->getUserIndex() != kObjectBody || !body->getCollisionShape() ||
        !body->getCollisionShape()->isCompound())
        return;
    const int revision = static_cast<const btCompoundShape*>(body->getCollisionShape())->getUpdateRevision();
    auto record = std::find_if(tested_.begin(), tested_.end(),
                               [&](const Tested& t) { return t.body == body && t.field == field; });
    if (record == tested_.end()) record = tested_.insert(tested_.end(), Tested{body, field, revision});
    record->revision = revision;
}

void PairDispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
    auto& self = static_cast<PairDispatcher&>(dispatcher);
    if (self.canSkip(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (pair.m_algorithm) self.noteTested(pair);
}

} // namespace kestrel
