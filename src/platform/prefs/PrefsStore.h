// The persistent key/value preference store that keeps the player's progress between runs.
// Integers and strings by exact key (any text: tabs, newlines, quotes, any UTF-8, even empty). Every
// write saves the whole store at once, atomically, to one JSON file; a corrupt file is logged, kept
// aside as "<file>.corrupt-<n>" and replaced by defaults; one this process may not read is left alone
// and the run does not save.
//   PrefsStore prefs(PrefsStore::resolveDataDir(dataDirArg).value() / PrefsStore::kFileName);
//   prefs.setInt("LevelsUnlock1", 2);  int levels = prefs.getInt("LevelsUnlock1");
#pragma once

#include "platform/log/Result.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

/// A stored value: integers and strings are distinct kinds.
using PrefsValue = std::variant<int, std::string>;
using PrefsMap = std::map<std::string, PrefsValue, std::less<>>;

/// What a store file holds. `warnings` name entries that were skipped (of a kind the store does not
/// keep, or malformed); the rest of the file still counts.
struct PrefsFileContents {
    PrefsMap values;
    std::vector<std::string> warnings;
};

/// Version written into store files; files of a newer version are not read.
inline constexpr int kPrefsFormatVersion = 1;

/// Reads the text of a store file. Never throws; an error message says what is wrong with the text.
Result<PrefsFileContents> parsePrefs(std::string_view text);

/// The text of a store file holding `values`; parsePrefs reads it back exactly, whatever the bytes of
/// the keys and strings.
std::string serializePrefs(const PrefsMap& values);

class PrefsStore {
  public:
    /// File name of the store inside the data folder.
    static constexpr const char* kFileName = "prefs.json";
    /// Largest store file read; anything bigger is treated as corrupt.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    /// A store that lives in memory only (headless tests, or no data folder).
    PrefsStore() = default;
    /// A store saved to `file`; loads it at once (see load()).
    explicit PrefsStore(std::filesystem::path file);

    /// The integer under `key`; 0 when absent or when the key holds a string.
    int getInt(std::string_view key) const;
    /// The string under `key`; empty when absent or when the key holds an integer.
    std::string getString(std::string_view key) const;
    /// Whether `key` holds a value of either kind.
    bool hasKey(std::string_view key) const;

    /// Stores a value (replacing one of the other kind) and saves the store to its file before returning.
    /// A failed save is logged; the value still holds in memory for this run.
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);

    /// Replaces the values in memory with those of the file. No file means an empty store. A file that
    /// cannot be parsed (or is no regular file) is logged (naming the file and the fault), moved aside
    /// to "<file>.corrupt-<n>" and the store starts empty; the error is returned too. A file that this
    /// process may not read (permission denied, a read error) is not corrupt: it is logged and left where
    /// it is, the store starts empty and saving is off until the next load, so it is never overwritten.
    Status load();
    /// Why saves are skipped in this run; empty when they are not.
    const std::string& savingOffReason() const { return savingOffReason_; }

    /// The store's file; empty for an in-memory store.
    const std::filesystem::path& path() const { return path_; }
    /// Outcome of the last save (success before any).
    const Status& lastSaveStatus() const { return lastSave_; }
    const PrefsMap& values() const { return values_; }

    /// The data folder when none is given on the command line: $KESTREL_DATA_DIR, else
    /// $XDG_DATA_HOME/kestrel (when absolute), else $HOME/.local/share/kestrel (home from the user
    /// database when HOME is unset), else "kestrel-data" in the working folder.
    static std::filesystem::path defaultDataDir();
    /// The data folder to use: `commandLineDir` (--data-dir) when given and not empty, else
    /// defaultDataDir(). Creates it with its parents when missing; the error says why that failed.
    static Result<std::filesystem::path>
    resolveDataDir(const std::optional<std::filesystem::path>& commandLineDir);

  private:
    void set(std::string_view key, PrefsValue value);
    void save();

    std::filesystem::path path_;
    PrefsMap values_;
    Status lastSave_;
    std::string savingOffReason_;
};

} // namespace kestrel
