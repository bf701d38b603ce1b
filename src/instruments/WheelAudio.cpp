/*
 * Turns one wheel's spin into the loudness of a looping sound. onStart makes the audio source and
 * looks up the wheel; after that onFrame overwrites the source's volume with volumeNow(), and does
 * nothing if either one is missing.
 */
#include "instruments/WheelAudio.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void WheelAudio::onStart() {
    if (WheelRollClip) {
        AudioSource& s = object().addBehaviour<AudioSource>();
        s.clip = WheelRollClip;
        s.loop = true;
        // Silent until the first onFrame, and for good when no wheel is found.
        s.volume = 0.0f;
        s.play();
        s.dopplerLevel = 0.0f;
        WheelRoll = &s;
    } else {
        log::warning("WheelAudio \"" + object().name() +
                     "\": WheelRollClip is not set; the wheel rolls silently.");
    }
    Wheel = object().getBehaviour<WheelCollider>();
    if (!Wheel) log::warning("WheelAudio \"" + object().name() + "\": no WheelCollider on the same object.");
}

// With the defaults 400 rpm gives 0.1 and 1000 rpm 0.25; from 4000 rpm the clamp holds it at 1.
float WheelAudio::volumeNow() const {
    if (!Wheel || !Wheel->enabled() || !Wheel->isGrounded()) return 0.0f;
    // Backwards (negative rpm) clamps to silence.
    return std::clamp(Wheel->rpm() / RPMForMaxVolume * MaxVolume, 0.0f, 1.0f);
}

void WheelAudio::onFrame() {
    if (!Wheel || !WheelRoll) return;
    WheelRoll->volume = volumeNow();
}

KESTREL_BEHAVIOUR(WheelAudio, "WheelAudio", [](auto& t) {
    t.field("WheelRollClip", &WheelAudio::WheelRollClip);
    t.field("RPMForMaxVolume", &WheelAudio::RPMForMaxVolume);
    t.field("MaxVolume", &WheelAudio::MaxVolume);
});

} // namespace kestrel
