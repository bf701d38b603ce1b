// Colliders: the shapes the solver sees. A collider on an object with a RigidBody, or below one,
// is part of that body's compound shape; a collider without a body above it is static. A trigger
// reports overlaps (onTriggerEnter) and pushes nothing. The layer and the tag are the object's.
//
//     object.addBehaviour<BoxCollider>().size = {2, 1, 4};
//
// Sizes are in the object's own frame and scale with it. A collider takes part while it is live
// (enabled, on an active object) and its shape is valid; a zero-size shape is reported once and
// left out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class PhysicsWorld;
struct ColliderSlot;
struct ShapeDesc;

class Collider : public Behaviour {
  public:
    ~Collider() override;

    /// Reports overlaps instead of touching.
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in the object's frame (scaled with it), metres.
    Vec3 center{0, 0, 0};

    /// The body this collider is part of, or null when static (or not in a world).
    RigidBody* attachedRigidBody() const;
    /// Whether the solver and the queries see this collider now.
    bool inWorld() const { return slot_ != nullptr; }
    int layer() const;

    /// What the shape looks like (kind and sizes, before the object's scale).
    virtual void describe(ShapeDesc& out) const = 0;
    /// Call after changing the shape's data or size from code. Colliders of a body, and static
    /// colliders whose object moved, re-read their sizes by themselves; a static collider that stays
    /// where it is is not looked at again (there are hundreds in a level, every step).
    void shapeChanged() { ++shapeRevision_; }
    std::uint32_t shapeRevision() const { return shapeRevision_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    ColliderSlot* slot_ = nullptr;
    std::uint32_t shapeRevision_ = 0;
};

class BoxCollider : public Collider {
  public:
    /// Full edge lengths, metres.
    Vec3 size{1, 1, 1};
    void describe(ShapeDesc& out) const override;
};

class SphereCollider : public Collider {
  public:
    /// Metres; scaled by the largest axis of the object's scale.
    float radius = 0.5f;
    void describe(ShapeDesc& out) const override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f; ///< metres
    float height = 2.0f; ///< end to end including both caps, metres
    int direction = 1;   ///< the axis it lies along: 0 = x, 1 = y, 2 = z
    void describe(ShapeDesc& out) const override;
};

/// A triangle mesh. Static meshes collide on their triangles (both faces); a mesh on a moving
/// body, or one marked convex, uses its convex hull.
class MeshCollider : public Collider {
  public:
    bool convex = false;
    /// Scene data: vertex positions (object frame, metres) and three indices per triangle.
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    /// Replaces the mesh (from code: a generated or loaded mesh).
    void setMesh(std::shared_ptr<const TriangleMeshData> mesh);
    const std::shared_ptr<const TriangleMeshData>& mesh() const;
    void describe(ShapeDesc& out) const override;

  private:
    mutable std::shared_ptr<const TriangleMeshData> mesh_;
    mutable std::uint32_t builtRevision_ = ~0u;
    bool fromCode_ = false;
};

/// Terrain: a height field, static only.
class TerrainCollider : public Collider {
  public:
    int columns = 0;            ///< samples along x
    int rows = 0;               ///< samples along z
    Vec3 cellSize{1, 1, 1};     ///< metres between samples on x and z; y scales the heights
    std::vector<float> heights; ///< metres, row by row (heights[j * columns + i])

    void setHeightField(std::shared_ptr<const HeightFieldData> field);
    const std::shared_ptr<const HeightFieldData>& heightField() const;
    void describe(ShapeDesc& out) const override;

  private:
    mutable std::shared_ptr<const HeightFieldData> field_;
    mutable std::uint32_t builtRevision_ = ~0u;
    bool fromCode_ = false;
};

} // namespace kestrel
