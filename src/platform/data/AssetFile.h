// Reading the bytes of a data file: only regular files, each kind with a size cap, so a path to a
// folder, a device (/dev/zero), a pipe or a huge file is answered with an error naming the file
// instead of a stream exception, a hang or a read that never ends.
#pragma once

#include "platform/log/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

/// The largest file of each kind the loaders read. Generous for the game's own data (its largest
/// mesh is a few megabytes), small enough that a wrong path cannot take the machine's memory.
namespace AssetLimits {
inline constexpr std::uintmax_t kMiB = 1024 * 1024;
inline constexpr std::uintmax_t kSceneBytes = 64 * kMiB;
inline constexpr std::uintmax_t kPrefabBytes = 16 * kMiB;
inline constexpr std::uintmax_t kCurveBytes = 4 * kMiB;
inline constexpr std::uintmax_t kMaterialBytes = 1 * kMiB;
inline constexpr std::uintmax_t kMeshBytes = 256 * kMiB;
inline constexpr std::uintmax_t kTextureBytes = 64 * kMiB;
inline constexpr std::uintmax_t kSoundBytes = 64 * kMiB;
} // namespace AssetLimits

/// The whole of `file`, or an error ("<file>: <fault>, expected a <kind> file") when it cannot be
/// opened, is not a regular file, or holds more than `maxBytes`.
Result<std::string> readAssetFile(const std::filesystem::path& file, std::string_view kind,
                                  std::uintmax_t maxBytes);

} // namespace kestrel
