// The aeroplane's target collector. When the aircraft flies into a trigger tagged exactly "Coins" it
// logs "Coins.....", adds 100 to the level score, plays the coin sound once at half volume through an
// audio source on its own object, destroys the target (so it cannot count twice) and adds 1 to
// LevelTargetmanager::TargetsFinished. Anything else it enters is ignored.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Newcoincollection : public Behaviour {
  public:
    /// The coin chime; without one the target still counts, silently.
    Asset<AudioClip> coinsound;

    static constexpr int kPointsPerTarget = 100;
    static constexpr float kSoundVolume = 0.5f;

    void onTriggerEnter(Collider& other) override;
};

} // namespace kestrel
