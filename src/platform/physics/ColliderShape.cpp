/*
 * Turns a ShapeDesc into a Bullet shape with the object's scale already worked in, and tells
 * cheaply whether a world box can touch a height field. buildColliderShape() hands over to one
 * helper per kind, which checks its input and returns null with a message when the data is
 * unusable. The resulting ColliderShape owns the arrays that mesh and height field shapes point
 * into, so these must not be resized while the shape lives. heightFieldMayReach() reads the block
 * tops and samples that heightField() leaves there.
 */
#include "platform/physics/ColliderShape.h"

#include "math/MathUtil.h"
#include "platform/physics/BulletConvert.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

// Below this a shape has no extent worth simulating.
constexpr float kMinExtent = 1e-5f;
// Bullet's default skin on convex shapes. Thin shapes get a thinner one so the skin never
// exceeds the shape (boxes keep their exact size either way: the skin is taken from inside).
constexpr float kDefaultMargin = 0.04f;

// Boxes, spheres and capsules are symmetric, so a mirroring (negative) scale gives the same shape
// as its positive twin.
Vec3 absScale(Vec3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The larger scale across the capsule's axis, which sizes its radius. Expects scales already made
// non-negative.
float maxOther(Vec3 s, int axis) {
    switch (axis) {
    case 0:
        return std::max(s.y, s.z);
    case 1:
        return std::max(s.x, s.z);
    default:
        return std::max(s.x, s.y);
    }
}

// Size {2, 1, 4} at scale 1 gives half extents {1, 0.5, 2} and a volume of 8 * 1 * 0.5 * 2 = 8.
std::unique_ptr<ColliderShape> box(const ShapeDesc& d, std::string& problem) {
    Vec3 half = Vec3::scale(absScale(d.size), absScale(d.scale)) * 0.5f;
    // NaN compares false with everything, so the size tests alone would let it through; isFinite
    // catches it.
    if (!isFinite(half) || half.x < kMinExtent || half.y < kMinExtent || half.z < kMinExtent) {
        problem = "a box with a zero or non-finite size";
        return nullptr;
    }
    auto out = std::make_unique<ColliderShape>();
    auto shape = std::make_unique<btBoxShape>(toBt(half));
    // The default holds from a smallest half extent of 0.2 upwards; one of 0.05 gets a skin of
    // 0.01.
    shape->setMargin(std::min(kDefaultMargin, 0.2f * std::min({half.x, half.y, half.z})));
    out->shape = std::move(shape);
    out->volume = 8.0f * half.x * half.y * half.z;
    return out;
}

std::unique_ptr<ColliderShape> sphere(const ShapeDesc& d, std::string& problem) {
    Vec3 s = absScale(d.scale);
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale {1, 3, 2}
    // becomes 1.5.
    float r = std::fabs(d.radius) * std::max({s.x, s.y, s.z});
    if (!std::isfinite(r) || r < kMinExtent) {
        problem = "a sphere with a zero or non-finite radius";
        return nullptr;
    }
    auto out = std::make_unique<ColliderShape>();
    out->shape = std::make_unique<btSphereShape>(r);
    out->volume = 4.0f / 3.0f * kPi * r * r * r;
    return out;
}

// Bullet takes the length between the cap centres, not the full height. Radius 0.5 and height 2
// leave a cylinder of 1; doubling the scale across the axis makes the radius 1 and the cylinder 0.
// A zero height is therefore accepted, while a zero radius is not.
std::unique_ptr<ColliderShape> capsule(const ShapeDesc& d, std::string& problem) {
    Vec3 s = absScale(d.scale);
    // Keeps s[axis] in range and makes the switch below agree with it: a direction of 7 is treated
    // as z.
    int axis = std::clamp(d.direction, 0, 2);
    float r = std::fabs(d.radius) * maxOther(s, axis);
    float h = std::fabs(d.height) * s[axis];
    if (!std::isfinite(r) || !std::isfinite(h) || r < kMinExtent) {
        problem = "a capsule with a zero or non-finite radius";
        return nullptr;
    }
    // A capsule shorter than its two caps is a sphere.
    float cylinder = std::max(h - 2.0f * r, 0.0f);
    auto out = std::make_unique<ColliderShape>();
    switch (axis) {
    case 0:
        out->shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        break;
    case 1:
        out->shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
    default:
        out->shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        break;
    }
    out->volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
    return out;
}

std::unique_ptr<ColliderShape> mesh(const ShapeDesc& d, bool onBody, std::string& problem) {
    const TriangleMeshData* m = d.mesh;
    // Integer division: one or two indices left over at the end form no triangle and are not
    // counted.
    std::size_t triangles = m != nullptr ? m->indices.size() / 3 : 0;
    if (triangles == 0 || m->vertices.empty()) {
        problem = "a mesh without triangles";
        return nullptr;
    }
    // Bullet follows the indices without checking them, so each one has to be tested before the
    // shape is built.
    for (int i : m->indices) {
        if (i < 0 || std::size_t(i) >= m->vertices.size()) {
            problem = "a mesh whose indices run past its vertices";
            return nullptr;
        }
    }
    auto out = std::make_unique<ColliderShape>();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    out->vertices.reserve(m->vertices.size() * 3);
    for (Vec3 v : m->vertices) {
        // The scale keeps its sign here, unlike for the symmetric shapes, so a negative axis
        // mirrors the mesh.
        Vec3 p = Vec3::scale(v, d.scale);
        if (!isFinite(p)) {
            problem = "a mesh with non-finite vertices";
            return nullptr;
        }
        lo = Vec3::min(lo, p);
        hi = Vec3::max(hi, p);
        out->vertices.insert(out->vertices.end(), {p.x, p.y, p.z});
    }
    Vec3 extent = hi - lo;
    // Only the largest extent has to count, so a flat mesh such as a ground plane passes. The
    // volume below then uses kMinExtent for its flat axis and stays above zero.
    if (std::max({extent.x, extent.y, extent.z}) < kMinExtent) {
        problem = "a mesh of zero size";
        return nullptr;
    }
    // Volume and centroid of the bounds: good enough to share a body's mass between its parts.
    out->volume =
        std::max(extent.x, kMinExtent) * std::max(extent.y, kMinExtent) * std::max(extent.z, kMinExtent);
    out->centroid = (lo + hi) * 0.5f;

    if (d.convex || onBody) {
        if (!d.convex) problem = "a concave mesh on a moving body; its convex hull is used";
        auto hull = std::make_unique<btConvexHullShape>(out->vertices.data(), int(out->vertices.size() / 3),
                                                        int(3 * sizeof(btScalar)));
        hull->optimizeConvexHull();
        // The small addition keeps the skin above zero for a flat mesh, whose smallest extent is
        // 0. An extent of 0.1 gives 0.0201.
        hull->setMargin(std::min(kDefaultMargin, 0.2f * std::min({extent.x, extent.y, extent.z}) + 1e-4f));
        out->shape = std::move(hull);
        return out;
    }
    out->indices.assign(m->indices.begin(), m->indices.end());
    // The vertex array stores pointers and copies nothing, so both vectors must be complete by now
    // and live as long as the shape.
    out->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        int(triangles), out->indices.data(), int(3 * sizeof(int)), int(out->vertices.size() / 3),
        out->vertices.data(), int(3 * sizeof(btScalar)));
    // The flags ask for a quantized bounding tree, built at once from the arrays above.
    out->shape = std::make_unique<btBvhTriangleMeshShape>(out->meshInterface.get(), true, true);
    return out;
}

std::unique_ptr<ColliderShape> heightField(const ShapeDesc& d, bool onBody, std::string& problem) {
    const HeightFieldData* f = d.heightField;
    if (onBody) {
        problem = "a height field on a moving body (terrain is static only)";
        return nullptr;
    }
    if (f == nullptr || f->columns < 2 || f->rows < 2 ||
        f->heights.size() != std::size_t(f->columns) * std::size_t(f->rows)) {
        problem = "a height field without at least 2 x 2 samples";
        return nullptr;
    }
    // The y scale is multiplied into the stored heights, while x and z reach Bullet as local
    // scaling further down.
    Vec3 s = Vec3::scale(f->cellSize, d.scale);
    if (!isFinite(s) || std::fabs(s.x) < kMinExtent || std::fabs(s.z) < kMinExtent) {
        problem = "a height field with zero cell size";
        return nullptr;
    }
    auto out = std::make_unique<ColliderShape>();
    out->heights.resize(f->heights.size());
    float lo = 1e30f, hi = -1e30f;
    for (std::size_t i = 0; i < f->heights.size(); ++i) {
        float h = f->heights[i] * s.y;
        if (!std::isfinite(h)) {
            problem = "a height field with non-finite heights";
            return nullptr;
        }
        out->heights[i] = h;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    if (hi - lo < kMinExtent) hi = lo + kMinExtent; // a flat field still needs a valid box
    // Bullet keeps the pointer to the heights, so they are final before this call. The 1 makes y
    // the up axis.
    auto field = std::make_unique<btHeightfieldTerrainShape>(f->columns, f->rows, out->heights.data(), lo, hi,
                                                             1, false);
    field->setLocalScaling(btVector3(std::fabs(s.x), 1.0f, std::fabs(s.z)));
    field->buildAccelerator();
    // Bullet centres the field on its bounds; we put sample (0, 0) at the collider's origin.
    float cx = 0.5f * float(f->columns - 1) * s.x;
    float cz = 0.5f * float(f->rows - 1) * s.z;
    // With 5 columns 2 m apart cx is 4: Bullet puts sample 0 at -4 and the offset brings it back
    // to 0. Likewise heights from 1 to 3 are centred on 2.
    out->offset.setOrigin(btVector3(cx, 0.5f * (lo + hi), cz));

    // The blocks' tops, in the shape's frame (Bullet's own origin is the middle of the height range).
    ColliderShape::HeightBlocks& hb = out->blocks;
    constexpr int kCells = ColliderShape::kHeightBlockCells;
    hb.columns = f->columns;
    hb.rows = f->rows;
    hb.cellX = std::fabs(s.x);
    hb.cellZ = std::fabs(s.z);
    // Cells divided by the block size, rounded up: 17 columns make 16 cells and 2 blocks, 18
    // columns make 17 cells and 3 blocks.
    hb.blockColumns = (f->columns - 2) / kCells + 1;
    hb.blockRows = (f->rows - 2) / kCells + 1;
    hb.top.assign(std::size_t(hb.blockColumns) * std::size_t(hb.blockRows), -1e30f);
    const float mid = 0.5f * (lo + hi);
    hb.mid = mid;
    for (int j = 0; j < f->rows; ++j)
        for (int i = 0; i < f->columns; ++i) {
            const float h = out->heights[std::size_t(j) * std::size_t(f->columns) + std::size_t(i)] - mid;
            // A sample on a block's edge belongs to the blocks on both sides.
            for (int bj = std::max(0, (j - 1) / kCells); bj <= std::min(hb.blockRows - 1, j / kCells); ++bj)
                for (int bi = std::max(0, (i - 1) / kCells); bi <= std::min(hb.blockColumns - 1, i / kCells);
                     ++bi) {
                    // Sample 8 goes to block (8 - 1) / 8 = 0 and to block 8 / 8 = 1. With 17
                    // columns, sample 16 would also ask for block 2, which the upper limit cuts to
                    // 1.
                    float& t = hb.top[std::size_t(bj) * std::size_t(hb.blockColumns) + std::size_t(bi)];
                    t = std::max(t, h);
                }
        }
    out->shape = std::move(field);
    return out;
}

} // namespace

// Narrows down in steps: the box goes into the shape's frame, then to a range of cells, then
// against the block tops, and for small ranges against the samples. Only the box's underside is
// compared with the heights, so a box below the field still yields true.
bool heightFieldMayReach(const ColliderShape& shape, const btTransform& world, const btVector3& boxMin,
                         const btVector3& boxMax) {
    const ColliderShape::HeightBlocks& hb = shape.blocks;
    // Only height fields fill the blocks; for other shapes nothing can be ruled out.
    if (hb.top.empty()) return true;
    // The box in the shape's frame: the bounds of its eight corners. A field that is not turned (a
    // level's terrain) only shifts the box, to the same values as the corners would give.
    btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    const btMatrix3x3& basis = world.getBasis();
    // Compares exactly, so even a slight turn takes the general path through the corners.
    auto axis = [](const btVector3& row, int i) {
        return row.x() == (i == 0 ? 1.0f : 0.0f) && row.y() == (i == 1 ? 1.0f : 0.0f) &&
               row.z() == (i == 2 ? 1.0f : 0.0f);
    };
    const bool unturned = axis(basis[0], 0) && axis(basis[1], 1) && axis(basis[2], 2);
    // NaN fails these tests as well, which keeps it off the shortcut.
    auto ordinary = [](const btVector3& v) {
        return std::fabs(v.x()) < 1e20f && std::fabs(v.y()) < 1e20f && std::fabs(v.z()) < 1e20f;
    };
    if (unturned && ordinary(boxMin) && ordinary(boxMax) && ordinary(world.getOrigin()) &&
        boxMin.x() <= boxMax.x() && boxMin.y() <= boxMax.y() && boxMin.z() <= boxMax.z()) {
        const btVector3 shift = -world.getOrigin();
        lo = boxMin + shift;
        hi = boxMax + shift;
    } else {
        const btTransform toLocal = world.inverse();
        for (int k = 0; k < 8; ++k) {
            const btVector3 corner((k & 1) ? boxMax.x() : boxMin.x(), (k & 2) ? boxMax.y() : boxMin.y(),
                                   (k & 4) ? boxMax.z() : boxMin.z());
            const btVector3 p = toLocal * corner;
            lo.setMin(p);
            hi.setMax(p);
        }
    }
    // Infinite bounds give no usable cell range. hi.y is not tested because nothing below reads
    // it.
    if (!std::isfinite(lo.x()) || !std::isfinite(hi.x()) || !std::isfinite(lo.y()) ||
        !std::isfinite(lo.z()) || !std::isfinite(hi.z()))
        return true;
    // Sample i lies at x = (i - (columns - 1) / 2) * cellX; one cell more on each side covers rounding.
    const float halfX = 0.5f * float(hb.columns - 1), halfZ = 0.5f * float(hb.rows - 1);
    // With 17 columns 1 m apart halfX is 8, so a box from x = -3.5 to -2.5 lies over cells 4 to 5
    // and is widened to 3 to 6.
    const float i0 = std::floor(lo.x() / hb.cellX + halfX) - 1.0f,
                i1 = std::floor(hi.x() / hb.cellX + halfX) + 1.0f;
    const float j0 = std::floor(lo.z() / hb.cellZ + halfZ) - 1.0f,
                j1 = std::floor(hi.z() / hb.cellZ + halfZ) + 1.0f;
    const float lastCellX = float(hb.columns - 2), lastCellZ = float(hb.rows - 2);
    if (i1 < 0.0f || j1 < 0.0f || i0 > lastCellX || j0 > lastCellZ) return false; // beside the field
    constexpr int kCells = ColliderShape::kHeightBlockCells;
    // Limits the values while they are still floats, since converting one too large for an int is
    // undefined. The test above ensures that both ends land on real cells.
    const int b0 = int(std::max(i0, 0.0f)) / kCells, b1 = int(std::min(i1, lastCellX)) / kCells;
    const int r0 = int(std::max(j0, 0.0f)) / kCells, r1 = int(std::min(j1, lastCellZ)) / kCells;
    float top = -1e30f;
    for (int r = r0; r <= r1; ++r)
        for (int b = b0; b <= b1; ++b)
            top = std::max(top, hb.top[std::size_t(r) * std::size_t(hb.blockColumns) + std::size_t(b)]);
    // A margin well beyond the rounding of the transforms and of Bullet's triangle tests.
    const float extent = std::max(
        {std::fabs(lo.y()), std::fabs(lo.x()), std::fabs(lo.z()), std::fabs(hi.x()), std::fabs(hi.z())});
    // The margin grows with distance: a top of 10 and an extent of 2000 allow 0.05 + 0.02 = 0.07
    // m.
    if (!(lo.y() <= top + 0.05f + 1e-5f * std::max(std::fabs(top), extent))) return false;
    // The blocks' tops are coarse: over a few samples the samples themselves tell, from two samples
    // before the first cell under the box to two after the last (more than Bullet's own search of a
    // box's or a ray's triangles takes in).
    const long s0 = long(std::max(i0 - 1.0f, 0.0f)), s1 = long(std::min(i1 + 2.0f, float(hb.columns - 1)));
    const long t0 = long(std::max(j0 - 1.0f, 0.0f)), t1 = long(std::min(j1 + 2.0f, float(hb.rows - 1)));
    constexpr long kMaxSamples = 256;
    // Above 256 samples, such as a 16 x 16 patch, the block result stands. The size test guards
    // the indexing below.
    if ((s1 - s0 + 1) * (t1 - t0 + 1) > kMaxSamples ||
        shape.heights.size() != std::size_t(hb.columns) * std::size_t(hb.rows))
        return true;
    // Stored heights count from the samples' zero, so mid is subtracted to compare them with lo.y
    // in the shape's frame.
    float highest = -1e30f;
    for (long t = t0; t <= t1; ++t)
        for (long s = s0; s <= s1; ++s)
            highest = std::max(
                highest, shape.heights[std::size_t(t) * std::size_t(hb.columns) + std::size_t(s)] - hb.mid);
    return lo.y() <= highest + 0.05f + 1e-5f * std::max(std::fabs(highest), extent);
}

// Clears problem first, so no text from an earlier call survives. Test the pointer for failure,
// not the text.
std::unique_ptr<ColliderShape> buildColliderShape(const ShapeDesc& desc, bool onBody, std::string& problem) {
    problem.clear();
    switch (desc.kind) {
    case ShapeKind::Box:
        return box(desc, problem);
    case ShapeKind::Sphere:
        return sphere(desc, problem);
    case ShapeKind::Capsule:
        return capsule(desc, problem);
    case ShapeKind::TriangleMesh:
        return mesh(desc, onBody, problem);
    case ShapeKind::HeightField:
        return heightField(desc, onBody, problem);
    }
    // Reached only when kind holds a value outside the enum, as each case returns.
    problem = "an unknown shape";
    return nullptr;
}

} // namespace kestrel
