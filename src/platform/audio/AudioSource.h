// A sound player attached to a scene object: one clip played, looped or stopped, plus any number of
// overlapping one-shots. Its place is its object's world position. Playing state and time are kept
// here, advanced by the AudioSystem in real time times the pitch, so they read the same with a sound
// device, without one (headless, CI) and in tests:
//
//     auto& s = object().addBehaviour<AudioSource>();
//     s.clip = runClip; s.loop = true; s.dopplerLevel = 0;
//     s.play();
//     s.pitch = 1.2f;   // read by the audio system every frame
#pragma once

#include <cstdint>
#include <vector>

#include "math/Vec3.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AudioSystem;

class AudioSource : public Behaviour {
  public:
    /// The clip that play() plays. Changing it while playing stops the source.
    Asset<AudioClip> clip;
    /// 0 to 1 (values outside are clamped when heard).
    float volume = 1.0f;
    /// Playback speed and pitch factor: 2 is an octave up and twice as fast. Below 0 counts as 0,
    /// where the sound stands still.
    float pitch = 1.0f;
    bool loop = false;
    /// Silences this source without stopping it.
    bool mute = false;
    /// Starts playing when the source starts (scene data sources; code-made ones start with play()).
    bool playOnAwake = false;
    /// Scale of the pitch shift from the source's speed relative to the listener (0 = none).
    float dopplerLevel = 1.0f;
    /// Placed in 3-D around the listener (mono clips only). Off: heard at `volume` wherever it is.
    bool spatial = false;
    /// Spatial sources: full volume up to this distance, then falling as minDistance / distance (metres).
    float minDistance = 1.0f;
    /// Spatial sources: no further fall beyond this distance (metres).
    float maxDistance = 500.0f;

    AudioSource() = default;
    ~AudioSource() override;

    /// Starts the clip from its beginning; a source that is already playing goes on undisturbed (stop()
    /// first to restart). Without a clip, or while the source is disabled or its object inactive,
    /// nothing plays.
    void play();
    /// Plays `clip` once over whatever is playing, at `volume` × `volumeScale` (not while disabled or
    /// inactive). It does not change isPlaying(); stop() ends it too.
    void playOneShot(Asset<AudioClip> oneShot, float volumeScale = 1.0f);
    /// Stops the clip and every one-shot; the time goes back to 0.
    void stop();
    /// The clip is playing (one-shots aside). A clip that is not looped stops by itself after its
    /// length divided by the pitch.
    bool isPlaying() const { return playing_; }
    /// Seconds into the clip (at pitch 1).
    float time() const { return playing_ ? static_cast<float>(main_.time) : startTime_; }
    /// Moves the play position (seconds into the clip, wrapped into it).
    void setTime(float seconds);
    /// One-shots still sounding.
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    void onStart() override;
    void onEnable() override;
    void onDisable() override;

  private:
    friend class AudioSystem;
    struct Voice {
        Asset<AudioClip> clip;
        float volumeScale = 1.0f;
        /// Seconds into the clip; double, so that thousands of small frame steps add up exactly.
        double time = 0.0;
        /// Started during the current frame: its first sound is heard after the frame.
        bool fresh = true;
        /// The device's voice, -1 while it has none.
        int deviceVoice = -1;
    };

    AudioSystem* system();
    void releaseDeviceVoice(Voice& v);
    /// Moves the clip and the one-shots on by `dt` real seconds; those that end are stopped.
    void advance(float dt);

    AudioSystem* system_ = nullptr;
    bool playing_ = false;
    Voice main_;
    /// Where play() starts when setTime() was called on a stopped source.
    float startTime_ = 0.0f;
    std::vector<Voice> oneShots_;
    Vec3 lastPosition_{0, 0, 0};
    bool hasLastPosition_ = false;
};

} // namespace kestrel
