#include "platform/prefs/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace kestrel {

namespace {

// The process id the holder wrote into the lock file, or an empty string.
std::string holderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return {};
    std::string text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
    return text;
}

} // namespace

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DataFolderLock::State DataFolderLock::acquire(const std::filesystem::path& folder, std::string& message) {
    release();
    const std::filesystem::path file = folder / kFileName;
    // flock, not fcntl: its lock belongs to this open file, so a second engine in the same process
    // finds the folder taken too, and closing some other descriptor of the file cannot drop it.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // a read-only folder's lock file
    if (fd < 0) {
        message = "cannot open the lock file '" + file.string() + "': " + std::strerror(errno);
        return State::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            ::close(fd);
            message = "Kestrel is already running with the data folder '" + folder.string() + "'" +
                      (pid.empty() ? std::string() : " (process " + pid + ")") +
                      "; close it first, or give this copy another --data-dir";
            return State::Busy;
        }
        ::close(fd);
        message = "cannot lock '" + file.string() + "': " + std::strerror(err);
        return State::Unavailable;
    }
    if (writable) {
        // The holder's number is for a second copy's message only: the lock itself is what counts,
        // so a failed write changes nothing.
        const std::string pid = std::to_string(::getpid()) + "\n";
        const bool written = ::ftruncate(fd, 0) == 0 &&
                             ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
        static_cast<void>(written);
    }
    fd_ = fd;
    return State::Held;
}

void DataFolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor of the open file drops the lock
    fd_ = -1;
}

} // namespace kestrel
