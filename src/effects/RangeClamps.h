// Range clamps: each frame a ray from a light (or projector) along its forward axis finds the first
// surface ahead, and the light's range (or the projector's far plane) is cut to just beyond it, so
// light and blob shadows stop at the ground instead of reaching through it.
#pragma once

#include <optional>

#include "math/Ray.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Light;
class Projector;

class ClampLightRange : public Behaviour {
  public:
    /// Metres.
    float _minRange = 4.0f;
    float _maxRange = 100.0f;
    /// Metres added beyond the hit.
    float _rangeBias = 0.5f;

    void onStart() override;
    void onFrame() override;

    Ray m_ray;
    std::optional<RaycastHit> m_raycastHitInfo;

  private:
    Light* m_light = nullptr;
};

class ClampProjectorRange : public Behaviour {
  public:
    float _minRange = 0.001f;
    float _maxRange = 100.0f;
    float _rangeBias = 0.5f;

    void onStart() override;
    void onFrame() override;

    Ray m_ray;
    std::optional<RaycastHit> m_raycastHitInfo;

  private:
    Projector* m_projector = nullptr;
};

} // namespace kestrel
