/*
 * Runs the sound side of each frame: update() places the listener, advances the sources, mirrors
 * their voices to the device and then ends the device's frame. Sources register themselves and are
 * held as plain pointers, so a source must unregister before it dies, and the system detaches
 * those left when it goes first. The device is optional, and the source times never depend on it.
 * With loopback output, the samples collected by the device can be read back or written as a WAV
 * file.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/audio/AudioSource.h"
#include "platform/audio/OpenAlDevice.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {
namespace {

// rendered() returns a reference, so its empty result has to outlive the call.
const std::vector<float> kNothing;

// Writes the lowest byte first, whatever the machine's own order: 0x1234 in two bytes becomes 34
// 12.
void putLe(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

} // namespace

AudioSystem::AudioSystem(AudioOptions options) {
    switch (options.output) {
    case AudioOptions::Output::None:
        break;
    case AudioOptions::Output::Device:
        if (auto d = OpenAlDevice::openOutput(options.deviceName)) {
            log::info("Audio: playing through \"" + d.value()->name() + "\"");
            device_ = std::move(d).value();
        } else {
            log::warning("Audio: no sound device (" + d.error() + "); the game runs silent");
        }
        break;
    case AudioOptions::Output::Loopback:
        if (auto d = OpenAlDevice::openLoopback(options.loopbackRate, options.loopbackChannels)) {
            // A second, non-owning view of the device that gives access to the rendered samples.
            // It is taken before the move, after which device_ owns the object.
            loopback_ = d.value().get();
            device_ = std::move(d).value();
        } else {
            log::warning("Audio: no loopback device (" + d.error() + "); nothing is rendered");
        }
        break;
    }
}

AudioSystem::~AudioSystem() {
    // Sources may outlive the system. Clearing system_ keeps their destructors from calling back
    // into it, and their voice numbers mean nothing once the device is gone.
    for (AudioSource* s : sources_) {
        s->main_.deviceVoice = -1;
        for (auto& v : s->oneShots_)
            v.deviceVoice = -1;
        s->system_ = nullptr;
    }
}

std::string AudioSystem::deviceName() const {
    return device_ ? device_->name() : "none";
}

void AudioSystem::setMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSystem::setListener(Vec3 position, Quat rotation) {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
}

void AudioSystem::registerSource(AudioSource& source) {
    if (source.system_ == this) return;
    source.system_ = this;
    sources_.push_back(&source);
}

void AudioSystem::unregisterSource(AudioSource& source) {
    // stop() has to run while system_ is still set, because the source hands its device voices
    // back through it.
    source.stop();
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    source.system_ = nullptr;
}

void AudioSystem::releaseDeviceVoice(int voice) {
    if (device_ && voice >= 0) device_->releaseVoice(voice);
}

void AudioSystem::update(float realDt) {
    const float dt = std::max(realDt, 0.0f);

    Vec3 listenerVelocity{0, 0, 0};
    // Speed comes from the change of place: 0.5 m in 0.02 s is 25 m/s. The first frame, or one of
    // no duration, counts as standing still.
    if (hasLastListener_ && dt > 0.0f) listenerVelocity = (listenerPosition_ - lastListenerPosition_) / dt;
    lastListenerPosition_ = listenerPosition_;
    hasLastListener_ = true;
    if (device_) device_->setListener(listenerPosition_, listenerRotation_, muted_ ? 0.0f : masterVolume_);

    for (AudioSource* s : sources_) {
        // Advancing comes before mirroring, so voices that end in this frame are released and
        // their device voices are free for sources later in the list.
        s->advance(dt);

        const Vec3 position = s->transform().position();
        Vec3 velocity{0, 0, 0};
        if (s->hasLastPosition_ && dt > 0.0f) velocity = (position - s->lastPosition_) / dt;
        s->lastPosition_ = position;
        s->hasLastPosition_ = true;
        if (!device_) continue;

        VoiceParams p;
        p.gain = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
        p.pitch = std::max(s->pitch, 0.0f);
        p.position = position;
        // A source at 10 m/s and a listener at 4 m/s along the same line, with a Doppler level of
        // 0.5, give 3 m/s.
        p.velocity = (velocity - listenerVelocity) * std::max(s->dopplerLevel, 0.0f);
        p.minDistance = s->minDistance;
        p.maxDistance = s->maxDistance;

        auto mirror = [&](AudioSource::Voice& v, bool loop) {
            VoiceParams vp = p;
            vp.gain = p.gain * std::clamp(v.volumeScale, 0.0f, 1.0f);
            vp.loop = loop;
            vp.spatial = s->spatial && v.clip->channels == 1;
            // A voice that found no free device voice asks again in the next frame and, if it gets
            // one, starts at the time it has reached by then. setTime() relies on this too: it
            // releases the voice and lets it start anew here.
            if (v.deviceVoice < 0) {
                v.deviceVoice = device_->acquireVoice();
                if (v.deviceVoice >= 0) device_->start(v.deviceVoice, v.clip, static_cast<float>(v.time), vp);
            } else {
                device_->update(v.deviceVoice, vp);
            }
        };
        if (s->playing_) mirror(s->main_, s->loop);
        for (auto& v : s->oneShots_)
            mirror(v, false);
    }

    if (device_) device_->endFrame(dt);
}

const std::vector<float>& AudioSystem::rendered() const {
    return loopback_ ? loopback_->rendered() : kNothing;
}

int AudioSystem::renderedChannels() const {
    return loopback_ ? loopback_->channels() : 0;
}

int AudioSystem::renderedRate() const {
    return loopback_ ? loopback_->sampleRate() : 0;
}

void AudioSystem::clearRendered() {
    if (loopback_) loopback_->clearRendered();
}

Status AudioSystem::writeRenderedWav(const std::filesystem::path& file) const {
    if (!loopback_) return Error{file.string() + ": nothing rendered (no loopback output)"};
    std::ofstream out(file, std::ios::binary);
    if (!out) return Error{file.string() + ": cannot write"};
    const auto& samples = loopback_->rendered();
    const auto channels = static_cast<std::uint32_t>(loopback_->channels());
    const auto rate = static_cast<std::uint32_t>(loopback_->sampleRate());
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header and the samples. 100 stereo frames hold 400 data bytes, so 436 is written.
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);
    putLe(out, 1, 2); // integer samples
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    putLe(out, rate * channels * 2, 4);
    putLe(out, channels * 2, 2);
    putLe(out, 16, 2);
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (float v : samples) {
        // Clamping first keeps loud mixes from wrapping round in 16 bits: 1.5 becomes 32767, and
        // 0.5 becomes 16383.
        const auto s = static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        putLe(out, static_cast<std::uint16_t>(s), 2);
    }
    if (!out) return Error{file.string() + ": writing failed"};
    return {};
}

} // namespace kestrel
