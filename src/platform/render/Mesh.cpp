/*
 * Holds the out-of-line part of a CPU triangle mesh: replacing vertex data, deriving normals and
 * bounds, and merging meshes. Methods that read vertex positions call positions() first, so a
 * write deferred by requestPositions has run by then. Changes to vertex or index data raise
 * version_, while id_ stays with the object.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>

namespace kestrel {

namespace {
uint64_t nextMeshId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
} // namespace

Mesh::Mesh() : id_(nextMeshId()) {}

// The copy gets finished positions, but neither the writer nor its request. As this constructor is
// declared, Mesh has no implicit move: moving a mesh also copies it and takes a new id.
Mesh::Mesh(const Mesh& other)
    : name_(other.name_), positions_(other.positions()), normals_(other.normals_), uvs_(other.uvs_),
      indices_(other.indices_), bounds_(other.bounds_), id_(nextMeshId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    name_ = other.name_;
    positions_ = other.positions();
    // A request still pending would overwrite the copied positions at the next read. id_ and
    // writer_ stay this object's own.
    writePending_ = false;
    normals_ = other.normals_;
    uvs_ = other.uvs_;
    indices_ = other.indices_;
    bounds_ = other.bounds_;
    ++version_;
    return *this;
}

void Mesh::runPositionWriter() const {
    // Cleared before the call, so a writer that reads positions() on this mesh does not start
    // itself again.
    writePending_ = false;
    writer_(positions_.data(), positions_.size());
}

void Mesh::setPositions(std::vector<Vec3> positions) {
    // Must precede recalculateBounds, whose positions() call would otherwise run the old writer
    // over the new data.
    writePending_ = false;
    if (positions.size() != positions_.size()) {
        // When 6 vertices replace 4, the 4 old normals go, but 6 normals set beforehand stay.
        if (normals_.size() != positions.size()) normals_.clear();
        if (uvs_.size() != positions.size()) uvs_.clear();
    }
    positions_ = std::move(positions);
    recalculateBounds();
    ++version_;
}

void Mesh::setNormals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    ++version_;
}

void Mesh::setUvs(std::vector<Vec2> uvs) {
    uvs_ = std::move(uvs);
    ++version_;
}

void Mesh::setIndices(std::vector<uint32_t> indices) {
    indices_ = std::move(indices);
    ++version_;
}

void Mesh::recalculateNormals() {
    positions();
    std::vector<Vec3> n(positions_.size());
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a >= positions_.size() || b >= positions_.size() || c >= positions_.size()) continue;
        // Clockwise triangles seen from outside face outward in a left-handed frame.
        const Vec3 f = Vec3::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
        // The cross product's length is twice the triangle's area, so adding it unnormalised
        // weights by size: right-angled legs of 2 and 2 count 4, legs of 1 and 1 count 1.
        n[a] = n[a] + f;
        n[b] = n[b] + f;
        n[c] = n[c] + f;
    }
    for (auto& v : n)
        v = v.normalized();
    normals_ = std::move(n);
    ++version_;
}

void Mesh::recalculateBounds() {
    positions();
    if (positions_.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const auto& p : positions_) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bounds_ = {lo, hi};
}

void Mesh::append(const Mesh& other, const Mat4& transform) {
    positions();
    other.positions();
    // With 4 vertices already here, the other mesh's index 2 becomes 6.
    const auto base = static_cast<uint32_t>(positions_.size());
    // Normals survive only if both meshes have one per vertex. An empty mesh passes with 0 of 0,
    // so parts can be appended to a fresh one.
    const bool keepNormals =
        normals_.size() == positions_.size() && other.normals_.size() == other.positions_.size();
    const bool keepUvs = uvs_.size() == positions_.size() && other.uvs_.size() == other.positions_.size();
    // Normals go through the inverse transpose so non-uniform scale keeps them perpendicular.
    const Mat4 normalMatrix = transform.inverse();
    for (size_t i = 0; i < other.positions_.size(); ++i) {
        positions_.push_back(transform.multiplyPoint(other.positions_[i]));
        if (keepNormals) {
            const Vec3 v = other.normals_[i];
            // Swapping the two matrix indices applies the transpose without building it.
            const Vec3 t{normalMatrix(0, 0) * v.x + normalMatrix(1, 0) * v.y + normalMatrix(2, 0) * v.z,
                         normalMatrix(0, 1) * v.x + normalMatrix(1, 1) * v.y + normalMatrix(2, 1) * v.z,
                         normalMatrix(0, 2) * v.x + normalMatrix(1, 2) * v.y + normalMatrix(2, 2) * v.z};
            normals_.push_back(t.normalized());
        }
        if (keepUvs) uvs_.push_back(other.uvs_[i]);
    }
    if (!keepNormals) normals_.clear();
    if (!keepUvs) uvs_.clear();
    for (uint32_t i : other.indices_)
        indices_.push_back(base + i);
    ++version_;
    recalculateBounds();
}

} // namespace kestrel
