/*
 * Turns WAV data into a clip of signed 16-bit samples, with SDL doing the decoding and the format
 * conversion. loadWav reads the file's bytes and hands them to parseWav, which checks the channels
 * and rate, converts in a work buffer and copies whole frames into the clip. A clip that comes
 * back as a success has at least one frame.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/data/AssetFile.h"

namespace kestrel {

Result<std::shared_ptr<const AudioClip>> AudioClip::loadWav(const std::filesystem::path& file) {
    const auto bytes = readAssetFile(file, "sound", AssetLimits::kSoundBytes);
    if (!bytes) return Error{bytes.error()};
    return parseWav(bytes.value().data(), bytes.value().size(), file.string());
}

Result<std::shared_ptr<const AudioClip>> AudioClip::parseWav(const void* data, std::size_t size,
                                                             const std::string& label) {
    if (size == 0) {
        return Error{label + ": empty file, expected a WAV sound"};
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL close the stream even when loading fails. The sample buffer is
    // SDL's own, so each return between here and the copy below has to free it.
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
        return Error{label + ": not a readable WAV sound (" + SDL_GetError() + ")"};
    }
    if (wav.channels != 1 && wav.channels != 2) {
        SDL_FreeWAV(buffer);
        return Error{label + ": " + std::to_string(wav.channels) + " channels, expected mono or stereo"};
    }
    if (wav.freq <= 0) {
        SDL_FreeWAV(buffer);
        return Error{label + ": sample rate " + std::to_string(wav.freq) + ", expected a positive rate"};
    }

    // Everything becomes signed 16-bit at the file's own rate and channel count.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, wav.channels, wav.freq) <
        0) {
        SDL_FreeWAV(buffer);
        return Error{label + ": unsupported sample format (" + SDL_GetError() + ")"};
    }
    // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes of 8-bit
    // sound need 2000 as 16-bit.
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    if (length > 0) std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    if (length == 0) {
        return Error{label + ": the WAV sound holds no samples"};
    }
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        return Error{label + ": cannot convert the samples (" + SDL_GetError() + ")"};
    }
    // SDL sets len_cvt during a conversion; when none was needed, the loaded length is the result.
    const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;

    auto clip = std::make_shared<AudioClip>();
    clip->name = label;
    clip->sampleRate = wav.freq;
    clip->channels = wav.channels;
    // The division drops an odd last byte: 7 bytes give 3 samples, which in stereo are then cut to
    // 2.
    clip->samples.resize(outBytes / sizeof(std::int16_t));
    if (!clip->samples.empty())
        std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(std::int16_t));
    // A trailing half frame of a stereo file is dropped.
    clip->samples.resize(clip->frameCount() * static_cast<std::size_t>(clip->channels));
    if (clip->samples.empty()) {
        return Error{label + ": the WAV sound holds no samples"};
    }
    return std::shared_ptr<const AudioClip>(std::move(clip));
}

} // namespace kestrel
