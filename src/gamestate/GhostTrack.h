// A recorded flight: the aeroplane's pose, control-surface deflections and engine speeds sampled at a
// fixed rate of level-clock time. Saved per level and plane as a small versioned binary file in the data
// folder (written like the store: temporary file, flush, rename) and flown back as a see-through ghost or
// a replay. Every field of a file is checked on reading: a corrupt, truncated or foreign file is refused
// with a message naming it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/log/Result.h"

namespace kestrel {

struct GhostSample {
    Vec3 position; ///< world, metres
    Quat rotation; ///< world
};

/// Where the aeroplane was at some instant, with its moving parts.
struct GhostPose {
    Vec3 position;
    Quat rotation;
    std::vector<float> deflections; ///< degrees, one per control surface in the aircraft's order
    std::vector<float> rpm;         ///< one per engine in the aircraft's order
};

struct GhostTrack {
    static constexpr std::uint32_t kVersion = 1;
    /// Samples per second of level-clock time.
    static constexpr float kRate = 10.0f;
    /// An hour at the fixed rate: the most a file may hold.
    static constexpr std::uint32_t kMaxSamples = 36000;
    static constexpr std::uint32_t kMaxParts = 32;

    int level = 0;
    int plane = 0;
    /// The run's level-clock time, seconds (0 while recording).
    double seconds = 0.0;
    /// Targets taken in the run.
    std::uint32_t targets = 0;
    std::uint32_t surfaces = 0;
    std::uint32_t engines = 0;
    std::vector<GhostSample> samples;
    std::vector<float> deflections; ///< samples x surfaces, degrees
    std::vector<float> rpm;         ///< samples x engines

    void add(const GhostSample& sample, const std::vector<float>& sampleDeflections,
             const std::vector<float>& sampleRpm);
    /// Game seconds from the first sample to the last.
    double duration() const { return samples.size() < 2 ? 0.0 : (samples.size() - 1) / double(kRate); }
    /// The pose at `t` seconds of level-clock time, between the two samples around it (held at the ends).
    GhostPose poseAt(double t) const;
};

/// The file of the best run's ghost: <data folder>/ghosts/L<level>_P<plane>.ghost.
std::filesystem::path ghostFilePath(const std::filesystem::path& dataFolder, int level, int plane);

/// The bytes of a ghost file (little-endian, fixed-size fields).
std::string encodeGhost(const GhostTrack& track);
/// Reads a ghost file's bytes; `source` names the file in the message. With `level`/`plane` above 0 a
/// file of another level or plane is refused too.
Result<GhostTrack> decodeGhost(std::string_view bytes, const std::string& source, int level = 0,
                               int plane = 0);

/// One line on a run for people: level, plane, time, targets, top speed, highest point, distance.
std::string ghostSummary(const GhostTrack& track);

/// Writes the track to its file atomically; the message names the file on failure.
Status saveGhost(const std::filesystem::path& dataFolder, const GhostTrack& track);
/// Reads the ghost of a level and plane: no value when there is none, an error when it cannot be used.
Result<GhostTrack> loadGhost(const std::filesystem::path& dataFolder, int level, int plane,
                             bool* exists = nullptr);

} // namespace kestrel
