// The debug log: one line at a time at three levels, handed to every registered sink.
// Standard error (with a level filter) and an optional log file are built in; tests register a
// LogCapture to read what was logged. Lines are passed to sinks exactly as given.
//   log::info("Engine started");  LogCapture capture;  ...;  EXPECT_TRUE(capture.contains("started"));
#pragma once

#include "platform/log/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class LogLevel { Info, Warning, Error };

/// "info", "warning" or "error".
std::string_view toString(LogLevel level);

/// Receives every logged line at or above the level it asks for. Sinks register with log::addSink;
/// a sink may add or remove sinks (itself included) from inside write().
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
    /// Whether write() would keep a line at this level; a line nobody keeps need not be formatted.
    virtual bool takes(LogLevel) const { return true; }
};

namespace log {

void write(LogLevel level, std::string_view line);
inline void info(std::string_view line) {
    write(LogLevel::Info, line);
}
inline void warning(std::string_view line) {
    write(LogLevel::Warning, line);
}
inline void error(std::string_view line) {
    write(LogLevel::Error, line);
}

/// Whether any sink keeps lines at this level: callers skip building lines nobody reads.
///   if (log::takes(LogLevel::Info)) log::info("state " + describe());
bool takes(LogLevel level);

/// Registers a sink (not owned; registering twice has no effect). Sinks are called in the order added.
void addSink(LogSink* sink);
/// Unregisters a sink; safe from inside a sink's write() and for sinks never added.
void removeSink(LogSink* sink);

/// Standard error prints lines at or above this level, prefixed "[info] ", "[warning] " or "[error] ".
/// The initial level is Info, or the environment's KESTREL_LOG_LEVEL ("info", "warning", "error" or
/// "off"), read once at the first log call.
void setStderrLevel(LogLevel level);
LogLevel stderrLevel();
/// Turns standard error output off or on entirely (the level is kept).
void setStderrEnabled(bool enabled);
bool stderrEnabled();

/// Also writes every line (all levels, prefixed like standard error) to this file, replacing its
/// contents; each line is flushed as it is written. Replaces any file opened before.
Status openFile(const std::filesystem::path& path);
void closeFile();
/// The open log file, or an empty path.
std::filesystem::path filePath();

/// "info", "warning" or "error" in any letter case; anything else gives no value.
std::optional<LogLevel> parseLevel(std::string_view text);

} // namespace log

/// One captured line.
struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// Collects logged lines for as long as it exists (registers on construction, unregisters on
/// destruction). Captures lines at or above `minLevel`.
class LogCapture : public LogSink {
  public:
    explicit LogCapture(LogLevel minLevel = LogLevel::Info);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void write(LogLevel level, std::string_view line) override;
    bool takes(LogLevel level) const override { return level >= minLevel_; }

    const std::vector<LogRecord>& records() const { return records_; }
    std::vector<std::string> lines() const;
    /// Whether any captured line contains `substring`.
    bool contains(std::string_view substring) const;
    /// Number of captured lines that contain `substring`.
    std::size_t count(std::string_view substring) const;
    /// Number of captured lines at exactly `level`.
    std::size_t count(LogLevel level) const;
    /// Whether a captured line equals `line` exactly.
    bool containsLine(std::string_view line) const;
    void clear() { records_.clear(); }

  private:
    LogLevel minLevel_;
    std::vector<LogRecord> records_;
};

} // namespace kestrel
