/*
 * Keeps the playing state of one sound source: a main voice and a list of one-shots, each with its
 * own clip, time and device voice. play() and playOneShot() only record a voice; the AudioSystem
 * later calls advance() to move the times on, then gives the remaining voices to the device. The
 * source registers with the system on first use and leaves it in its destructor.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

AudioSource::~AudioSource() {
    if (system_) system_->unregisterSource(*this);
}

AudioSystem* AudioSource::system() {
    // registerSource sets system_, so the registration happens once and the return below is not
    // null.
    if (!system_) {
        AudioSystem& s = context().audio;
        s.registerSource(*this);
    }
    return system_;
}

void AudioSource::onStart() {
    system();
    if (playOnAwake) play();
}

void AudioSource::onEnable() {
    // Before the source has started, onStart does the playing; this covers an object that is
    // enabled again later.
    if (playOnAwake && started()) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::play() {
    // A source on a hidden object (an aeroplane not in play) stays silent.
    if (playing_ || !clip || !isLive()) return;
    system();
    playing_ = true;
    // The voice keeps its own reference to the clip, which lets advance() notice when the public
    // field changes.
    main_.clip = clip;
    main_.volumeScale = 1.0f;
    main_.time = startTime_;
    main_.fresh = true;
    startTime_ = 0.0f;
}

void AudioSource::playOneShot(Asset<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !isLive()) return;
    system();
    Voice v;
    v.clip = std::move(oneShot);
    v.volumeScale = volumeScale;
    oneShots_.push_back(std::move(v));
}

void AudioSource::releaseDeviceVoice(Voice& v) {
    if (v.deviceVoice >= 0 && system_) system_->releaseDeviceVoice(v.deviceVoice);
    v.deviceVoice = -1;
}

void AudioSource::stop() {
    releaseDeviceVoice(main_);
    playing_ = false;
    main_ = Voice{};
    startTime_ = 0.0f;
    for (Voice& v : oneShots_)
        releaseDeviceVoice(v);
    oneShots_.clear();
}

void AudioSource::setTime(float seconds) {
    const AudioClip* c = playing_ ? main_.clip.get() : clip.get();
    float t = std::max(seconds, 0.0f);
    // Wraps into the clip: 7.5 seconds in a 3-second clip becomes 1.5.
    if (c && c->length() > 0.0f) t = std::fmod(t, c->length());
    if (playing_) {
        main_.time = t;
        // The device voice starts again at the new place.
        releaseDeviceVoice(main_);
    } else {
        startTime_ = t;
    }
}

void AudioSource::advance(float dt) {
    const double step = static_cast<double>(std::max(dt, 0.0f)) * std::max(pitch, 0.0f);
    // Returns false when the voice has reached the end of a clip that does not loop.
    auto move = [step](Voice& v, bool looping) {
        // A voice begun this frame keeps its starting time for one advance, so that the device
        // starts it there and not one step in.
        if (v.fresh) {
            v.fresh = false;
            return true;
        }
        const double length = v.clip ? v.clip->frameCount() / static_cast<double>(v.clip->sampleRate) : 0.0;
        if (length <= 0.0) return false;
        v.time += step;
        // Within a millionth of a second of the end counts as the end (frame steps rarely sum exactly).
        if (v.time < length - 1e-6) return true;
        if (!looping) return false;
        // With a length of 2, a time of 1.9 and a step of 0.3, the loop goes on at 0.2. A time
        // just short of the end survives fmod and is set to 0 below.
        v.time = std::fmod(v.time, length);
        if (v.time >= length - 1e-6) v.time = 0.0;
        return true;
    };

    if (playing_ && main_.clip != clip) stop(); // the clip was swapped under a playing source
    if (playing_ && !move(main_, loop)) {
        releaseDeviceVoice(main_);
        playing_ = false;
        main_ = Voice{};
    }
    // Erasing shifts the next one-shot into place i, so i moves on only when the voice stays.
    for (std::size_t i = 0; i < oneShots_.size();) {
        if (move(oneShots_[i], false)) {
            ++i;
        } else {
            releaseDeviceVoice(oneShots_[i]);
            oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

KESTREL_BEHAVIOUR(AudioSource, "AudioSource", [](auto& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("mute", &AudioSource::mute);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("dopplerLevel", &AudioSource::dopplerLevel);
    t.field("spatial", &AudioSource::spatial);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.op("play", &AudioSource::play);
    t.op("stop", &AudioSource::stop);
});

} // namespace kestrel
