/*
 * Checks option handling from two sides: in process through CommandLine, and by running the real
 * program and looking at its exit code and output. The in-process tests use tables of good and bad
 * arguments, and a refusal must carry a message that names what was wrong. The program tests go
 * through runKestrel and are skipped unless KESTREL_TEST_BINARY_DIR says where the program is.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/engine/CommandLine.h"

using namespace kestrel;

namespace {

// inError is a piece of the expected message and is looked at only when ok is false.
struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* inError;
};

// A fraction is two plain numbers around a single slash, with no spaces and a divisor other than
// 0. In "1e999/2" the numerator overflows a double, which must be refused too and not turn into
// infinity.
TEST(CommandLine, NumbersAreDecimalsOrFractions) {
    EXPECT_DOUBLE_EQ(CommandLine::parseNumber("0.5").value(), 0.5);
    EXPECT_DOUBLE_EQ(CommandLine::parseNumber("1/60").value(), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(CommandLine::parseNumber("2.5/0.5").value(), 5.0);
    for (const char* bad : {"", "1/", "a/2", "1/0", "1 / 60", "1/60/2", "1e999/2"})
        EXPECT_FALSE(CommandLine::parseNumber(bad).has_value()) << bad;
}

// Values may follow an option as the next argument or after "=". Limits apply to the result of a
// fraction: 1/20000 is 0.00005, below the smallest duration of 0.0001, while both ends of the
// range are accepted.
TEST(CommandLine, AcceptsGoodValuesAndNamesTheBadOne) {
    const Case cases[] = {
        {{"--headless", "--scene", "LEVEL1", "--frames", "10"}, true, ""},
        {{"--frame-dt=0.0166", "--seconds", "2.5"}, true, ""},
        {{"--log-level", "warning", "--data-dir", "x"}, true, ""},
        {{"--bogus"}, false, "unknown option '--bogus'"},
        {{"--frames"}, false, "--frames needs a value"},
        {{"--frames", "ten"}, false, "bad value 'ten' for --frames: expected a whole number"},
        {{"--frames", "-3"}, false, "greater than 0"},
        {{"--frame-dt", "0"}, false, "--frame-dt"},
        {{"--frame-dt", "nan"}, false, "--frame-dt"},
        {{"--frame-dt", "1/60"}, true, ""},
        {{"--frame-dt", "1/0"}, false, "--frame-dt"},
        {{"--frame-dt", "1/60/2"}, false, "--frame-dt"},
        {{"--frame-dt", "/60"}, false, "--frame-dt"},
        // Too small to count as a float frame duration: a run with a game-time limit would never end.
        {{"--frame-dt", "1e-50"}, false, "from 0.0001 to 1 s"},
        {{"--frame-dt", "0.00009"}, false, "from 0.0001 to 1 s"},
        {{"--frame-dt", "1/20000"}, false, "from 0.0001 to 1 s"},
        {{"--frame-dt", "0.0001"}, true, ""},
        {{"--frame-dt", "1"}, true, ""},
        {{"--frame-dt", "1.5"}, false, "from 0.0001 to 1 s"},
        {{"--seconds", "1e400"}, false, "--seconds"},
        {{"--log-level", "loud"}, false, "expected one of: info, warning, error"},
        {{"--width", "20"}, false, "from 160 to 16384"},
        {{"--headless=yes"}, false, "takes no value"},
        {{"--scene", ""}, false, "non-empty"},
    };
    for (const auto& c : cases) {
        // A new parser for each case, so no value carries over from the one before.
        CommandLine cl;
        cl.addEngineOptions();
        const Status parsed = cl.parse(c.args);
        EXPECT_EQ(parsed.ok(), c.ok) << c.args[0];
        if (!c.ok) {
            EXPECT_NE(parsed.error().find(c.inError), std::string::npos) << parsed.error();
        }
    }
    CommandLine cl;
    cl.addEngineOptions();
    ASSERT_TRUE(cl.parse({"--scene=level3", "--headless"}).ok());
    EXPECT_EQ(*cl.value("--scene"), "level3");
    EXPECT_TRUE(cl.has("--headless"));
    // A known option that wasn't given counts as absent.
    EXPECT_FALSE(cl.has("--frames"));
}

// The real program: bad input ends with a clear line and a non-zero code.
int runKestrel(const std::string& args, std::string& output) {
    // -1 stands for a program that couldn't be run or didn't exit normally; it can't be mistaken
    // for an exit code, which is never negative.
    const char* dir = std::getenv("KESTREL_TEST_BINARY_DIR");
    if (!dir) return -1;
    // The timeout turns a hang into a failure instead of a stuck test.
    const std::string cmd = "timeout 120 " + std::string(dir) + "/kestrel " + args + " 2>&1";
    // popen reads only standard output, so the command's 2>&1 is what brings the error lines in.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    output.clear();
    // Reading to the end keeps the program from blocking on a full pipe. Lines longer than the
    // buffer arrive in pieces and are joined again here.
    while (fgets(buf, sizeof buf, p))
        output += buf;
    // pclose waits for the command and returns its wait status. After a hang, timeout itself exits
    // with 124, so the caller sees a code it didn't expect.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, RefusesBadOptionsAndUnknownScenes) {
    if (!std::getenv("KESTREL_TEST_BINARY_DIR")) GTEST_SKIP() << "run through ctest";
    std::string out;
    EXPECT_EQ(runKestrel("--frames zero", out), 2);
    EXPECT_NE(out.find("bad value 'zero' for --frames"), std::string::npos) << out;
    // A folder of its own keeps the run off the player's saved progress.
    const std::string data = ::testing::TempDir() + "kestrel-program-test-" + std::to_string(::getpid());
    EXPECT_NE(runKestrel("--headless --data-dir " + data + " --scene NoSuchScene --frames 5", out), 0);
    EXPECT_NE(out.find("NoSuchScene"), std::string::npos) << out;
    EXPECT_EQ(runKestrel("--version", out), 0);
    EXPECT_NE(out.find("kestrel "), std::string::npos);
}

TEST(Program, GameTimeLimitsEndEvenWhenTheGameStandsStill) {
    if (!std::getenv("KESTREL_TEST_BINARY_DIR")) GTEST_SKIP() << "run through ctest";
    const std::string data =
        " --data-dir " + ::testing::TempDir() + "kestrel-still-test-" + std::to_string(::getpid());
    std::string out;
    // A frame duration that is 0 as a float would never move the clock.
    EXPECT_EQ(runKestrel("--headless --scene LEVEL2 --seconds 3 --frame-dt 1e-50" + data, out), 2);
    EXPECT_NE(out.find("--frame-dt"), std::string::npos) << out;
    EXPECT_NE(out.find("from 0.0001 to 1 s"), std::string::npos) << out;
    // Level 1 opens frozen behind its help card, which nobody closes here: game time stands at 0.
    EXPECT_EQ(runKestrel("--headless --scene LEVEL1 --seconds 3 --frame-dt 1/60" + data, out), 0);
    // Three seconds at 1/60 would take 180 frames. With the clock at 0 that never comes, so a
    // limit on frames ends the run, and it still exits with 0.
    EXPECT_NE(out.find("Run stopped after 960 frames with 0.0 of its 3.0 s of game time"), std::string::npos)
        << out;
}

} // namespace
