// Triangle mesh data in the mesh's own (local) frame: positions, normals, texture coordinates and
// triangle indices. Pure CPU data, so meshes work headless; the GL renderer uploads a mesh again
// whenever its version changes (after any setter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/data/AssetStore.h"

namespace kestrel {

/// Axis-aligned box in the mesh's local frame (metres).
struct MeshBounds {
    Vec3 min{};
    Vec3 max{};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

class Mesh {
  public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    int vertexCount() const { return static_cast<int>(positions_.size()); }
    /// The vertex positions; runs a pending position writer first (see requestPositions).
    const std::vector<Vec3>& positions() const {
        if (writePending_) runPositionWriter();
        return positions_;
    }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    /// Replaces the vertex positions and recomputes the bounds from them. A different count drops
    /// normals and uvs that no longer match.
    void setPositions(std::vector<Vec3> positions);
    /// The positions to overwrite in place, keeping their count (no allocation): for meshes rewritten
    /// every frame. Bounds are not recomputed; set them (setBounds) or call recalculateBounds.
    Vec3* editPositions() {
        if (writePending_) runPositionWriter();
        ++version_;
        return positions_.data();
    }

    /// Overwrites the positions in place (their count given, unchanged), run by requestPositions.
    using PositionWriter = std::function<void(Vec3* positions, std::size_t count)>;
    /// For a mesh rewritten every frame that nothing may read in that frame (a shadow drawn only
    /// with a window): the writer is kept, and each requestPositions marks the mesh changed and runs
    /// it at the first read of the positions after (positions(), editPositions, copies, appends, the
    /// renderer's upload), so a frame nobody looks at costs nothing. A request not run yet is
    /// dropped by setPositions and by another request.
    void setPositionWriter(PositionWriter writer) {
        writer_ = std::move(writer);
        writePending_ = false;
    }
    void requestPositions() {
        writePending_ = static_cast<bool>(writer_);
        ++version_;
    }
    void setNormals(std::vector<Vec3> normals);
    void setUvs(std::vector<Vec2> uvs);
    void setIndices(std::vector<uint32_t> indices);

    /// Smooth normals from the triangles (area weighted).
    void recalculateNormals();
    /// Bounds from the vertex positions.
    void recalculateBounds();
    const MeshBounds& bounds() const { return bounds_; }
    /// Sets fixed bounds (kept until the next setPositions or recalculateBounds).
    void setBounds(MeshBounds bounds) { bounds_ = bounds; }

    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }

    /// Unique per mesh object (copies get a new id); identifies GPU buffers.
    uint64_t id() const { return id_; }
    /// Grows on every change of vertex or index data.
    uint64_t version() const { return version_; }

    /// Appends another mesh transformed by a matrix (used to build models out of parts).
    void append(const Mesh& other, const Mat4& transform);

  private:
    void runPositionWriter() const;

    std::string name_;
    // Mutable for the deferred writer only: a pending write happens at the first read.
    mutable std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<uint32_t> indices_;
    MeshBounds bounds_;
    uint64_t id_;
    uint64_t version_ = 1;
    PositionWriter writer_;
    mutable bool writePending_ = false;
};

/// Mesh files: Wavefront OBJ (v, vt, vn, f; polygons are fanned into triangles; coordinates are taken
/// as they are in the world frame), or JSON {"positions": [x, y, z, ...], "normals": [...], "uvs": [u, v,
/// ...], "indices": [...]}. Missing normals are computed from the triangles (clockwise seen from outside).
template <> struct AssetLoader<Mesh> {
    static Result<Asset<Mesh>> load(const std::filesystem::path& file, AssetStore&);
};

} // namespace kestrel
