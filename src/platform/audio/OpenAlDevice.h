// OpenAL Soft behind AudioDevice: the system's default output (or a named one), or a loopback device
// that renders into memory as frames pass, which is how tests and tools hear exactly what was played.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/log/Result.h"

namespace kestrel {

class OpenAlDevice : public AudioDevice {
  public:
    /// Opens a real output (empty name: the default one); null and the reason when none opens.
    static Result<std::unique_ptr<OpenAlDevice>> openOutput(const std::string& deviceName);
    /// Opens a loopback device mixing `channels` (1 or 2) float samples at `sampleRate`.
    static Result<std::unique_ptr<OpenAlDevice>> openLoopback(int sampleRate, int channels);
    ~OpenAlDevice() override;

    const std::string& name() const override { return name_; }
    int acquireVoice() override;
    void releaseVoice(int voice) override;
    void start(int voice, const Asset<AudioClip>& clip, float offsetSeconds,
               const VoiceParams& params) override;
    void update(int voice, const VoiceParams& params) override;
    void setListener(Vec3 position, Quat rotation, float gain) override;
    void endFrame(float dt) override;

    /// Loopback only: every sample rendered so far (interleaved when stereo), from -1 to 1.
    const std::vector<float>& rendered() const { return rendered_; }
    void clearRendered() { rendered_.clear(); }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

    /// Most voices handed out at once; OpenAL Soft mixes 256 by default, some stay for others.
    static constexpr int kMaxVoices = 200;

  private:
    OpenAlDevice() = default;
    Status makeContext(const int* attributes);
    unsigned bufferFor(const Asset<AudioClip>& clip);
    void apply(unsigned source, const VoiceParams& params);
    void checkError(const char* what);
    void makeCurrent() const;

    void* device_ = nullptr;  // ALCdevice*
    void* context_ = nullptr; // ALCcontext*
    std::string name_;
    bool loopback_ = false;
    int sampleRate_ = 0;
    int channels_ = 0;
    double pendingFrames_ = 0.0;
    std::vector<float> rendered_;
    void* render_ = nullptr; // LPALCRENDERSAMPLESSOFT

    std::vector<unsigned> sources_; // index = voice
    std::vector<bool> inUse_;
    struct Buffer {
        Asset<AudioClip> clip; // kept alive while its buffer exists
        unsigned id = 0;
    };
    std::map<const AudioClip*, Buffer> buffers_;
    bool reportedError_ = false;
};

} // namespace kestrel
