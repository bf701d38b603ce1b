// The rigid-body world over the Bullet solver: it mirrors the scene's rigid bodies, colliders and
// wheels, steps them at a fixed rate, reports the contacts that began in each step to the objects'
// behaviours, and answers ray casts. The host engine steps it from its frame loop:
//
//     for each step due { behaviours' onPhysicsStep; world.step(dt); world.dispatchContacts(); }
//
// Behaviours register themselves (RigidBody, Collider, WheelCollider) while they are live; game
// code reaches the world through Context::physics. Everything runs on the calling thread, and two
// runs with identical inputs give identical trajectories.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "math/Color.h"
#include "math/Ray.h"
#include "math/Vec3.h"
#include "platform/physics/PhysicsTypes.h"

namespace kestrel {

class Collider;
class RigidBody;
class WheelCollider;
struct BodySlot;
struct ColliderSlot;
struct RayQuery;
struct BoxQuery;

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f}; ///< m/s^2
    /// Whether ray casts report triggers when the caller leaves it to the world.
    bool queriesHitTriggers = true;
    int solverIterations = 10;
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& settings() const { return settings_; }
    Vec3 gravity() const { return settings_.gravity; }
    void setGravity(Vec3 metresPerSecondSquared);
    void setQueriesHitTriggers(bool hit) { settings_.queriesHitTriggers = hit; }

    /// One solver step of `dt` seconds: takes up transforms and settings changed by code, runs the
    /// wheels, integrates the forces added since the last step, moves the objects to their bodies
    /// and collects the contacts that began. A step that is not positive and finite is reported
    /// once and skipped.
    void step(float dt);
    /// Hands the last step's new contacts to the behaviours of the objects involved: trigger enter
    /// and collision enter, each once per pair. A collider that left the world since (disabled,
    /// deactivated, destroyed) gets none. Each contact is dispatched once.
    void dispatchContacts();
    std::uint64_t stepCount() const { return stepCount_; }

    /// The nearest hit along a unit direction within maxDistance (metres, or unlimited) among the
    /// colliders on the layers of `layers`. A ray that starts inside a collider does not hit it.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kUnlimitedDistance,
                                      LayerMask layers = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseDefault);
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = kUnlimitedDistance,
                                      LayerMask layers = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseDefault) {
        return raycast(ray.origin, ray.direction, maxDistance, layers, triggers);
    }
    /// Whether any collider on the layers of `layers` that a ray cast with the same arguments could
    /// hit has its broadphase bounds overlapping the world box [boxMin, boxMax] (metres). The bounds
    /// are loose, so true promises nothing; false means that no ray lying inside the box hits
    /// anything: a cheap test before a batch of short probes.
    bool anyColliderNear(Vec3 boxMin, Vec3 boxMax, LayerMask layers = kDefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::UseDefault);

    /// What a batch of short rays lying inside one world box could hit, found once for all of them
    /// (a wing's ground probes): the colliders whose bounds overlap the box, height fields only where
    /// a sample beneath the box rises to it (a coarse grid of their highest samples is kept).
    class Neighbourhood {
      public:
        /// True when no ray inside the box can hit anything.
        bool empty() const { return objects_.empty() && valid_; }
        /// False until collected, and for a box that was not finite.
        bool valid() const { return valid_; }

      private:
        friend class PhysicsWorld;
        std::vector<const void*> objects_; // Bullet objects
        LayerMask layers_;
        bool hitTriggers_ = true;
        bool valid_ = false;
        std::uint64_t version_ = 0;
    };
    /// Fills `out` for the box [boxMin, boxMax] (metres) and the ray arguments given; a box that is
    /// not finite leaves it not valid, and rays through it then search the whole world.
    void collectNear(Vec3 boxMin, Vec3 boxMax, LayerMask layers, QueryTriggers triggers, Neighbourhood& out);
    /// raycast() with the layers and trigger rule `near` was collected with, looking only among the
    /// colliders it holds: the same answer as raycast() for a ray that lies inside its box.
    std::optional<RaycastHit> raycast(const Neighbourhood& near, Vec3 origin, Vec3 direction,
                                      float maxDistance);
    /// Every collider the ray meets, nearest first, one hit per collider.
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kUnlimitedDistance,
                                       LayerMask layers = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseDefault);

    /// Lines for a debug view (world metres): collider outlines (static green, bodies yellow,
    /// triggers cyan), each body's centre of mass, the wheels' suspensions and ground contacts,
    /// and the ray casts since the last call (red to a hit, grey when they missed). Ray casts are
    /// recorded only while something calls this every frame.
    using DebugLine = std::function<void(Vec3 from, Vec3 to, Color color)>;
    void drawDebug(const DebugLine& line);

    /// Takes up transforms, colliders and settings changed by code since the last look. step() and
    /// the queries do this themselves.
    void syncFromScene();

    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t colliderCount() const { return colliders_.size(); }

    // Registration, used by the behaviours themselves.
    void add(RigidBody& body);
    void remove(RigidBody& body);
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(WheelCollider& wheel);
    void remove(WheelCollider& wheel);

    /// Applies a change of a body's centre of mass or inertia at once (RigidBody's setters).
    void refreshMass(RigidBody& body);

    /// Bullet's side, for the module's own sources.
    struct Impl;
    Impl& impl() { return *impl_; }
    std::vector<RaycastHit> runRay(const RayQuery& query);

    /// A contact waiting for dispatch (module internal).
    struct ContactRecord;

  private:
    void rebuildTopology();
    void syncBody(BodySlot& b);
    void syncStatic(ColliderSlot& c);
    void rebuildBody(BodySlot& b);
    void updateMassProperties(BodySlot& b, bool keepVelocityOfMaterial);
    void stepWheels(float dt);
    // The phases of stepWheels: cast every suspension; push each wheel on the ground up and set up
    // its tyre; solve the tyre impulses body by body.
    struct WheelContact;
    struct WheelTyre;
    std::vector<WheelContact> castSuspensions(float dt);
    /// Appends the objects that a ray lying inside the box of `q` could hit: those whose broadphase
    /// bounds overlap the box and that pass the ray's filter, height fields only where a sample
    /// beneath the box rises to it. Static ones are looked up in a grid of the statics' bounds.
    void gatherNear(const BoxQuery& q, std::vector<const void*>& out);
    void refreshStaticGrid();
    std::vector<WheelTyre> loadSuspensions(const std::vector<WheelContact>& contacts, float dt);
    void solveTyres(std::vector<WheelTyre>& tyres, float dt);
    void collectContacts();
    void prepareQueries();
    void forgetContactsOf(std::uint64_t id, const Collider* collider);
    bool buildShape(ColliderSlot& c, bool onBody);
    void attachStatic(ColliderSlot& c);
    void detachStatic(ColliderSlot& c);

    PhysicsSettings settings_;
    std::unique_ptr<Impl> impl_;
    std::vector<std::unique_ptr<BodySlot>> bodies_;
    std::vector<std::unique_ptr<ColliderSlot>> colliders_;
    std::vector<WheelCollider*> wheels_;
    bool topologyDirty_ = false;
    /// Changes whenever a Bullet object joins or leaves the world (Neighbourhood checks it).
    std::uint64_t objectsVersion_ = 0;
    /// Grows whenever a static collider's bounds are set again (it moved).
    std::uint64_t staticMoves_ = 0;
    /// Transform::mirroredVersion() when the scene was last looked at, or when the objects were
    /// last moved to their bodies right after a look.
    std::uint64_t syncedVersion_ = ~0ull;
    bool aabbsStale_ = false;
    std::uint64_t nextId_ = 1;
    std::uint64_t stepCount_ = 0;
    bool reportedStep_ = false;
    bool dispatching_ = false;
    std::vector<ContactRecord> events_;
    struct RecordedRay {
        Vec3 from, to;
        bool hit;
    };
    std::vector<RecordedRay> rays_;
    bool recordRays_ = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> touching_;
};

} // namespace kestrel
