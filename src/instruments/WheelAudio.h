// The rolling sound of one wheel: on the wheel collider's object, it plays looped from the start and
// grows louder with the wheel's rotation speed while the wheel touches the ground; in the air, or
// rolling backwards, it is silent.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSource;
class WheelCollider;

class WheelAudio : public Behaviour {
  public:
    /// The rolling sound, looped. Required.
    Asset<AudioClip> WheelRollClip;
    /// Wheel speed, revolutions per minute, at which the volume reaches MaxVolume.
    float RPMForMaxVolume = 1000.0f;
    /// Volume at RPMForMaxVolume (0..1). Faster wheels go on getting louder up to 1.
    float MaxVolume = 0.25f;
    /// Made at start on this object when there is a clip.
    AudioSource* WheelRoll = nullptr;
    /// The wheel collider on the same object, found at start.
    WheelCollider* Wheel = nullptr;

    void onStart() override;
    void onFrame() override;

    /// The volume for the wheel's state now.
    float volumeNow() const;
};

} // namespace kestrel
