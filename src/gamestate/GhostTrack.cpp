/*
 * Records a flight as samples at a fixed rate, plays it back by interpolation and keeps it as one
 * binary file per level and plane. Deflections and engine speeds lie in flat arrays beside the
 * samples, so sample i's values start at i * surfaces and i * engines; recording, playback and
 * both directions of the file format rely on that layout. The surface and engine counts must
 * therefore be set before the first sample and stay fixed. Saving encodes the track in memory
 * before writing, and loading reads the whole file before decoding it.
 */
#include "gamestate/GhostTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flight/Conversions.h"
#include "math/MathUtil.h"
#include "platform/prefs/AtomicFile.h"

namespace kestrel {

namespace {

// A copy that rewrites line endings alters the last two bytes, so the signature check turns such a
// file away.
constexpr char kMagic[8] = {'K', 'G', 'H', 'O', 'S', 'T', '\r', '\n'};
// magic, version, level, plane, surfaces, engines, samples, targets, seconds
constexpr std::size_t kHeaderBytes = 8 + 7 * 4 + 8;

// Three position floats and four rotation floats, then one float per surface and engine: 2
// surfaces and 1 engine give 28 + 12 = 40 bytes. The sum is 32-bit, so decodeGhost bounds both
// counts before calling this.
std::size_t sampleBytes(std::uint32_t surfaces, std::uint32_t engines) {
    return 7 * 4 + (surfaces + engines) * 4;
}

template <class T> void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // the game's platforms are little-endian
    out.append(bytes, sizeof(T));
}

// Reads at the offset and moves it on, with no bounds check: the caller must have proved the bytes
// are there. The copy also allows unaligned values, such as the double that starts at byte 36 of
// the header.
template <class T> T get(std::string_view bytes, std::size_t& at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

} // namespace

void GhostTrack::add(const GhostSample& sample, const std::vector<float>& sampleDeflections,
                     const std::vector<float>& sampleRpm) {
    // A full track drops the sample before touching any array, which keeps the three arrays in
    // step.
    if (samples.size() >= kMaxSamples) return;
    samples.push_back(sample);
    // Exactly one value per surface is stored whatever the caller passes: missing ones become 0
    // and extra ones are ignored. A varying number would shift the values of every later sample.
    for (std::uint32_t i = 0; i < surfaces; ++i)
        deflections.push_back(i < sampleDeflections.size() ? sampleDeflections[i] : 0.0f);
    for (std::uint32_t i = 0; i < engines; ++i)
        rpm.push_back(i < sampleRpm.size() ? sampleRpm[i] : 0.0f);
}

GhostPose GhostTrack::poseAt(double t) const {
    GhostPose pose;
    if (samples.empty()) return pose;
    // Time becomes a fractional sample index, held at the first pose before the start and the last
    // pose after the end. The empty track has already returned, since its size minus one would
    // wrap round.
    const double at = std::clamp(t * kRate, 0.0, double(samples.size() - 1));
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(at), samples.size() - 1);
    // Index 2.25 blends samples 2 and 3 with f = 0.25. On the last sample j equals i, so nothing
    // past the end is read.
    const std::size_t j = std::min(i + 1, samples.size() - 1);
    const float f = static_cast<float>(at - double(i));
    pose.position = Vec3::lerpUnclamped(samples[i].position, samples[j].position, f);
    pose.rotation = Quat::slerp(samples[i].rotation, samples[j].rotation, f);
    pose.deflections.resize(surfaces);
    for (std::uint32_t s = 0; s < surfaces; ++s)
        pose.deflections[s] = deflections[i * surfaces + s] +
                              f * (deflections[j * surfaces + s] - deflections[i * surfaces + s]);
    pose.rpm.resize(engines);
    for (std::uint32_t e = 0; e < engines; ++e)
        pose.rpm[e] = rpm[i * engines + e] + f * (rpm[j * engines + e] - rpm[i * engines + e]);
    return pose;
}

// Level 3 with plane 2 gives ghosts/L3_P2.ghost under the data folder.
std::filesystem::path ghostFilePath(const std::filesystem::path& dataFolder, int level, int plane) {
    return dataFolder / "ghosts" / ("L" + std::to_string(level) + "_P" + std::to_string(plane) + ".ghost");
}

std::string encodeGhost(const GhostTrack& track) {
    std::string out;
    // This is the exact final size, computed as decodeGhost computes the length it expects.
    out.reserve(kHeaderBytes + track.samples.size() * sampleBytes(track.surfaces, track.engines));
    out.append(kMagic, sizeof kMagic);
    put<std::uint32_t>(out, GhostTrack::kVersion);
    put<std::int32_t>(out, track.level);
    put<std::int32_t>(out, track.plane);
    put<std::uint32_t>(out, track.surfaces);
    put<std::uint32_t>(out, track.engines);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(track.samples.size()));
    put<std::uint32_t>(out, track.targets);
    put<double>(out, track.seconds);
    for (std::size_t i = 0; i < track.samples.size(); ++i) {
        const GhostSample& s = track.samples[i];
        for (float v : {s.position.x, s.position.y, s.position.z, s.rotation.x, s.rotation.y, s.rotation.z,
                        s.rotation.w})
            put<float>(out, v);
        for (std::uint32_t k = 0; k < track.surfaces; ++k)
            put<float>(out, track.deflections[i * track.surfaces + k]);
        for (std::uint32_t k = 0; k < track.engines; ++k)
            put<float>(out, track.rpm[i * track.engines + k]);
    }
    return out;
}

Result<GhostTrack> decodeGhost(std::string_view bytes, const std::string& source, int level, int plane) {
    const auto fail = [&](const std::string& why) { return Error{source + ": " + why}; };
    // Must come first: the signature comparison and the header reads below assume these bytes
    // exist.
    if (bytes.size() < kHeaderBytes) return fail("not a ghost file (too short for its header)");
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a ghost file (wrong signature)");
    std::size_t at = sizeof kMagic;
    const auto version = get<std::uint32_t>(bytes, at);
    if (version != GhostTrack::kVersion)
        return fail("ghost format version " + std::to_string(version) + ", this game reads version " +
                    std::to_string(GhostTrack::kVersion));
    GhostTrack track;
    track.level = get<std::int32_t>(bytes, at);
    track.plane = get<std::int32_t>(bytes, at);
    track.surfaces = get<std::uint32_t>(bytes, at);
    track.engines = get<std::uint32_t>(bytes, at);
    const auto count = get<std::uint32_t>(bytes, at);
    track.targets = get<std::uint32_t>(bytes, at);
    track.seconds = get<double>(bytes, at);
    // A level or plane of zero or less skips its half of the check and accepts whatever the header
    // says.
    if ((level > 0 && track.level != level) || (plane > 0 && track.plane != plane))
        return fail("a ghost of level " + std::to_string(track.level) + " with plane " +
                    std::to_string(track.plane) + ", expected level " + std::to_string(level) +
                    " with plane " + std::to_string(plane));
    // The counts come from the file, so they are bounded before they enter the size arithmetic and
    // the resizes.
    if (track.surfaces > GhostTrack::kMaxParts || track.engines > GhostTrack::kMaxParts ||
        count > GhostTrack::kMaxSamples || count < 2 || track.targets > 1000 ||
        !std::isfinite(track.seconds) || track.seconds < 0.0)
        return fail("the header's counts are out of range");
    const std::size_t expected =
        kHeaderBytes + std::size_t(count) * sampleBytes(track.surfaces, track.engines);
    // An exact match is what lets the sample loop read without checking each value against the
    // end.
    if (bytes.size() != expected)
        return fail(std::to_string(bytes.size()) + " bytes where its header promises " +
                    std::to_string(expected) + " (truncated or padded)");
    track.samples.resize(count);
    track.deflections.resize(std::size_t(count) * track.surfaces);
    track.rpm.resize(std::size_t(count) * track.engines);
    for (std::uint32_t i = 0; i < count; ++i) {
        GhostSample& s = track.samples[i];
        // One read a statement: the order of a call's arguments is not fixed.
        s.position.x = get<float>(bytes, at);
        s.position.y = get<float>(bytes, at);
        s.position.z = get<float>(bytes, at);
        s.rotation.x = get<float>(bytes, at);
        s.rotation.y = get<float>(bytes, at);
        s.rotation.z = get<float>(bytes, at);
        s.rotation.w = get<float>(bytes, at);
        const float norm = std::sqrt(s.rotation.x * s.rotation.x + s.rotation.y * s.rotation.y +
                                     s.rotation.z * s.rotation.z + s.rotation.w * s.rotation.w);
        // A rotation of length 1.005 passes and one of 1.02 fails. The negated comparison also
        // rejects NaN, which a plain >= test would let through.
        if (!isFinite(s.position) || !(std::fabs(norm - 1.0f) < 0.01f))
            return fail("sample " + std::to_string(i) + " is not a position and rotation");
        for (std::uint32_t k = 0; k < track.surfaces; ++k)
            track.deflections[i * track.surfaces + k] = get<float>(bytes, at);
        for (std::uint32_t k = 0; k < track.engines; ++k)
            track.rpm[i * track.engines + k] = get<float>(bytes, at);
    }
    for (float v : track.deflections)
        if (!std::isfinite(v) || std::fabs(v) > 180.0f)
            return fail("a control-surface deflection is out of range");
    for (float v : track.rpm)
        if (!std::isfinite(v) || v < 0.0f || v > 100000.0f) return fail("an engine speed is out of range");
    return track;
}

std::string ghostSummary(const GhostTrack& track) {
    // The low starting height lets a flight that stays below zero report its real maximum. Speed
    // is the straight distance between neighbouring samples times the sample rate, so movement
    // within one interval is not seen.
    double top = 0.0, highest = -1e30, distance = 0.0;
    for (std::size_t i = 0; i < track.samples.size(); ++i) {
        highest = std::max(highest, double(track.samples[i].position.y));
        if (i == 0) continue;
        const double step = Vec3::distance(track.samples[i].position, track.samples[i - 1].position);
        distance += step;
        top = std::max(top, step * GhostTrack::kRate);
    }
    char line[256];
    std::snprintf(
        line, sizeof line,
        "level %d, plane %d: %.2f s on the level clock, %u targets, top speed %.0f kt, highest %.0f m, "
        "%.2f km flown, %zu samples",
        track.level, track.plane, track.seconds, track.targets, top * flight::kKnotsPerMetrePerSecond,
        track.samples.empty() ? 0.0 : highest, distance / 1000.0, track.samples.size());
    return line;
}

Status saveGhost(const std::filesystem::path& dataFolder, const GhostTrack& track) {
    const auto file = ghostFilePath(dataFolder, track.level, track.plane);
    std::error_code ec;
    // An existing folder is not an error here, and failures arrive in ec instead of as an
    // exception.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Error{file.parent_path().string() + ": cannot make the ghosts folder: " + ec.message()};
    return writeFileAtomically(file, encodeGhost(track));
}

Result<GhostTrack> loadGhost(const std::filesystem::path& dataFolder, int level, int plane, bool* exists) {
    const auto file = ghostFilePath(dataFolder, level, plane);
    // Stays false for a failed read or an absent file and turns true before decoding, so a caller
    // can tell a ghost that was never saved from one that is present but rejected.
    if (exists) *exists = false;
    auto bytes = readWholeFile(file, 8u << 20);
    if (!bytes.ok()) return Error{bytes.error()};
    // A successful read can still hold no contents, which is reported as no saved ghost.
    if (!bytes.value()) return Error{file.string() + ": no ghost saved"};
    if (exists) *exists = true;
    return decodeGhost(*bytes.value(), file.string(), level, plane);
}

} // namespace kestrel
