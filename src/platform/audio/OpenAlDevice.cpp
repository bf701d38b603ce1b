/*
 * Plays clips through OpenAL, either on a system output or on a loopback device that renders into
 * memory. A voice number is an index into the list of OpenAL sources, which grows on demand and
 * keeps released sources for reuse; clips are uploaded on first start and their buffers kept until
 * the device closes. start() attaches a buffer and begins playing, and update() changes only the
 * parameters of a voice that is already running. The public calls that touch voices or the
 * listener make this device's context current first, as OpenAL calls act on the current one.
 * Loopback sound comes into being only in endFrame().
 */
#include "platform/audio/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace kestrel {
namespace {

ALCdevice* dev(void* p) {
    return static_cast<ALCdevice*>(p);
}

// The world frame has z forward with x right; OpenAL's has z towards the listener. Flipping z maps
// one onto the other and keeps left and right where they are.
void toAl(Vec3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

} // namespace

Result<std::unique_ptr<OpenAlDevice>> OpenAlDevice::openOutput(const std::string& deviceName) {
    ALCdevice* d = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!d) {
        return Error{deviceName.empty() ? "the default output did not open"
                                        : "\"" + deviceName + "\" did not open"};
    }
    std::unique_ptr<OpenAlDevice> out(new OpenAlDevice());
    out->device_ = d;
    const ALCchar* n = alcGetString(d, ALC_ALL_DEVICES_SPECIFIER);
    if (!n || !*n) n = alcGetString(d, ALC_DEVICE_SPECIFIER);
    out->name_ = n ? n : "OpenAL";
    // A failed makeContext closes the device and clears device_, so the destructor of the
    // half-made object finds nothing to close.
    if (Status made = out->makeContext(nullptr); !made) return Error{made.error()};
    return out;
}

Result<std::unique_ptr<OpenAlDevice>> OpenAlDevice::openLoopback(int sampleRate, int channels) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        return Error{"OpenAL has no loopback devices"};
    }
    // These functions belong to an extension, so they are looked up at run time and not linked.
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoop || !render) {
        return Error{"OpenAL's loopback functions are missing"};
    }
    ALCdevice* d = openLoop(nullptr);
    if (!d) {
        return Error{"the loopback device did not open"};
    }
    std::unique_ptr<OpenAlDevice> out(new OpenAlDevice());
    out->device_ = d;
    out->name_ = "loopback";
    out->loopback_ = true;
    out->sampleRate_ = sampleRate;
    out->channels_ = channels == 1 ? 1 : 2;
    out->render_ = reinterpret_cast<void*>(render);
    // The list holds key and value pairs and ends with a single 0. The float format matches the
    // buffer that endFrame() renders into, and HRTF is turned off so that it does not process the
    // output.
    const int attributes[] = {ALC_FREQUENCY,
                              sampleRate,
                              ALC_FORMAT_CHANNELS_SOFT,
                              out->channels_ == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                              ALC_FORMAT_TYPE_SOFT,
                              ALC_FLOAT_SOFT,
                              ALC_HRTF_SOFT,
                              ALC_FALSE,
                              0};
    if (Status made = out->makeContext(attributes); !made) return Error{made.error()};
    return out;
}

Status OpenAlDevice::makeContext(const int* attributes) {
    ALCcontext* c = alcCreateContext(dev(device_), attributes);
    if (!c || !alcMakeContextCurrent(c)) {
        if (c) alcDestroyContext(c);
        alcCloseDevice(dev(device_));
        device_ = nullptr;
        return Error{"no OpenAL context on \"" + name_ + "\""};
    }
    context_ = c;
    // With a rolloff of 1 the gain is the reference distance divided by the distance, held between
    // the two limits: with limits of 2 and 500, a source 8 metres away plays at a quarter.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    // In metres per second, to match the positions and velocities passed in.
    alSpeedOfSound(343.3f);
    // Reading the error also clears it, so anything left from the setup is not blamed on a later
    // call.
    alGetError();
    return Status{};
}

OpenAlDevice::~OpenAlDevice() {
    if (!device_) return;
    alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    // The order matters: OpenAL refuses to delete a buffer that is still attached to a source, and
    // a context should not be current when it is destroyed.
    for (unsigned s : sources_) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    for (auto& [clip, b] : buffers_)
        alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(dev(device_));
}

void OpenAlDevice::makeCurrent() const {
    // Several devices may be open at once (a test beside a tool); OpenAL has one current context.
    if (alcGetCurrentContext() != static_cast<ALCcontext*>(context_))
        alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
}

void OpenAlDevice::checkError(const char* what) {
    const ALenum e = alGetError();
    // Only the first failure is logged, since one that recurs every frame would flood the log. The
    // error is still read each time, which clears it for the next check.
    if (e != AL_NO_ERROR && !reportedError_) {
        reportedError_ = true;
        const ALchar* text = alGetString(e);
        log::warning(std::string("Audio: OpenAL failed to ") + what + " (" + (text ? text : "unknown error") +
                     "); further OpenAL errors are not reported");
    }
}

int OpenAlDevice::acquireVoice() {
    makeCurrent();
    // Released voices are taken first, so new sources are made only when all existing ones are
    // busy. The list never shrinks, so a voice number stays valid for the device's life.
    for (std::size_t i = 0; i < inUse_.size(); ++i) {
        if (!inUse_[i]) {
            inUse_[i] = true;
            return static_cast<int>(i);
        }
    }
    if (static_cast<int>(sources_.size()) >= kMaxVoices) return -1;
    ALuint s = 0;
    alGenSources(1, &s);
    // OpenAL may run out of sources before kMaxVoices is reached; the caller gets the same -1.
    if (alGetError() != AL_NO_ERROR) return -1;
    sources_.push_back(s);
    inUse_.push_back(true);
    return static_cast<int>(sources_.size() - 1);
}

void OpenAlDevice::releaseVoice(int voice) {
    makeCurrent();
    if (voice < 0 || voice >= static_cast<int>(sources_.size())) return;
    alSourceStop(sources_[static_cast<std::size_t>(voice)]);
    // Detaching the buffer leaves the idle source with no hold on the clip it last played.
    alSourcei(sources_[static_cast<std::size_t>(voice)], AL_BUFFER, 0);
    inUse_[static_cast<std::size_t>(voice)] = false;
}

unsigned OpenAlDevice::bufferFor(const Asset<AudioClip>& clip) {
    // The key is the clip's address, so sources that share a clip share one buffer, while the same
    // file loaded twice as separate clips gets two.
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.id;
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 static_cast<ALsizei>(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    checkError(("load the clip " + clip->name).c_str());
    buffers_[clip.get()] = Buffer{clip, id};
    return id;
}

// Sets each property that either branch uses, because a reused source still has the values of its
// last sound.
void OpenAlDevice::apply(unsigned s, const VoiceParams& p) {
    alSourcef(s, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
    // OpenAL takes no pitch of 0; a very small one stands for it.
    alSourcef(s, AL_PITCH, std::max(p.pitch, 1e-4f));
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    if (p.spatial) {
        ALfloat pos[3], vel[3];
        toAl(p.position, pos);
        toAl(p.velocity, vel);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(s, AL_POSITION, pos);
        alSourcefv(s, AL_VELOCITY, vel);
        // The reference distance stays above 0, and the maximum is never below the minimum: limits
        // of 10 and 5 give 10 for both.
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 1e-3f));
        alSourcef(s, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
        alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // At the listener's own place: no distance, no panning, no Doppler.
        const ALfloat zero[3] = {0, 0, 0};
        // Relative to the listener, a position of zero is the listener's own place and moves along
        // with it.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(s, AL_POSITION, zero);
        alSourcefv(s, AL_VELOCITY, zero);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

void OpenAlDevice::start(int voice, const Asset<AudioClip>& clip, float offsetSeconds,
                         const VoiceParams& params) {
    makeCurrent();
    if (voice < 0 || voice >= static_cast<int>(sources_.size()) || !clip) return;
    const ALuint s = sources_[static_cast<std::size_t>(voice)];
    // OpenAL does not accept a new buffer on a source that is playing, so the source is stopped
    // first.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(bufferFor(clip)));
    apply(s, params);
    // The offset applies to the attached buffer, so it comes after the attachment, and before
    // playing so that the sound begins there.
    alSourcef(s, AL_SEC_OFFSET, std::max(offsetSeconds, 0.0f));
    alSourcePlay(s);
    checkError("start a sound");
}

void OpenAlDevice::update(int voice, const VoiceParams& params) {
    makeCurrent();
    if (voice < 0 || voice >= static_cast<int>(sources_.size())) return;
    apply(sources_[static_cast<std::size_t>(voice)], params);
}

void OpenAlDevice::setListener(Vec3 position, Quat rotation, float gain) {
    makeCurrent();
    ALfloat pos[3], at[3], up[3];
    const ALfloat still[3] = {0, 0, 0};
    toAl(position, pos);
    // With no rotation, forward is (0, 0, 1) in the world and becomes (0, 0, -1), the way an
    // OpenAL listener faces by default.
    toAl(rotation * Vec3::forward(), at);
    toAl(rotation * Vec3::up(), up);
    const ALfloat orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_POSITION, pos);
    // The voices' velocities already have the listener's taken off; giving it here as well would
    // count it twice.
    alListenerfv(AL_VELOCITY, still);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

void OpenAlDevice::endFrame(float dt) {
    if (!loopback_ || dt <= 0.0f) return;
    makeCurrent();
    // The fraction of a frame is carried over so that the sound keeps step with real time: at
    // 44100 frames a second, 0.0125 s is 551.25 frames, so three calls render 551 and the fourth
    // 552.
    pendingFrames_ += static_cast<double>(dt) * sampleRate_;
    const auto frames = static_cast<std::size_t>(pendingFrames_);
    if (frames == 0) return;
    pendingFrames_ -= static_cast<double>(frames);
    const std::size_t at = rendered_.size();
    // Room is made before rendering, because OpenAL writes straight into the vector; 551 stereo
    // frames add 1102 floats after the samples already there.
    rendered_.resize(at + frames * static_cast<std::size_t>(channels_));
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(dev(device_), rendered_.data() + at,
                                                      static_cast<ALCsizei>(frames));
}

} // namespace kestrel
