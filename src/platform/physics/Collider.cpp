/*
 * Ties colliders to the physics world and describes their shapes to the builder. Enabling adds a
 * collider to the world; disabling or destroying it takes it out again. describe() copies sizes
 * into a ShapeDesc, and mesh and terrain colliders first turn their scene fields into shared data,
 * cached by shape revision.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/ColliderShape.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

const std::string& Collision::tag() const {
    static const std::string kNone = "Untagged";
    return object ? object->tag() : kNone;
}

Collider::~Collider() {
    if (world_) world_->remove(*this);
}

void Collider::onEnable() {
    context().physics.add(*this);
}

void Collider::onDisable() {
    if (world_) world_->remove(*this);
}

void Collider::onDestroy() {
    if (world_) world_->remove(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    return slot_ && slot_->body ? slot_->body->owner : nullptr;
}

int Collider::layer() const {
    return object().layer();
}

// Writes only the members a box uses; the object's scale is left to the caller, as in the other
// describe() methods.
void BoxCollider::describe(ShapeDesc& d) const {
    d.kind = ShapeKind::Box;
    d.size = size;
}

void SphereCollider::describe(ShapeDesc& d) const {
    d.kind = ShapeKind::Sphere;
    d.radius = radius;
}

void CapsuleCollider::describe(ShapeDesc& d) const {
    d.kind = ShapeKind::Capsule;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
}

// From here on the vertices and triangles fields are ignored, even when the mesh passed is null,
// because nothing clears fromCode_.
void MeshCollider::setMesh(std::shared_ptr<const TriangleMeshData> mesh) {
    mesh_ = std::move(mesh);
    fromCode_ = true;
    shapeChanged();
}

// Rebuilds only when the revision has moved, so edits to vertices or triangles stay unseen until
// shapeChanged(). builtRevision_ starts at ~0u and the revision at 0, which makes the first call
// build.
const std::shared_ptr<const TriangleMeshData>& MeshCollider::mesh() const {
    if (!fromCode_ && builtRevision_ != shapeRevision()) {
        auto m = std::make_shared<TriangleMeshData>();
        m->vertices = vertices;
        m->indices = triangles;
        // The old mesh is still held while the new one is allocated, so the address differs and
        // comparing two ShapeDesc values shows the change.
        mesh_ = std::move(m);
        builtRevision_ = shapeRevision();
    }
    return mesh_;
}

// Lends a raw pointer while mesh_ keeps ownership, so the description should not be used after a
// rebuild or setMesh().
void MeshCollider::describe(ShapeDesc& d) const {
    d.kind = ShapeKind::TriangleMesh;
    d.convex = convex;
    d.mesh = mesh().get();
}

void TerrainCollider::setHeightField(std::shared_ptr<const HeightFieldData> field) {
    field_ = std::move(field);
    fromCode_ = true;
    shapeChanged();
}

// Same revision-keyed cache as MeshCollider::mesh(). The number of heights is checked when the
// shape is built, not here.
const std::shared_ptr<const HeightFieldData>& TerrainCollider::heightField() const {
    if (!fromCode_ && builtRevision_ != shapeRevision()) {
        auto f = std::make_shared<HeightFieldData>();
        f->columns = columns;
        f->rows = rows;
        f->cellSize = cellSize;
        f->heights = heights;
        field_ = std::move(f);
        builtRevision_ = shapeRevision();
    }
    return field_;
}

void TerrainCollider::describe(ShapeDesc& d) const {
    d.kind = ShapeKind::HeightField;
    d.heightField = heightField().get();
}

KESTREL_BEHAVIOUR(BoxCollider, "BoxCollider", [](auto& t) {
    t.field("isTrigger", &BoxCollider::isTrigger);
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
});

KESTREL_BEHAVIOUR(SphereCollider, "SphereCollider", [](auto& t) {
    t.field("isTrigger", &SphereCollider::isTrigger);
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
});

KESTREL_BEHAVIOUR(CapsuleCollider, "CapsuleCollider", [](auto& t) {
    t.field("isTrigger", &CapsuleCollider::isTrigger);
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
});

// A mesh given through setMesh() is not among these fields, which list only the scene data.
KESTREL_BEHAVIOUR(MeshCollider, "MeshCollider", [](auto& t) {
    t.field("isTrigger", &MeshCollider::isTrigger);
    t.field("center", &MeshCollider::center);
    t.field("convex", &MeshCollider::convex);
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
});

KESTREL_BEHAVIOUR(TerrainCollider, "TerrainCollider", [](auto& t) {
    t.field("isTrigger", &TerrainCollider::isTrigger);
    t.field("center", &TerrainCollider::center);
    t.field("columns", &TerrainCollider::columns);
    t.field("rows", &TerrainCollider::rows);
    t.field("cellSize", &TerrainCollider::cellSize);
    t.field("heights", &TerrainCollider::heights);
});

} // namespace kestrel
