// The boundary to a sound device: voices that play clips with a gain, pitch and place, and a listener.
// The AudioSystem keeps every source's state itself and only mirrors it here, so having no device
// changes nothing the game can read. The one implementation is OpenAL Soft (OpenAlDevice).
#pragma once

#include <string>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/audio/AudioClip.h"

namespace kestrel {

/// How one voice sounds this frame. Positions and velocities are in the world frame (metres, m/s).
struct VoiceParams {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    /// False: heard at `gain` wherever it is (no distance, panning or Doppler).
    bool spatial = false;
    Vec3 position{0, 0, 0};
    /// Relative to the listener's, already scaled by the source's Doppler level (the listener is
    /// taken to be at rest, so that a Doppler level of 0 means no shift however the listener moves).
    Vec3 velocity{0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    /// The device's own name ("OpenAL Soft", "No Output", ...).
    virtual const std::string& name() const = 0;
    /// A free voice, or -1 when the device has none left (the sound is then not heard).
    virtual int acquireVoice() = 0;
    virtual void releaseVoice(int voice) = 0;
    /// Plays `clip` on `voice` from `offsetSeconds`.
    virtual void start(int voice, const Asset<AudioClip>& clip, float offsetSeconds,
                       const VoiceParams& params) = 0;
    virtual void update(int voice, const VoiceParams& params) = 0;
    /// The ears: place, facing (world) and the gain applied to everything.
    virtual void setListener(Vec3 position, Quat rotation, float gain) = 0;
    /// Called once at the end of every frame that lasted `dt` real seconds.
    virtual void endFrame(float dt) = 0;
};

} // namespace kestrel
