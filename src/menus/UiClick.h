// The click of the game's buttons: one per scene or page, it plays its clip whenever a press lands
// on a button (a 3-D object with a collider under the pointer, as the main camera sees it, or one
// of the listed screen pictures). The clip plays through the master volume, so the sound toggle
// silences it with everything else.
#pragma once

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSource;
class SceneObject;

class UiClick : public Behaviour {
  public:
    Asset<AudioClip> clip;
    /// 0 to 1.
    float volume = 0.5f;
    /// Presses on 3-D objects with a collider count (the front-end pages' buttons, tiles and planes).
    bool sceneButtons = true;
    /// Screen pictures that are buttons (pages drawn over a level).
    std::vector<SceneObject*> pictureButtons;

    void onStart() override;
    void onFrame() override;
    /// Clicks heard so far.
    int clicks() const { return clicks_; }

  private:
    bool pressLandsOnAButton() const;
    AudioSource* source_ = nullptr;
    int clicks_ = 0;
};

} // namespace kestrel
