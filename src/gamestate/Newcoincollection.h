// The aeroplane's target collector. When the aircraft flies into a trigger tagged exactly "Coins" it
// logs "Coins.....", adds 100 to the level score, plays the coin sound once at half volume through an
// audio source of its own on its object (made at start: the aircraft's other sources loop, and the
// wind's follows the airspeed in volume and pitch), sets off a copy of the burst template where the
// target was, destroys the target (so it cannot count twice) and adds 1 to
// LevelTargetmanager::TargetsFinished. Anything else it enters is ignored.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSource;

class Newcoincollection : public Behaviour {
  public:
    /// The coin chime; without one the target still counts, silently.
    Asset<AudioClip> coinsound;
    /// An inactive template copied, switched on and placed on the target as it is taken (a short
    /// burst that removes itself); optional.
    SceneObject* burst = nullptr;

    static constexpr int kPointsPerTarget = 100;
    static constexpr float kSoundVolume = 0.5f;

    void onStart() override;
    void onTriggerEnter(Collider& other) override;

    /// The chime's source (null before start).
    AudioSource* chime() const { return chime_; }

  private:
    AudioSource* chime_ = nullptr;
};

} // namespace kestrel
