// A short one-off effect such as a splash or an explosion: while it lives, its object grows from
// startScale to endScale (fast at first), rises at riseSpeed and, after `lifetime` seconds of game
// time, removes itself. Sound comes from an AudioSource on the same object that plays on awake, so a
// copy spawned from an inactive template sounds once when it is switched on.
#pragma once

#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class BurstEffect : public Behaviour {
  public:
    Vec3 startScale{0.2f, 0.2f, 0.2f};
    Vec3 endScale{6, 6, 6};
    /// Seconds to grow to endScale.
    float growTime = 0.8f;
    /// Metres per second upwards (world).
    float riseSpeed = 0.0f;
    /// Seconds until the object is destroyed; 0 keeps it.
    float lifetime = 3.0f;

    void onStart() override;
    void onFrame() override;

  private:
    float age_ = 0.0f;
};

} // namespace kestrel
