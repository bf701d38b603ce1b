#include "instruments/StallWarner.h"

#include "flight/Wing.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

namespace {
// Below this speed (m/s) the warning does not start: far under any aeroplane's stall speed, far
// above the speed of a body settling or being nudged.
constexpr float kMinSpeedToWarn = 5.0f;
} // namespace

void StallWarner::onStart() {
    Parent = object().root().getBehaviour<RigidBody>();
    AttachedWing = object().getBehaviour<Wing>();
    Wheels = object().root().getBehavioursInChildren<WheelCollider>();
    if (!AttachedWing)
        log::warning("StallWarner \"" + object().name() +
                     "\": no Wing on the same object; the warner stays silent.");
    if (!StallWarnerClip) {
        log::warning("StallWarner \"" + object().name() +
                     "\": StallWarnerClip is not set; the warner stays silent.");
        return;
    }
    AudioSource& s = object().addBehaviour<AudioSource>();
    s.clip = StallWarnerClip;
    s.volume = 1.0f;
    s.loop = true;
    s.dopplerLevel = 0.0f;
    StallWarnerSource = &s;
}

void StallWarner::onFrame() {
    if (!AttachedWing || !StallWarnerSource) return;
    bool onWheels = false;
    for (const WheelCollider* w : Wheels)
        onWheels = onWheels || (w->enabled() && w->isGrounded());
    if (AttachedWing->AngleOfAttack >= AngleOfAttackToTrigger && !onWheels) {
        // The speed only gates the start: a horn that sounds goes on while the aircraft slows.
        const float speed = Parent ? Parent->velocity().length() : 0.0f;
        if (!StallWarnerSource->isPlaying() && speed > kMinSpeedToWarn) StallWarnerSource->play();
    } else if (StallWarnerSource->isPlaying()) {
        StallWarnerSource->stop();
    }
}

KESTREL_BEHAVIOUR(StallWarner, "StallWarner", [](auto& t) {
    t.field("StallWarnerClip", &StallWarner::StallWarnerClip);
    t.field("AngleOfAttackToTrigger", &StallWarner::AngleOfAttackToTrigger);
});

} // namespace kestrel
