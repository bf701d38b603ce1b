/*
 * Reads a whole regular file into a string through one descriptor and turns each failure into an
 * error that starts with the file's path. Type and size are checked before the first read. The cap
 * is checked again while bytes arrive, because the file can grow in between.
 */
#include "platform/data/AssetFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {

namespace {

// Whole multiples of a MiB are shown as such, the rest in bytes: 67108864 gives "64 MiB", 1572864
// gives "1572864 bytes".
std::string sizeText(std::uintmax_t bytes) {
    if (bytes >= AssetLimits::kMiB && bytes % AssetLimits::kMiB == 0)
        return std::to_string(bytes / AssetLimits::kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every return path below; a copy would close it twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

Result<std::string> readAssetFile(const std::filesystem::path& file, std::string_view kind,
                                  std::uintmax_t maxBytes) {
    const std::string name = file.string();
    const std::string expected = "expected a " + std::string(kind) + " file";
    // Non-blocking, so that opening a pipe with no writer does not wait for one; it is refused below.
    Fd f;
    f.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (f.fd < 0) {
        return Error{name + ": cannot open the " + std::string(kind) + " file (" + std::strerror(errno) +
                     ")"};
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(f.fd, &st) != 0) {
        return Error{name + ": cannot read the " + std::string(kind) + " file (" + std::strerror(errno) +
                     ")"};
    }
    if (S_ISDIR(st.st_mode)) {
        return Error{name + ": is a folder, " + expected};
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{name + ": is not a regular file (a device, pipe or socket), " + expected};
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const std::string tooBig =
        name + ": larger than " + sizeText(maxBytes) + ", the most a " + std::string(kind) + " file may hold";
    if (size > maxBytes) {
        return Error{tooBig};
    }
    // Read what is there, and one byte more to notice a file that grew since the size was taken.
    std::string out(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would pass for the end of the file. An empty file starts here.
        if (got == out.size()) {
            if (out.size() > maxBytes) {
                return Error{tooBig};
            }
            out.resize(out.size() + 4096);
        }
        const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{name + ": cannot read the " + std::string(kind) + " file (" + std::strerror(errno) +
                         ")"};
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // The spare room can reach past the cap: with a cap of 10, a 10-byte file that grew to 12 fits
    // the 4106-byte buffer and is caught only here.
    if (got > maxBytes) {
        return Error{tooBig};
    }
    out.resize(got);
    return out;
}

} // namespace kestrel
