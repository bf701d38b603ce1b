/*
 * Hands each logged line to the registered sinks in order, all under one lock. The state behind it
 * is a single LogState that owns the standard error and file sinks and keeps plain pointers to the
 * others, which must unregister before they die. Sinks may log or change the sink list while a
 * line is being handed out, so write() and removeSink() share a depth counter that delays
 * shrinking the list. LogCapture is an ordinary sink that registers itself and stores what it
 * receives.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "math/TextCase.h"

namespace kestrel {

std::string_view toString(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    // Reached only if level holds a value outside the three enumerators.
    return "info";
}

namespace {

void writePrefixed(std::FILE* out, LogLevel level, std::string_view line) {
    std::string text;
    // The longest decoration is "[warning] " plus the newline, 11 characters, so 12 spares a
    // second allocation.
    text.reserve(line.size() + 12);
    text += '[';
    text += toString(level);
    text += "] ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out);
}

class StderrSink : public LogSink {
  public:
    LogLevel level = LogLevel::Info;
    bool enabled = true;

    void write(LogLevel lineLevel, std::string_view line) override {
        // The comparison relies on LogLevel being declared from least to most severe. takes() must
        // keep the same condition, or callers would skip lines that this sink wants.
        if (enabled && lineLevel >= level) writePrefixed(stderr, lineLevel, line);
    }
    bool takes(LogLevel lineLevel) const override { return enabled && lineLevel >= level; }
};

class FileSink : public LogSink {
  public:
    ~FileSink() override { close(); }

    void write(LogLevel level, std::string_view line) override {
        if (!file_) return;
        writePrefixed(file_, level, line);
        // Flushed per line so that the log survives a crash right after it.
        std::fflush(file_);
    }
    bool takes(LogLevel) const override { return file_ != nullptr; }

    Status open(const std::filesystem::path& path) {
        // The old file is closed before the new one is tried, so a failed open leaves no log file
        // and an empty path.
        close();
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            return Error{"cannot open log file '" + path.string() + "': " + std::strerror(errno)};
        }
        file_ = f;
        path_ = path;
        return {};
    }

    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        path_.clear();
    }

    const std::filesystem::path& path() const { return path_; }

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// Everything the log keeps. Built on first use, so that code running from static initialisers
// (behaviour registrations) can log. Never destroyed: sinks in other static objects may still log or
// unregister while the program exits.
struct LogState {
    // Recursive because sinks run with the lock held and may call back into the log from the same
    // thread.
    std::recursive_mutex mutex;
    StderrSink stderrSink;
    FileSink fileSink;
    // Registered sinks in order. While lines are being dispatched, removed sinks are only nulled out
    // (the dispatch loop skips them) and the list is compacted once the outermost dispatch ends.
    std::vector<LogSink*> sinks;
    int dispatchDepth = 0;
    bool needsCompaction = false;

    LogState() {
        // Nothing called in this constructor may log: that would enter state() again while its
        // static is still being initialised.
        if (const char* env = std::getenv("KESTREL_LOG_LEVEL")) {
            std::string_view value(env);
            if (auto level = log::parseLevel(value)) {
                stderrSink.level = *level;
            } else if (value == "off" || value == "none") {
                stderrSink.enabled = false;
            }
        }
        // The built-in sinks go first, so standard error gets a line before the file, and both
        // before sinks added later. The file sink stays registered without a file and ignores
        // lines until one is open.
        sinks.push_back(&stderrSink);
        sinks.push_back(&fileSink);
    }
};

LogState& state() {
    static LogState* s = new LogState();
    return *s;
}

// A sink that logs from inside write() would otherwise recurse without end.
constexpr int kMaxDispatchDepth = 4;

} // namespace

namespace log {

void write(LogLevel level, std::string_view line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The lock is held for the whole dispatch, so the depth counts nested calls on one thread. If
    // a sink logs from each write(), four nested lines go out and the fifth is dropped.
    if (s.dispatchDepth >= kMaxDispatchDepth) return;
    ++s.dispatchDepth;
    // Sinks added during this line start with the next one.
    const std::size_t n = s.sinks.size();
    // Indexing survives an addSink() that reallocates the vector, where an iterator would not. The
    // bound n stays valid because removals during a dispatch never shrink the list.
    for (std::size_t i = 0; i < n; ++i) {
        if (LogSink* sink = s.sinks[i]) sink->write(level, line);
    }
    if (--s.dispatchDepth == 0 && s.needsCompaction) {
        std::erase(s.sinks, nullptr);
        s.needsCompaction = false;
    }
}

bool takes(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Matches write(), which would drop the line at this depth.
    if (s.dispatchDepth >= kMaxDispatchDepth) return false;
    return std::any_of(s.sinks.begin(), s.sinks.end(),
                       [&](const LogSink* k) { return k && k->takes(level); });
}

void addSink(LogSink* sink) {
    if (!sink) return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A sink removed and added again during a dispatch does not match its nulled slot, so it joins
    // at the end and next hears the following line.
    if (std::find(s.sinks.begin(), s.sinks.end(), sink) == s.sinks.end()) s.sinks.push_back(sink);
}

void removeSink(LogSink* sink) {
    if (!sink) return;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    auto it = std::find(s.sinks.begin(), s.sinks.end(), sink);
    if (it == s.sinks.end()) return;
    // Erasing here would shift the entries under the running loop: with slot 1 of 4 erased during
    // its own call, the old slot 2 would be skipped and the last index would lie past the end.
    if (s.dispatchDepth > 0) {
        *it = nullptr;
        s.needsCompaction = true;
    } else {
        s.sinks.erase(it);
    }
}

void setStderrLevel(LogLevel level) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrSink.level = level;
}

LogLevel stderrLevel() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.stderrSink.level;
}

void setStderrEnabled(bool enabled) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrSink.enabled = enabled;
}

bool stderrEnabled() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.stderrSink.enabled;
}

Status openFile(const std::filesystem::path& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.fileSink.open(path);
}

void closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.fileSink.close();
}

std::filesystem::path filePath() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The path is copied into the return value before the lock is released.
    return s.fileSink.path();
}

std::optional<LogLevel> parseLevel(std::string_view text) {
    const std::string lower = lowerCase(text);
    if (lower == "info") return LogLevel::Info;
    if (lower == "warning") return LogLevel::Warning;
    if (lower == "error") return LogLevel::Error;
    return std::nullopt;
}

} // namespace log

LogCapture::LogCapture(LogLevel minLevel) : minLevel_(minLevel) {
    log::addSink(this);
}

LogCapture::~LogCapture() {
    // Unregistering takes the log's lock, so it waits for a line being dispatched on another
    // thread before records_ is destroyed.
    log::removeSink(this);
}

void LogCapture::write(LogLevel level, std::string_view line) {
    // The dispatch loop does not ask takes(), so the level is checked here. The text is copied
    // because the view need not outlive the call.
    if (level >= minLevel_) records_.push_back({level, std::string(line)});
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& r : records_)
        out.push_back(r.text);
    return out;
}

bool LogCapture::contains(std::string_view substring) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const LogRecord& r) { return r.text.find(substring) != std::string::npos; });
}

// A line counts once, however often the substring occurs in it.
std::size_t LogCapture::count(std::string_view substring) const {
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [&](const LogRecord& r) {
        return r.text.find(substring) != std::string::npos;
    }));
}

std::size_t LogCapture::count(LogLevel level) const {
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(),
                                                  [&](const LogRecord& r) { return r.level == level; }));
}

// Compare with the bare text: prefixes such as "[info] " are added only for standard error and the
// file.
bool LogCapture::containsLine(std::string_view line) const {
    return std::any_of(records_.begin(), records_.end(), [&](const LogRecord& r) { return r.text == line; });
}

} // namespace kestrel
