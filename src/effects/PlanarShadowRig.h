// Gives a whole model (an aeroplane with many mesh parts) one planar shadow: at start it merges the
// meshes of every drawn part below its object into one hull in the object's own frame, and sets up a
// hidden occluder carrying that hull, a shadow object drawn with the shadow material, and a
// PlanarShadow between them. The shadow is hidden while the model is inactive.
#pragma once

#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Light;
class Material;
class PlanarShadow;

class PlanarShadowRig : public Behaviour {
  public:
    /// The receiver plane; when unset, the object named "ShadowPlane".
    SceneObject* _receiverPlaneObject = nullptr;
    /// The light; when unset, the first directional light of the scene.
    Light* _lightSource = nullptr;
    /// How the shadow is drawn; when unset, "materials/effects/planar-shadow.json".
    Asset<Material> _shadowMaterial;
    /// Metres above the receiver.
    float _shadowBias = 0.01f;

    void onStart() override;
    void onEnable() override;
    void onDisable() override;

    SceneObject* shadowObject() const { return shadow_; }
    PlanarShadow* planarShadow() const { return caster_; }

  private:
    SceneObject* shadow_ = nullptr;
    PlanarShadow* caster_ = nullptr;
};

} // namespace kestrel
