/*
 * Saves a file through a temporary sibling and offers the loading and clean-up steps around that.
 * The temporary name ties the parts together: the writer creates it with the process id at its
 * end, and the stale-file sweep reads that id back to tell leftovers from a save still running.
 * Reading and moving aside are independent of it and share only the error-text helpers. Failures
 * come back as values carrying the system's error text, except in the sweep, which drops them. The
 * write call is the one piece of shared state, so swapping it affects every later save in the
 * process.
 */
#include "platform/prefs/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {

namespace {

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

std::string errnoText(int err) {
    return std::strerror(err);
}

// The writer and the sweep both build on this text; after a change, leftovers under the old form
// are no longer recognised.
const std::string kTempInfix = ".tmp-";

long systemWrite(int fd, const void* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
}

WriteCall writeCall = systemWrite;

} // namespace

WriteCall setWriteCallForTesting(WriteCall call) {
    WriteCall previous = writeCall;
    writeCall = call ? call : systemWrite;
    return previous;
}

// For save.json in process 4321 this gives save.json.tmp-4321. It stays in the target's folder
// because rename cannot cross file systems.
std::filesystem::path atomicTempPath(const std::filesystem::path& file) {
    // The process id keeps two running games from renaming each other's half-written files.
    std::filesystem::path tmp = file;
    tmp += kTempInfix + std::to_string(::getpid());
    return tmp;
}

Status writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    const std::filesystem::path tmp = atomicTempPath(file);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error{"cannot create " + quoted(tmp) + ": " + errnoText(errno)};

    // The error number arrives by value, so close and unlink cannot overwrite it before the
    // message is built.
    auto fail = [&](const std::string& what, int err) -> Status {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return Error{what + " " + quoted(tmp) + ": " + errnoText(err)};
    };

    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const long n = writeCall(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next pass
        // sends the remaining 5904.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must be on the disk before the rename makes it the store, or a power cut could leave
    // the new name pointing at an empty file.
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    int closed = ::close(fd);
    // Cleared before the result is checked, so that fail does not close a descriptor number that
    // may already belong to another open file.
    fd = -1;
    if (closed != 0) return fail("cannot close", errno);

    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return Error{"cannot rename " + quoted(tmp) + " to " + quoted(file) + ": " + errnoText(err)};
    }

    // The rename itself is durable only once the folder is flushed.
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    // The new contents are already in place here, so an error below means their durability is
    // unconfirmed, not that the old file survived.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return Error{"saved " + quoted(file) +
                     " but cannot open its folder to flush it: " + errnoText(errno)};
    int synced = ::fsync(dfd);
    int err = errno;
    ::close(dfd);
    if (synced != 0)
        return Error{"saved " + quoted(file) + " but cannot flush its folder: " + errnoText(err)};
    return {};
}

void removeStaleTempFiles(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = file.filename().string() + kTempInfix;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string pidText = name.substr(prefix.size());
        // Nine digits at most keep the number within int, so stol cannot throw and the cast to
        // pid_t loses nothing.
        if (pidText.find_first_not_of("0123456789") != std::string::npos || pidText.size() > 9) continue;
        const long pid = std::stol(pidText);
        // Only files of processes that no longer exist: a running game may be writing its own.
        if (pid == static_cast<long>(::getpid())) continue;
        // Signal 0 only tests for existence. EPERM means the process lives under another user, so
        // ESRCH alone allows the deletion.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeEc;
        std::filesystem::remove(it->path(), removeEc);
    }
}

Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes,
                                                 int* errorNumber) {
    int unused = 0;
    int& failedWith = errorNumber ? *errorNumber : unused;
    failedWith = 0;
    // Non-blocking, so that a pipe in the file's place fails the regular-file test instead of hanging.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        failedWith = errno;
        return Error{errnoText(errno)};
    }
    // Checking the open descriptor rather than the path means the file tested is the one read,
    // even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        failedWith = err;
        return Error{errnoText(err)};
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Error{"it is a folder, not a file"};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{"it is not a regular file"};
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return Error{"it is larger than " + std::to_string(maxBytes) + " bytes"};
    }
    std::string text;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            failedWith = err;
            return Error{errnoText(err)};
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // The file can grow after the size check, so the limit is enforced again on what was
        // really read; exactly maxBytes is accepted.
        if (text.size() > maxBytes) {
            ::close(fd);
            return Error{"it is larger than " + std::to_string(maxBytes) + " bytes"};
        }
    }
    ::close(fd);
    return std::optional<std::string>{std::move(text)};
}

Result<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string_view suffix) {
    constexpr int kMaxBackups = 100000;
    for (int n = 1; n <= kMaxBackups; ++n) {
        std::filesystem::path target = file;
        target += std::string(suffix) + std::to_string(n);
        // The kernel tests and renames in one step. With suffix ".bad" and save.json.bad1 taken,
        // EEXIST moves the search on to save.json.bad2.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        int err = errno;
        if (err == EEXIST) continue;
        if (err == EINVAL || err == ENOSYS) {
            // The file system cannot rename without replacing: check first, then rename.
            std::error_code ec;
            // symlink_status does not follow links, so a dangling link counts as taken, and so
            // does a target whose status cannot be read.
            if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found)
                continue;
            if (::rename(file.c_str(), target.c_str()) == 0) return target;
            err = errno;
        }
        return Error{"cannot rename " + quoted(file) + " to " + quoted(target) + ": " + errnoText(err)};
    }
    return Error{"cannot rename " + quoted(file) + ": too many earlier copies"};
}

} // namespace kestrel
