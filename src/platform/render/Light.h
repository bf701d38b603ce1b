// Lights and projectors on scene objects. A light shines along its object's forward axis
// (directional: a sun; point: all around, out to its range; spot: a cone); its cookie is a picture
// multiplied into its light. A projector throws its material's texture onto the surfaces in its
// frustum (a blob shadow under an aeroplane darkens with a Multiply material).
#pragma once

#include <cstdint>

#include "math/Color.h"
#include "platform/data/AssetStore.h"
#include "platform/render/Material.h"
#include "platform/render/RenderComponent.h"
#include "platform/render/Texture.h"

namespace kestrel {

class Light : public RenderComponent {
  public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    /// Metres (point and spot lights).
    float range = 10.0f;
    /// Full cone angle, degrees (spot lights).
    float spotAngle = 30.0f;
    /// The picture the light projects; null for none.
    Asset<Texture> cookie;
    /// Metres covered by one tile of a directional light's cookie.
    float cookieSize = 10.0f;

    void setCookie(Asset<Texture> texture) { cookie = std::move(texture); }
    void submit(FrameBuilder& builder) override;
};

class Projector : public RenderComponent {
  public:
    /// Metres from the projector.
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    /// Degrees (perspective).
    float fieldOfView = 30.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    /// Half height, metres (orthographic).
    float orthographicSize = 2.0f;
    /// Layers (bit per layer) whose surfaces receive nothing.
    int ignoreLayers = 0;
    Asset<Material> material;

    void setMaterial(Asset<Material> m) { material = std::move(m); }
    void submit(FrameBuilder& builder) override;
};

/// The look of the scene's open air: sky gradient, ambient light and distance fog. One per scene;
/// without one the renderer uses a clear daytime sky.
class SceneEnvironment : public RenderComponent {
  public:
    Color skyZenith{0.22f, 0.44f, 0.80f, 1};
    Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    /// Below the horizon, where no terrain covers the sky.
    Color groundHaze{0.55f, 0.60f, 0.62f, 1};
    Color ambient{0.40f, 0.43f, 0.50f, 1};
    bool fog = true;
    Color fogColor{0.72f, 0.83f, 0.93f, 1};
    /// Metres from the camera where the fog begins and where it is total.
    float fogStart = 150.0f;
    float fogEnd = 1800.0f;

    void submit(FrameBuilder& builder) override;
};

} // namespace kestrel
