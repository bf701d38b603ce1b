// Plain data of the physics module: collision layers and masks, the trigger treatment of queries,
// ray-cast hits, contact points and the data behind mesh and terrain colliders.
// World frame: x right, y up, z forward; metres, seconds, kilograms, newtons.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "math/Vec3.h"

namespace kestrel {

class Collider;
class RigidBody;
class SceneObject;

/// Collision layers are 0 to 31; a collider's layer is its object's layer.
inline constexpr int kLayerCount = 32;
/// Colliders on this layer are skipped by ray casts that use the default mask.
inline constexpr int kIgnoreRaycastLayer = 2;

/// A set of layers: bit n stands for layer n.
struct LayerMask {
    std::uint32_t bits = 0xffffffffu;

    static constexpr LayerMask all() { return {0xffffffffu}; }
    static constexpr LayerMask none() { return {0u}; }
    static constexpr LayerMask only(int layer) {
        return {layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u};
    }
    constexpr bool contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (bits & (1u << layer)) != 0;
    }
    constexpr bool operator==(const LayerMask&) const = default;
};

/// Every layer but the ignore-ray layer.
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};
/// A ray cast's maximum distance when it has none.
inline constexpr float kUnlimitedDistance = std::numeric_limits<float>::infinity();

/// Whether a query reports trigger colliders.
enum class QueryTriggers {
    UseDefault, ///< the world's setting (PhysicsSettings::queriesHitTriggers)
    Ignore,
    Collide,
};

/// The nearest surface a ray met.
struct RaycastHit {
    float distance = 0.0f;        ///< metres along the ray from its origin
    Vec3 point;                   ///< world
    Vec3 normal;                  ///< world, unit, facing the ray's origin
    Collider* collider = nullptr; ///< the collider hit; its object carries the name and tag
};

/// One point of a contact, seen from one of the two colliders ("this" side).
struct ContactPoint {
    Vec3 point;              ///< world, on the other collider's surface
    Vec3 normal;             ///< world, unit, from the other collider toward this one
    float separation = 0.0f; ///< metres; negative while the two overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// Triangles in the collider's own frame (metres), three indices per triangle.
struct TriangleMeshData {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
};

/// A regular grid of heights. Sample (i, j) lies at local (i * cellSize.x, heights[j * columns + i]
/// * cellSize.y, j * cellSize.z), so the field spreads over +x and +z from its object's origin.
struct HeightFieldData {
    int columns = 0;                 ///< samples along x, at least 2
    int rows = 0;                    ///< samples along z, at least 2
    Vec3 cellSize{1.0f, 1.0f, 1.0f}; ///< metres between samples on x and z; y scales the heights
    std::vector<float> heights;      ///< metres, row by row
};

} // namespace kestrel
