// Everything heard: the audio sources of the scenes, the listener (the main camera's ears) and the
// master volume and mute. update() runs once at the end of every frame: it moves each source's time on
// by the real frame duration times its pitch, ends clips that have finished and mirrors the result to
// the sound device. Without a device (headless, CI, or none opens) the same bookkeeping runs and
// nothing is heard, so a sound "finishes" at the same frame either way.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/log/Result.h"

namespace kestrel {

class AudioSource;
class AudioDevice;
class OpenAlDevice;

struct AudioOptions {
    enum class Output {
        /// No device at all (headless).
        None,
        /// The system's sound output; silent, with one warning, when none opens.
        Device,
        /// Rendered into memory as frames pass (tests, tools): see rendered().
        Loopback,
    };
    Output output = Output::None;
    /// Output::Device: a device by OpenAL name; empty for the default.
    std::string deviceName;
    /// Output::Loopback: frames per second and channels (1 or 2).
    int loopbackRate = 44100;
    int loopbackChannels = 2;
};

class AudioSystem {
  public:
    explicit AudioSystem(AudioOptions options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// A device is open and sounds are heard (or rendered).
    bool hasDevice() const { return device_ != nullptr; }
    /// The device's name, or "none".
    std::string deviceName() const;

    /// The volume of everything heard, 0 (silent) to 1 (full); clamped into that range.
    void setMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }
    /// Silences everything without touching the master volume.
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    /// The ears, in the world frame; the engine puts them on the main camera every frame.
    void setListener(Vec3 position, Quat rotation);
    Vec3 listenerPosition() const { return listenerPosition_; }

    /// Ends the frame for audio: `realDt` seconds of real time have passed (the time scale does not
    /// slow sounds down).
    void update(float realDt);

    /// Sources known to the system (those that have been played or started).
    std::size_t sourceCount() const { return sources_.size(); }

    /// Loopback output only: the samples rendered so far, interleaved, from -1 to 1; empty otherwise.
    const std::vector<float>& rendered() const;
    int renderedChannels() const;
    int renderedRate() const;
    void clearRendered();
    /// Writes the rendered samples as a 16-bit WAV file; a message naming the file when it cannot.
    Status writeRenderedWav(const std::filesystem::path& file) const;

  private:
    friend class AudioSource;
    void registerSource(AudioSource& source);
    void unregisterSource(AudioSource& source);
    void releaseDeviceVoice(int voice);

    std::unique_ptr<AudioDevice> device_;
    OpenAlDevice* loopback_ = nullptr;
    std::vector<AudioSource*> sources_; // in the order they first played
    float masterVolume_ = 1.0f;
    bool muted_ = false;
    Vec3 listenerPosition_{0, 0, 0};
    Quat listenerRotation_ = Quat::identity();
    Vec3 lastListenerPosition_{0, 0, 0};
    bool hasLastListener_ = false;
};

} // namespace kestrel
