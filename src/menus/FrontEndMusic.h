// The front end's music: every front-end page holds one of these, and the first to load plays its
// looping track and keeps itself across scene loads, so the tune runs on unbroken from page to page.
// The others only mark their scene as one with music. When a scene without a marker (a level) is in
// play the track stops, and it starts again from the top on the next page that has one. It plays
// through the master volume, so the sound toggle silences it with everything else.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetStore.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSource;

class FrontEndMusic : public Behaviour {
  public:
    Asset<AudioClip> clip;
    /// 0 to 1: under the buttons' clicks.
    float volume = 0.35f;
    /// The instance that plays (kept across loads); null before the first front-end page.
    static inline FrontEndMusic* player = nullptr;

    ~FrontEndMusic() override;
    void onLoad() override;
    void onFrame() override;
    /// The track is playing.
    bool playing() const;

  private:
    bool wanted() const;
    AudioSource* source_ = nullptr;
    int bornAtLoad_ = -1; // the scene load that brought the player in
};

} // namespace kestrel
