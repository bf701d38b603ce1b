// One running game per data folder: an advisory lock on a lock file beside the store. The kernel
// drops the lock when the process ends, however it ends, so a crashed game never leaves a stale lock
// behind. A second game that finds the lock taken must not touch the folder's saved progress.
//   DataFolderLock lock;
//   if (lock.acquire(dataDir, why) == DataFolderLock::State::Busy) { report(why); exit(1); }
#pragma once

#include <filesystem>
#include <string>

namespace kestrel {

class DataFolderLock {
  public:
    /// The lock file's name inside the data folder.
    static constexpr const char* kFileName = "kestrel.lock";

    enum class State {
        /// This process holds the folder until the lock is released or the process ends.
        Held,
        /// Another process holds it.
        Busy,
        /// No lock can be taken (the folder is read-only and has no lock file, or locks are not
        /// supported there): the game runs without one, which a folder it cannot write to allows.
        Unavailable,
    };

    DataFolderLock() = default;
    ~DataFolderLock() { release(); }
    DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Tries to take the lock of `folder` without waiting. For Busy and Unavailable, `message` says
    /// in one line what was found (the holder's process id when it wrote one).
    State acquire(const std::filesystem::path& folder, std::string& message);
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace kestrel
