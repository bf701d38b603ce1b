/*
 * Sends lines through the log and checks what reaches captures, custom sinks, standard error and
 * the log file, then covers assertions and the Result type. The log's sinks and settings are
 * shared by the whole process, so each test has to undo what it changes, by scope or by hand.
 * Captures register while they live, StderrSettings puts the stderr options back, and
 * ScopedAssertHandler limits a replaced handler to its block.
 */
#include "platform/log/Assert.h"
#include "platform/log/Log.h"
#include "platform/log/Result.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace kestrel;

namespace {

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as written. Each call opens the file anew, so it sees only what
    // has really reached the file, which the flush check relies on. A missing file gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs `body` with standard error sent to a temporary file and returns what was written to it.
template <class F> std::string captureStderr(F body) {
    // Text still buffered from before belongs to the real standard error and must leave before the
    // switch.
    std::fflush(stderr);
    std::FILE* tmp = std::tmpfile();
    // The swap is made on the descriptor, so it catches whatever is written to standard error,
    // through stdio or not. The duplicate is the only way back to the original.
    int saved = ::dup(2);
    ::dup2(::fileno(tmp), 2);
    body();
    // Without this, text still in the buffer would go to the restored standard error and be
    // missing from the result.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The redirected descriptor shares its position with tmp, which now stands at the end of the
    // written text.
    std::rewind(tmp);
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;)
        out.append(buf, n);
    std::fclose(tmp);
    return out;
}

// Restores the standard error settings a test changes.
struct StderrSettings {
    // The initialisers read the settings when the object is made, so it must be declared before a
    // test changes them. The destructor also runs when a failed ASSERT leaves the test early.
    LogLevel level = log::stderrLevel();
    bool enabled = log::stderrEnabled();
    ~StderrSettings() {
        log::setStderrLevel(level);
        log::setStderrEnabled(enabled);
    }
};

} // namespace

TEST(LogCapture, KeepsLinesExactlyWithTheirLevels) {
    LogCapture capture;
    log::info("Airspeed: 12");
    log::warning("  leading spaces and \"quotes\"\tkept");
    log::error("multi\nline");
    // The length is given because building the view from the plain literal would stop at the zero
    // byte: 3 + 1 + 6 = 10 characters.
    log::write(LogLevel::Warning, std::string_view("nul\0inside", 10));

    ASSERT_EQ(capture.records().size(), 4u);
    EXPECT_EQ(capture.records()[0].level, LogLevel::Info);
    EXPECT_EQ(capture.records()[1].level, LogLevel::Warning);
    EXPECT_EQ(capture.records()[2].level, LogLevel::Error);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Airspeed: 12", "  leading spaces and \"quotes\"\tkept",
                                        "multi\nline", std::string("nul\0inside", 10)}));
    EXPECT_TRUE(capture.containsLine("Airspeed: 12"));
    // containsLine wants the whole line, while contains accepts a part of one; the latter minds
    // upper and lower case.
    EXPECT_FALSE(capture.containsLine("Airspeed:"));
    EXPECT_TRUE(capture.contains("Airspeed:"));
    EXPECT_FALSE(capture.contains("airspeed"));
}

TEST(LogCapture, CountsFiltersAndClears) {
    LogCapture all;
    LogCapture warnings(LogLevel::Warning);
    log::info("coin 1");
    log::warning("coin 2");
    log::error("coin 3 coin");
    log::info("other");

    EXPECT_EQ(all.count("coin"), 3u) << "counts lines, not occurrences";
    EXPECT_EQ(all.count(LogLevel::Info), 2u);
    EXPECT_EQ(warnings.lines(), (std::vector<std::string>{"coin 2", "coin 3 coin"}));
    // A capture drops lines below its level when they arrive, so they cannot be counted later.
    EXPECT_EQ(warnings.count(LogLevel::Info), 0u);

    // Clearing empties the records but leaves the capture registered, so the next line is still
    // received.
    all.clear();
    EXPECT_TRUE(all.records().empty());
    log::info("after clear");
    EXPECT_EQ(all.lines(), std::vector<std::string>{"after clear"});
}

TEST(LogCapture, ReceivesOnlyWhileAlive) {
    LogCapture outer;
    log::info("before");
    {
        // Registered only for this block: captures can overlap, and the end of the inner one must
        // not disturb the outer one.
        LogCapture inner;
        log::info("during");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"during"});
    }
    log::info("after");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"before", "during", "after"}));
}

namespace {

// Removes itself, or another sink, when it sees a given line; adds a sink on another.
struct MeddlingSink : LogSink {
    std::vector<std::string> seen;
    LogSink* removeOnLine = nullptr;
    LogSink* addOnLine = nullptr;
    bool logFromInside = false;

    void write(LogLevel, std::string_view line) override {
        // The line is recorded before anything else, so a sink that removes itself still shows the
        // line that made it do so.
        seen.emplace_back(line);
        if (line == "remove" && removeOnLine) log::removeSink(removeOnLine);
        if (line == "add" && addOnLine) log::addSink(addOnLine);
        // The new line comes back to this same sink, which logs again. Only a limit in the log
        // itself can end the chain.
        if (logFromInside) log::info("echo");
    }
};

} // namespace

TEST(LogSinks, SinksMayAddAndRemoveSinksWhileALineIsDispatched) {
    LogCapture capture;
    MeddlingSink self, victim, killer, late, adder;
    self.removeOnLine = &self;
    killer.removeOnLine = &victim;
    adder.addOnLine = &late;
    // Order: self, killer, victim, adder. Killer removes victim before victim's turn.
    log::addSink(&self);
    log::addSink(&killer);
    log::addSink(&victim);
    log::addSink(&adder);
    log::addSink(&adder); // a second registration changes nothing

    // Self and victim leave during this line, victim before its turn. During "add" the late sink
    // is registered but must wait, so "last" is the first line it sees.
    log::info("remove");
    log::info("add");
    log::info("last");

    EXPECT_EQ(self.seen, std::vector<std::string>{"remove"});
    EXPECT_TRUE(victim.seen.empty()) << "a sink removed during a line must not receive it";
    EXPECT_EQ(killer.seen, (std::vector<std::string>{"remove", "add", "last"}));
    EXPECT_EQ(adder.seen, (std::vector<std::string>{"remove", "add", "last"}));
    EXPECT_EQ(late.seen, std::vector<std::string>{"last"})
        << "a sink added during a line starts with the next";
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"remove", "add", "last"}));

    // The log keeps pointers to these local objects, so those still registered have to be taken
    // out before the test ends.
    for (LogSink* s :
         {static_cast<LogSink*>(&killer), static_cast<LogSink*>(&adder), static_cast<LogSink*>(&late)})
        log::removeSink(s);
    log::removeSink(&victim); // not registered any more: no effect
    log::info("gone");
    EXPECT_EQ(killer.seen.size(), 3u);
}

TEST(LogSinks, SinkThatLogsFromInsideWriteDoesNotRecurseForever) {
    StderrSettings restore;
    log::setStderrEnabled(false);
    LogCapture capture;
    MeddlingSink echo;
    echo.logFromInside = true;
    log::addSink(&echo);
    log::info("start");
    log::removeSink(&echo);
    // The capture was registered before the echo sink, so it gets "start" ahead of any echo.
    EXPECT_EQ(capture.records().front().text, "start");
    // The exact number of echoes is left open: some must get through, and the chain must stop
    // early.
    EXPECT_GT(capture.count("echo"), 0u);
    EXPECT_LT(capture.count("echo"), 10u);
}

TEST(LogStderr, PrefixesTheLevelAndFiltersByLevel) {
    StderrSettings restore;
    log::setStderrEnabled(true);
    log::setStderrLevel(LogLevel::Warning);
    std::string out = captureStderr([] {
        log::info("quiet info");
        log::warning("loud warning");
        log::error("loud error");
    });
    // Standard error adds the level in brackets and a newline to each line, while captures keep
    // the bare text. Info lies below the threshold and leaves nothing.
    EXPECT_EQ(out, "[warning] loud warning\n[error] loud error\n");

    log::setStderrLevel(LogLevel::Info);
    EXPECT_EQ(captureStderr([] { log::info("hello"); }), "[info] hello\n");

    log::setStderrEnabled(false);
    LogCapture capture;
    EXPECT_EQ(captureStderr([] { log::error("silenced"); }), "");
    EXPECT_TRUE(capture.containsLine("silenced")) << "silencing standard error leaves other sinks alone";
}

TEST(LogFile, WritesEveryLevelFlushedAndReportsOpenFailures) {
    // The process id keeps test processes running at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("kestrel-logtest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "game.log";
    { std::ofstream(path) << "old contents\n"; }

    // Opening replaces the old contents instead of adding to them, as the first read below shows.
    ASSERT_TRUE(log::openFile(path).ok());
    EXPECT_EQ(log::filePath(), path);
    log::info("first");
    log::error("second");
    // Flushed per line: readable while the file is still open.
    EXPECT_EQ(readFile(path), "[info] first\n[error] second\n");
    log::closeFile();
    log::info("after close");
    EXPECT_EQ(readFile(path), "[info] first\n[error] second\n");
    EXPECT_TRUE(log::filePath().empty());

    // A missing folder is reported, not created, and the message has to contain the path so the
    // user can tell which file failed.
    Status bad = log::openFile(dir / "missing-folder" / "x.log");
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("missing-folder"), std::string::npos) << bad.error();
    std::filesystem::remove_all(dir);
}

// A line nobody keeps need not be built: takes() answers for every sink at once, and follows
// the standard error settings, a capture's level and an open log file as they change.
TEST(LogSinks, TakesALevelOnlyWhileSomeSinkKeepsIt) {
    StderrSettings restore;
    auto dir = std::filesystem::temp_directory_path() / ("kestrel-logtakes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    log::setStderrEnabled(true);
    log::setStderrLevel(LogLevel::Warning);
    EXPECT_FALSE(log::takes(LogLevel::Info));
    EXPECT_TRUE(log::takes(LogLevel::Warning));
    EXPECT_TRUE(log::takes(LogLevel::Error));
    log::setStderrEnabled(false);
    // This needs every other sink to be gone, so a capture or log file left open by an earlier
    // test would make it fail.
    EXPECT_FALSE(log::takes(LogLevel::Error));
    {
        LogCapture warnings(LogLevel::Warning);
        EXPECT_FALSE(log::takes(LogLevel::Info));
        EXPECT_TRUE(log::takes(LogLevel::Warning));
        LogCapture all;
        // One sink that wants the level is enough, even though the other capture and standard
        // error refuse it.
        EXPECT_TRUE(log::takes(LogLevel::Info));
    }
    EXPECT_FALSE(log::takes(LogLevel::Info)) << "a capture stops taking lines when it goes";
    ASSERT_TRUE(log::openFile(dir / "all.log").ok());
    EXPECT_TRUE(log::takes(LogLevel::Info)) << "the log file keeps every level";
    log::closeFile();
    EXPECT_FALSE(log::takes(LogLevel::Info));
    std::filesystem::remove_all(dir);
}

TEST(LogLevelNames, ParseAndPrint) {
    struct Case {
        const char* text;
        std::optional<LogLevel> level;
    };
    // Upper and lower case do not matter, but the word must be complete and exact: a short form,
    // an empty text or a trailing space gives no level.
    for (auto [text, level] :
         {Case{"info", LogLevel::Info}, Case{"warning", LogLevel::Warning}, Case{"error", LogLevel::Error},
          Case{"WARNING", LogLevel::Warning}, Case{"Error", LogLevel::Error}, Case{"warn", std::nullopt},
          Case{"", std::nullopt}, Case{"info ", std::nullopt}, Case{"debug", std::nullopt}}) {
        EXPECT_EQ(log::parseLevel(text), level) << '"' << text << '"';
    }
    for (LogLevel l : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        EXPECT_EQ(log::parseLevel(toString(l)), l);
}

TEST(Assert, SwappedHandlerSeesTheFailureAndExecutionContinues) {
    std::vector<std::string> seen;
    int line = 0;
    int messagesBuilt = 0;
    // Counts its calls, which shows whether the assertion evaluates its message argument when the
    // condition holds.
    auto message = [&] {
        ++messagesBuilt;
        return std::string("wing count ") + std::to_string(3);
    };
    {
        ScopedAssertHandler handler([&](const AssertFailure& f) {
            seen.push_back(std::string(f.expression) + "|" + std::string(f.message));
            line = f.line;
            EXPECT_NE(std::string(f.file).find("LogTests.cpp"), std::string::npos);
        });
        int sections = 2;
        KESTREL_ASSERT(sections == 2, message());
        EXPECT_EQ(messagesBuilt, 0) << "the message is built only on failure";
        // Must stay directly above the assertion, since the expected number is simply this line
        // plus one.
        const int expectedLine = __LINE__ + 1;
        KESTREL_ASSERT(sections == 3, message());
        EXPECT_EQ(line, expectedLine);
        KESTREL_ASSERT(false, "plain text");
    }
    // The expression arrives as it is spelled in the source, not as its value.
    EXPECT_EQ(seen, (std::vector<std::string>{"sections == 3|wing count 3", "false|plain text"}));
    EXPECT_EQ(messagesBuilt, 1);
}

TEST(AssertDeathTest, DefaultHandlerLogsAndAborts) {
    // In this style the test is run again in a new process, which avoids forking one that may have
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the log settings are made inside it and do not
    // change those of the parent. The pattern takes any line number, so moving the code does not
    // break it.
    EXPECT_DEATH(
        {
            log::setStderrEnabled(true);
            log::setStderrLevel(LogLevel::Info);
            KESTREL_ASSERT(1 + 1 == 3, "arithmetic");
        },
        R"(\[error\] Assertion failed: 1 \+ 1 == 3 \(arithmetic\) at .*LogTests\.cpp:[0-9]+)");
}

TEST(Result, HoldsAValueOrAnError) {
    Result<int> good = 42;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 42);
    // Asking a successful result for its error is allowed and gives an empty text.
    EXPECT_TRUE(good.error().empty());

    Result<std::string> bad = Error{"curves/lift.json: \"keys\" must be an array"};
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error(), "curves/lift.json: \"keys\" must be an array");
    EXPECT_EQ(bad.valueOr("fallback"), "fallback");

    // A string value is a value, not an error.
    Result<std::string> text = std::string("oops");
    // Errors have a type of their own, so a Result of string can tell a string value from a
    // failure.
    EXPECT_TRUE(text.ok());
    // Calling value() on an rvalue lets the string be moved out, so text should not be read
    // afterwards.
    EXPECT_EQ(std::move(text).value(), "oops");

    // A Status made without arguments means success; only an Error makes it fail.
    Status done;
    EXPECT_TRUE(done.ok());
    Status failed = Error{"disk full"};
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk full");
}

TEST(Result, ValueOfAFailedResultIsAnAssertion) {
    // The handler throws, as a test handler must when the code after the assertion cannot go on.
    struct AssertThrown {
        std::string message;
    };
    // Throwing leaves value() before it would have to return a value that does not exist.
    ScopedAssertHandler handler([](const AssertFailure& f) { throw AssertThrown{std::string(f.message)}; });
    Result<std::vector<int>> bad = Error{"no such file"};
    try {
        (void)bad.value();
        ADD_FAILURE() << "value() of a failed result returned";
    } catch (const AssertThrown& e) {
        // The assertion's message must carry the error held by the result, so that the original
        // cause is not lost.
        EXPECT_NE(e.message.find("no such file"), std::string::npos) << e.message;
    }
}
