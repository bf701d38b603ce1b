// A shadow drawn as geometry: every frame the occluder's mesh is flattened onto a receiver plane along
// the light and written into a second mesh (the shadow mesh), which the scene draws as the shadow (the
// vertices are written when the mesh is next read, so a frame nobody draws costs no flattening). It
// follows the occluder's movement, rotation and any change of its vertices. The behaviour sits on an
// object other than the shadow object, since it hides and shows that object.
#pragma once

#include <memory>
#include <vector>

#include "effects/PlanarShadowMath.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Light;

class PlanarShadow : public Behaviour, public PlanarShadowMath {
  public:
    /// Casts the shadow; it has a mesh and a renderer.
    SceneObject* _occluderObject = nullptr;
    /// Its mesh is overwritten with the shadow; same vertex count as the occluder's.
    SceneObject* _shadowObject = nullptr;
    /// Its world up axis is the plane normal, its world position a point of the plane.
    SceneObject* _receiverPlaneObject = nullptr;
    Light* _lightSource = nullptr;
    /// Metres by which every shadow vertex is lifted along the plane normal.
    float _shadowBias = 0.01f;
    /// The fixed bounding box given to the shadow mesh (metres, world = mesh frame).
    Vec3 _shadowMeshAABBMin{-1000, -1000, -1000};
    Vec3 _shadowMeshAABBMax{1000, 1000, 1000};

    void onStart() override;
    void onFrame() override;

    /// Point light this frame: project from its position (else along its axis).
    bool m_isUsingLightPositionForShadowMatrix = false;
    int m_nVertex = 0;
    Mesh* m_originalMesh = nullptr;
    Mesh* m_shadowMesh = nullptr;
    /// The occluder's vertices as read this frame (its mesh's own array, not a copy).
    const std::vector<Vec3>* m_originalVerts = nullptr;
    std::vector<Vec3> m_shadowVerts;
    MeshBounds m_shadowMeshBounds;

  private:
    // What the shadow mesh's deferred flattening reads: the occluder's mesh and the last frame's pass.
    struct Deferred {
        std::shared_ptr<const Mesh> occluder;
        Mat4 final;
        Vec3 lift{};
    };
    std::shared_ptr<Deferred> deferred_;
    bool active_ = false;
};

} // namespace kestrel
