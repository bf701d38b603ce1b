// The stall horn of one wing: on the wing's object, it sounds while the wing's angle of attack is at
// or above a threshold. It only starts in the air above a few m/s (an aeroplane settling onto its
// wheels or taxiing tail down must not hoot); once sounding it goes on while the aircraft slows, until
// the angle drops or a wheel touches the ground.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

#include <vector>

namespace kestrel {

class AudioSource;
class RigidBody;
class Wing;
class WheelCollider;

class StallWarner : public Behaviour {
  public:
    /// The warning sound, looped. Required.
    Asset<AudioClip> StallWarnerClip;
    /// Angle of attack, degrees, from which the warning sounds.
    float AngleOfAttackToTrigger = 12.0f;
    /// The wing on the same object, found at start.
    Wing* AttachedWing = nullptr;
    /// Made at start on this object when there is a clip.
    AudioSource* StallWarnerSource = nullptr;
    /// The rigid body on the root object, found at start.
    RigidBody* Parent = nullptr;
    /// The aircraft's wheels, found at start: while one is on the ground the horn is silent.
    std::vector<WheelCollider*> Wheels;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
