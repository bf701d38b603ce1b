// A sound held in memory as 16-bit samples, loaded from a WAV file (any rate, 8/16/32-bit or float,
// mono or stereo). Sources on scene objects play clips; scene data names them by path
// ("sounds/engine-run.wav"). Only mono clips are placed in 3-D space; stereo clips play as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/AssetStore.h"
#include "platform/log/Result.h"

namespace kestrel {

struct AudioClip {
    /// The file it came from, or the name given by code.
    std::string name;
    /// Frames per second.
    int sampleRate = 44100;
    /// 1 or 2; stereo samples are interleaved left, right.
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::size_t frameCount() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    /// Seconds at pitch 1.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0.0f;
    }

    /// Reads a WAV file; a message naming the file and the fault when it cannot.
    static Result<std::shared_ptr<const AudioClip>> loadWav(const std::filesystem::path& file);
    /// Reads WAV data from memory; `label` names it in messages.
    static Result<std::shared_ptr<const AudioClip>> parseWav(const void* data, std::size_t size,
                                                             const std::string& label);
};

template <> struct AssetLoader<AudioClip> {
    static Result<Asset<AudioClip>> load(const std::filesystem::path& file, AssetStore&) {
        return AudioClip::loadWav(file);
    }
};

} // namespace kestrel
