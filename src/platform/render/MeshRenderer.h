// Meshes on scene objects. MeshFilter holds the object's mesh: a mesh file, or a built-in shape
// ("Box", "Sphere", "Cylinder", "Capsule", "Cone", "Plane", "Quad", "Torus", "Terrain") sized by its
// fields. MeshRenderer draws that mesh with a material at the object's local-to-world matrix while
// it is enabled. mesh() and material() hand out the object's own copies, made on first use, so
// changing one object's vertices or texture offset leaves every other user of the asset alone.
#pragma once

#include <memory>
#include <string>

#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "platform/data/AssetStore.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderComponent.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

class MeshFilter : public Behaviour {
  public:
    /// A mesh file (OBJ or JSON); used when shape is empty.
    Asset<Mesh> meshFile;
    /// A built-in shape by name (case-insensitive); empty: meshFile.
    std::string shape;
    /// Box edge lengths; Plane and Terrain width (x) and depth (z), metres.
    Vec3 size{1, 1, 1};
    /// Sphere, Cylinder, Capsule, Cone radius; Torus ring radius, metres.
    float radius = 0.5f;
    /// Cylinder, Capsule, Cone height; Torus tube radius, metres.
    float height = 1.0f;
    /// Round shapes' segments around; Plane and Terrain cells per side.
    int segments = 24;
    /// Terrain: heights from the red channel of a picture (0 to 1 times heightScale metres).
    Asset<Texture> heightMap;
    float heightScale = 20.0f;
    /// Terrain: metres per texture repeat (a Plane spans its texture once; tile it with the material scale).
    float uvTile = 10.0f;

    /// The mesh shared with other users (the file, or the shape built at first use); null when none.
    std::shared_ptr<const Mesh> sharedMesh() const;
    /// This object's own copy, made on first call; writes to it show from the next frame drawn.
    Mesh& mesh();
    /// Replaces the mesh (dropping this object's copy).
    void setSharedMesh(std::shared_ptr<const Mesh> mesh);
    /// What the renderer draws: the own copy when there is one, else the shared mesh.
    std::shared_ptr<const Mesh> drawnMesh() const;

  private:
    mutable std::shared_ptr<const Mesh> shared_;
    mutable bool built_ = false;
    std::shared_ptr<Mesh> own_;
};

class MeshRenderer : public RenderComponent {
  public:
    Asset<Material> sharedMaterial;
    /// Multiplied into the material's colour (set from data to tint a shared material).
    Color color{1, 1, 1, 1};
    /// Replaces the material's main texture when set.
    Asset<Texture> texture;

    /// This renderer's own material, made on first call from sharedMaterial, color and texture;
    /// later writes to those fields no longer show.
    Material& material();
    /// What is drawn: the own material when there is one, else the shared one with color and texture.
    std::shared_ptr<const Material> drawnMaterial() const;
    void setSharedMaterial(Asset<Material> m);

    /// The object's local-to-world matrix.
    const Mat4& localToWorldMatrix() const { return transform().localToWorld(); }
    /// World-space axis-aligned box around the drawn mesh.
    MeshBounds worldBounds() const;

    void submit(FrameBuilder& builder) override;

  private:
    std::shared_ptr<const Material> composed() const;
    std::shared_ptr<Material> own_;
    mutable std::shared_ptr<const Material> cache_;
    mutable const Material* cacheSource_ = nullptr;
    mutable Color cacheColor_;
    mutable const Texture* cacheTexture_ = nullptr;
};

/// A flat picture in the world, facing the object's -z side (seen by a camera looking along the
/// object's forward axis), centred on the object, sized by the sprite's pixels per metre.
class SpriteRenderer : public RenderComponent {
  public:
    Asset<Sprite> sprite;
    Color color{1, 1, 1, 1};

    const Sprite* currentSprite() const { return sprite.get(); }
    void setSprite(Asset<Sprite> s) { sprite = std::move(s); }
    void submit(FrameBuilder& builder) override;

  private:
    std::shared_ptr<Material> material_;
    std::shared_ptr<Mesh> quad_;
};

} // namespace kestrel
