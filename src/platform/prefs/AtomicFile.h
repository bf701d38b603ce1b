// Crash-safe file replacement: the new contents go to a temporary file beside the target, are flushed to
// the disk, and are renamed over the target, so that a crash or power cut leaves either the old file or
// the new one. Also the helpers a loader needs around it: reading a whole file and moving a bad file aside.
#pragma once

#include "platform/log/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

/// Replaces `file` with `contents` atomically and durably (temporary file, fsync, rename, fsync of the
/// folder). On failure the old file is untouched and the message names the file and the fault.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

/// Tests only: the write call writeFileAtomically uses (::write when null), so that a test that cannot
/// make a small file system can still meet a full disk. Returns the previous one.
using WriteCall = long (*)(int fd, const void* data, std::size_t size);
WriteCall setWriteCallForTesting(WriteCall call);

/// The temporary file writeFileAtomically uses for `file` in this process.
std::filesystem::path atomicTempPath(const std::filesystem::path& file);

/// Deletes temporary files of `file` left behind by processes that died mid-write.
void removeStaleTempFiles(const std::filesystem::path& file);

/// The whole contents of a regular file, no value when nothing is at the path, or an error (a folder or
/// other non-regular file, a read error, or more than `maxBytes`). `errorNumber`, when given, receives
/// the system's error number of a failed open or read (0 for the other errors).
Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes,
                                                 int* errorNumber = nullptr);

/// Renames `file` to "<file><suffix><n>" with the smallest n from 1 that is not taken, never replacing an
/// existing file; returns the new path.
Result<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string_view suffix);

} // namespace kestrel
