/*
 * Drives the volume and pitch of one looping sound from the speed of a rigid body. onStart adds
 * the source and finds the body; onFrame then recomputes both values from the current speed alone,
 * with no smoothing between frames.
 */
#include "instruments/WindAudio.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void WindAudio::onStart() {
    if (WindClip) {
        AudioSource& s = object().addBehaviour<AudioSource>();
        s.clip = WindClip;
        s.loop = true;
        s.volume = 0.0f;
        s.play();
        s.dopplerLevel = 0.0f;
        Wind = &s;
    } else {
        log::warning("WindAudio \"" + object().name() + "\": WindClip is not set; the flight is silent.");
    }
    AicraftRigdbody = object().getBehaviour<RigidBody>();
    if (!AicraftRigdbody)
        log::warning("WindAudio \"" + object().name() + "\": no RigidBody on the same object.");
}

void WindAudio::onFrame() {
    if (!AicraftRigdbody || !Wind) return;
    // Left unclamped because volume and pitch have different limits: with the defaults 50 m/s
    // gives volume 0.25 and pitch 1, while 200 m/s gives volume 1 and a pitch of 2.5 that is cut
    // to 1.5.
    const float ratio = AicraftRigdbody->velocity().length() / VelocityForMaxVolume;
    Wind->volume = std::clamp(ratio * MaxVolume, 0.0f, 1.0f);
    // Lower bound first, then upper, so reversed pitch settings still give a defined value.
    float pitch = MinPitch + ratio * (MaxPitch - MinPitch);
    pitch = std::max(pitch, MinPitch);
    pitch = std::min(pitch, MaxPitch);
    Wind->pitch = pitch;
}

KESTREL_BEHAVIOUR(WindAudio, "WindAudio", [](auto& t) {
    t.field("WindClip", &WindAudio::WindClip);
    t.field("VelocityForMaxVolume", &WindAudio::VelocityForMaxVolume);
    t.field("MaxVolume", &WindAudio::MaxVolume);
    t.field("MinPitch", &WindAudio::MinPitch);
    t.field("MaxPitch", &WindAudio::MaxPitch);
});

} // namespace kestrel
