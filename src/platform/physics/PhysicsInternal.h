// The physics module's own records behind the behaviours: one per registered body and collider,
// and the Bullet world. Not for use outside src/platform/physics.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsWorld.h"

namespace kestrel {

/// Who may pair with whom in the broadphase. Static colliders never pair with one another.
enum FilterGroup : int {
    kGroupBody = 1,          ///< a body's compound of solid colliders
    kGroupStatic = 2,        ///< a static solid collider
    kGroupStaticTrigger = 4, ///< a static trigger
    kGroupBodyTrigger = 8,   ///< a trigger riding on a body
};
inline constexpr int kMaskBody = kGroupBody | kGroupStatic | kGroupStaticTrigger | kGroupBodyTrigger;
inline constexpr int kMaskStatic = kGroupBody | kGroupBodyTrigger;

/// What a btCollisionObject's user index says its user pointer is.
enum ObjectKind : int { kObjectNone = 0, kObjectBody = 1, kObjectCollider = 2 };

struct BodySlot;

struct ColliderSlot {
    Collider* owner = nullptr;
    std::uint64_t id = 0;
    ShapeDesc desc;
    std::uint32_t revision = 0;
    bool isTrigger = false;
    Vec3 center{0, 0, 0};
    /// Null while the shape is degenerate: the collider then touches nothing.
    std::unique_ptr<ColliderShape> shape;
    bool shapeOnBody = false;
    bool reportedShape = false;

    /// The body whose compound (or trigger set) this collider is part of; null when static.
    BodySlot* body = nullptr;
    /// Solid colliders of a body: index in its compound, or -1.
    int childIndex = -1;
    /// Pose of the shape's origin in the body frame (colliders of a body).
    btTransform local = btTransform::getIdentity();
    /// What `local` was worked out from (solid colliders of a body): the largest local stamp of
    /// the transforms from the collider's object up to the body's, the scene's shape and the body's
    /// scale. While all three stay, `local` stands.
    bool localKnown = false;
    std::uint64_t localStamp = 0;
    std::uint64_t localStructure = 0;
    Vec3 localBodyScale{0, 0, 0};
    /// Statics and triggers on bodies have an object of their own.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    /// Static colliders: the transform version last mirrored.
    std::uint64_t seenVersion = ~0ull;
};

struct BodySlot {
    RigidBody* owner = nullptr;
    std::uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    bool inWorld = false;
    /// Solid colliders and triggers riding on the body, in registration order.
    std::vector<ColliderSlot*> solids;
    std::vector<ColliderSlot*> triggers;
    /// The solid colliders with a valid shape, in compound order.
    std::vector<ColliderSlot*> parts;
    bool needsRebuild = true;
    bool massDirty = true;

    /// The centre-of-mass frame (principal axes) within the body frame.
    btTransform comFrame = btTransform::getIdentity();
    /// What the settings were when last applied.
    float appliedMass = 1.0f;
    bool appliedKinematic = false;
    bool appliedGravity = true;
    bool reportedMass = false;
    bool reportedDamping = false;
    bool reportedState = false;
    bool reportedPose = false;

    /// The pose last written to (or read from) the object, and the transform version then.
    Vec3 seenPosition;
    Quat seenRotation;
    std::uint64_t seenVersion = ~0ull;

    /// State at the start of the last step: for the speed of new contacts and to undo a step that
    /// left the body with values that are not finite.
    btTransform lastTransform = btTransform::getIdentity();
    btVector3 lastVelocity{0, 0, 0};
    btVector3 lastAngularVelocity{0, 0, 0};

    /// World pose of the body frame.
    btTransform bodyPose() const { return body->getWorldTransform() * comFrame.inverse(); }
    bool dynamic() const { return !appliedKinematic; }
};

/// One manifold point of a step between the colliders of two sides, ka < kb (contact collection).
struct ContactPointRef {
    std::uint64_t ka, kb;
    ColliderSlot* a;
    ColliderSlot* b;
    const btManifoldPoint* point;
    bool swapped; ///< a is the manifold's second object
    bool trigger;
    std::size_t order;
};

/// Bullet's dispatcher with a near callback that keeps pairs that cannot touch out of the narrow
/// phase (PhysicsPairs.cpp).
class PairDispatcher : public btCollisionDispatcher {
  public:
    explicit PairDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&PairDispatcher::nearCallback);
    }

  private:
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool canSkip(btBroadphasePair& pair);
    void noteTested(btBroadphasePair& pair);
    // A body's compound against a height field: the compound's revision when Bullet last tested them.
    struct Tested {
        const btCollisionObject* body;
        const ColliderSlot* field;
        int revision;
    };
    std::vector<Tested> tested_;
    btManifoldArray scratch_;
};

/// The static objects (colliders not on a body) by the cells of a grid over the ground plane that
/// their broadphase bounds overlap, so that a small box finds its candidates without walking the
/// broadphase. Built again whenever a static joins, leaves or moves: a static's bounds in the
/// broadphase change only then. Objects over very many cells (a level's terrain, a long runway) are
/// kept apart and looked at for every box.
struct StaticGrid {
    static constexpr float kCell = 32.0f; ///< metres
    static constexpr long kMaxCellsPerObject = 64;
    static constexpr long kMaxCellsPerBox = 64; ///< a larger box looks at every static
    std::uint64_t objectsVersion = ~0ull;
    std::uint64_t moves = ~0ull;
    std::unordered_map<std::uint64_t, std::vector<const btCollisionObject*>> cells;
    std::vector<const btCollisionObject*> wide;
    std::vector<const btCollisionObject*> all;
    /// Whether a body (or a trigger riding on one) sits in the broadphase's tree of fixed objects,
    /// as looked at in a step for a set of objects.
    bool anyFixedBody = true;
    std::uint64_t fixedBodiesStep = ~0ull;
    std::uint64_t fixedBodiesVersion = ~0ull;
};

/// A ray cast with the world's rules: layers, triggers, one body left out (a wheel's own).
struct RayQuery {
    btVector3 from, to;
    float length = 0.0f;
    LayerMask layers = kDefaultRaycastLayers;
    bool hitTriggers = true;
    const BodySlot* exclude = nullptr;
    bool all = false;
};

/// A box that short rays lie in, with the rules of those rays (PhysicsWorld::gatherNear).
struct BoxQuery {
    btVector3 lo, hi;
    LayerMask layers = kDefaultRaycastLayers;
    bool hitTriggers = true;
    const BodySlot* exclude = nullptr;
};

/// A wheel's suspension ray in a step, and the group of rays (one body's, on the same layers) that
/// share one look-up of what they could hit.
struct WheelCast {
    WheelCollider* wheel;
    RayQuery q;
    std::size_t group;
};
struct WheelCastGroup {
    BoxQuery box;
    bool finite = true;
    std::vector<const void*> objects;
};

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    PairDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<ContactPointRef> points; ///< scratch, kept to spare allocations
    StaticGrid statics;
    std::vector<WheelCast> wheelCasts;       ///< scratch of castSuspensions
    std::vector<WheelCastGroup> wheelGroups; ///< scratch of castSuspensions; a group's list keeps its room
};

/// A contact that began in the last step, kept until it is dispatched. Its colliders are nulled
/// when one of them leaves the world first.
struct PhysicsWorld::ContactRecord {
    bool trigger = false;
    Collider* a = nullptr;
    Collider* b = nullptr;
    std::vector<ContactPoint> pointsA; ///< seen from a
    std::vector<ContactPoint> pointsB; ///< seen from b
    /// Velocity of b relative to a at the first point, before the step (m/s).
    Vec3 relativeVelocity{0, 0, 0};
};

/// How a ray cast among some objects came out.
enum class RayAmong { Missed, Hit, Tied };
/// The nearest hit of a single ray (not `all`) among `objects`, found with each object's own test as
/// btCollisionWorld::rayTest runs it (the broadphase's test of the ray against the object's bounds,
/// the query's filter, the exact test). The world's cast keeps the first nearest hit in its tree's
/// order, so this answers the same whatever the order of `objects` while one object alone holds the
/// nearest hit: Tied says that two objects were hit at the very same point of the ray, and the
/// caller then asks the world.
RayAmong nearestAmong(const RayQuery& q, const std::vector<const void*>& objects, RaycastHit& hit);

/// The collider a compound child or a collider's own object stands for.
ColliderSlot* colliderOf(const btCollisionObject* object, int childIndex);

} // namespace kestrel
