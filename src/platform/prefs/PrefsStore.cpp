#include "platform/prefs/PrefsStore.h"

#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kestrel {

namespace {

// Open and read failures that say nothing about the file's contents (they may be a good store this
// process may not read); the others (a link loop, a socket in its place) hold no store at all.
bool isUnreadableNotCorrupt(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EBUSY:
    case EAGAIN:
    case ETXTBSY:
    case ESTALE:
        return true;
    default:
        return false;
    }
}

} // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : path_(std::move(file)) {
    load();
}

int PrefsStore::getInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string PrefsStore::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool PrefsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefsStore::setInt(std::string_view key, int value) {
    set(key, value);
}

void PrefsStore::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void PrefsStore::set(std::string_view key, PrefsValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    save();
}

void PrefsStore::save() {
    if (path_.empty()) return;
    if (!savingOffReason_.empty()) {
        // The file on the disk may hold progress this run could not read: never write over it.
        if (lastSave_.ok())
            log::warning("Progress not saved to '" + path_.string() + "': " + savingOffReason_);
        lastSave_ = Error{savingOffReason_};
        return;
    }
    lastSave_ = writeFileAtomically(path_, serializePrefs(values_));
    if (!lastSave_.ok()) {
        log::error("Could not save preferences to '" + path_.string() + "': " + lastSave_.error() +
                   "; the new value holds until the game exits");
    }
}

Status PrefsStore::load() {
    values_.clear();
    savingOffReason_.clear();
    lastSave_ = {};
    if (path_.empty()) return {};
    removeStaleTempFiles(path_);

    std::string fault;
    int readErrno = 0;
    auto read = readWholeFile(path_, kMaxFileBytes, &readErrno);
    if (!read.ok() && isUnreadableNotCorrupt(readErrno)) {
        // Unreadable is not corrupt: the file may hold good progress that a permission or a disk
        // fault keeps from this run. It stays where it is and this run does not save over it.
        savingOffReason_ = "saving is off for this run, because the preferences file could not be read";
        const std::string line = "Preferences file '" + path_.string() + "' cannot be read (" + read.error() +
                                 "); it is left as it is, the game starts with default values and does not "
                                 "save progress in this run";
        log::error(line);
        return Error{line};
    }
    if (!read.ok()) {
        fault = "cannot be read (" + read.error() + ")";
    } else if (!read.value()) {
        return {}; // first start: no file yet
    } else {
        auto parsed = parsePrefs(*read.value());
        if (parsed.ok()) {
            values_ = std::move(parsed.value().values);
            for (const std::string& w : parsed.value().warnings)
                log::warning("Preferences file '" + path_.string() + "': " + w);
            return {};
        }
        fault = "is corrupt (" + parsed.error() + ")";
    }

    // Keep the bad file for whoever wants to look into it; the next save writes a fresh store.
    std::string line = "Preferences file '" + path_.string() + "' " + fault;
    auto moved = moveAside(path_, ".corrupt-");
    if (moved.ok()) {
        line += "; kept it as '" + moved.value().string() + "'";
    } else {
        line += "; could not keep it aside (" + moved.error() + ")";
    }
    line += "; starting with default values";
    log::error(line);
    return Error{line};
}

namespace {

std::filesystem::path envPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::filesystem::path(v) : std::filesystem::path();
}

std::filesystem::path homeDir() {
    if (auto home = envPath("HOME"); !home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::filesystem::path PrefsStore::defaultDataDir() {
    if (auto dir = envPath("KESTREL_DATA_DIR"); !dir.empty()) return dir;
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    if (auto xdg = envPath("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute()) return xdg / "kestrel";
    if (auto home = homeDir(); !home.empty()) return home / ".local" / "share" / "kestrel";
    return "kestrel-data";
}

Result<std::filesystem::path>
PrefsStore::resolveDataDir(const std::optional<std::filesystem::path>& commandLineDir) {
    std::filesystem::path dir =
        (commandLineDir && !commandLineDir->empty()) ? *commandLineDir : defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Error{"cannot create the data folder '" + dir.string() + "': " + ec.message()};
    if (!std::filesystem::is_directory(dir, ec))
        return Error{"the data folder '" + dir.string() + "' exists but is not a folder"};
    return dir;
}

} // namespace kestrel
