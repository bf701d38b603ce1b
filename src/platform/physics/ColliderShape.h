// Builds the Bullet shape of a collider from its description and keeps alive what the shape points
// into (mesh arrays, height samples). Physics module internal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btTransform.h>

#include "platform/physics/PhysicsTypes.h"

namespace kestrel {

enum class ShapeKind { Box, Sphere, Capsule, TriangleMesh, HeightField };

/// What a collider looks like in its own frame; `scale` is its object's world scale. Plain values
/// (the mesh and field by address), so it is cheap to compare every step.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 size{1.0f, 1.0f, 1.0f}; ///< box: full edge lengths, metres
    float radius = 0.5f;         ///< sphere and capsule, metres
    float height = 2.0f;         ///< capsule: end to end, metres
    int direction = 1;           ///< capsule axis: 0 = x, 1 = y, 2 = z
    bool convex = false;         ///< triangle mesh: use its convex hull
    const TriangleMeshData* mesh = nullptr;
    const HeightFieldData* heightField = nullptr;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    bool operator==(const ShapeDesc&) const = default;
};

struct ColliderShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    /// Where the Bullet shape's own origin sits in the collider's frame (height fields are centred).
    btTransform offset = btTransform::getIdentity();
    float volume = 0.0f; ///< m^3, for sharing out a body's mass
    Vec3 centroid;       ///< collider frame, metres

    /// Height fields: the highest sample of each block of kHeightBlockCells x kHeightBlockCells
    /// cells, in the Bullet shape's own frame, so that a box over the field can be ruled out without
    /// looking at its triangles.
    struct HeightBlocks {
        int columns = 0, rows = 0;        ///< samples of the field
        float cellX = 1.0f, cellZ = 1.0f; ///< metres between samples
        int blockColumns = 0, blockRows = 0;
        std::vector<float> top; ///< metres, block row by block row
        float mid = 0.0f;       ///< the shape's origin above the samples' zero, metres
    } blocks;
    static constexpr int kHeightBlockCells = 8;
};

/// Whether anything inside the world box [boxMin, boxMax] can reach the height field `shape`
/// placed at `world` (its Bullet object's transform): false only when the box lies wholly above
/// every sample beneath it (and a cell or two round it), or wholly beside the field.
bool heightFieldMayReach(const ColliderShape& shape, const btTransform& world, const btVector3& boxMin,
                         const btVector3& boxMax);

/// The shape for `desc`, or null with `problem` saying why (zero size, no triangles, a height field
/// on a moving body...). `onBody` asks for a shape a moving body can carry: a concave mesh then
/// becomes its convex hull, and `problem` carries a note while the result is still valid.
std::unique_ptr<ColliderShape> buildColliderShape(const ShapeDesc& desc, bool onBody, std::string& problem);

} // namespace kestrel
