// The wind sound: on the aircraft's root, it plays looped from the start, louder and higher with the
// aircraft's speed. The pitch stops rising at the reference speed; the volume goes on up to 1.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSource;
class RigidBody;

class WindAudio : public Behaviour {
  public:
    /// The wind sound, looped. Required.
    Asset<AudioClip> WindClip;
    /// Speed, m/s, at which the volume reaches MaxVolume and the pitch MaxPitch.
    float VelocityForMaxVolume = 100.0f;
    /// Volume at VelocityForMaxVolume (0..1).
    float MaxVolume = 0.5f;
    /// Playback pitch at rest and from VelocityForMaxVolume on.
    float MinPitch = 0.5f;
    float MaxPitch = 1.5f;
    /// Made at start on this object when there is a clip.
    AudioSource* Wind = nullptr;
    /// The rigid body on the same object, found at start.
    RigidBody* AicraftRigdbody = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
