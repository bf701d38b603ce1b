// Saved progress and screen captures go to the player's data folder: $XDG_DATA_HOME/kestrel (or
// ~/.local/share/kestrel), or the folder given on the command line, and nowhere else.
#include "platform/engine/HostEngine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A scratch folder with the environment the data folder depends on saved, cleared and restored.
class DataFolder : public ::testing::Test {
  protected:
    // Takes the variables out of the environment before any engine starts, and points HOME into
    // the scratch folder so that even the fallback path stays inside it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("kestrel-datafolder-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A leftover folder from an earlier process with the same id would spoil the checks for
        // missing files.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // Copied before unsetenv, which may invalidate the pointer from getenv. nullopt keeps
            // "not set" apart from "set to an empty string", so TearDown can restore either.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", (root / "home").c_str(), 1);
    }
    // Puts each variable back by its index, which works because SetUp filled saved_ in the order
    // of kNames.
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Every variable a test here changes must be in this list, or its value would leak into later
    // tests of the same process.
    static constexpr const char* kNames[] = {"KESTREL_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    fs::path root;

  private:
    std::vector<std::optional<std::string>> saved_;
};

// Each case starts an engine under one setting, saves a score and a screen capture, and then looks
// for both in the expected folder and for nothing in the other two.
TEST_F(DataFolder, ProgressAndCapturesLandInTheXdgFolderOrTheOneGiven) {
    struct Case {
        const char* label;
        const char* xdg;      // under root; null: unset
        const char* given;    // EngineOptions::dataDir under root; null: none
        const char* expected; // under root
    };
    const Case cases[] = {
        {"XDG data folder", "xdg", nullptr, "xdg/kestrel"},
        {"home's data folder without XDG_DATA_HOME", nullptr, nullptr, "home/.local/share/kestrel"},
        {"the folder given overrides XDG", "xdg", "given", "given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one root, so the folders of the case before must go; otherwise the last
        // check would find them and fail.
        fs::remove_all(root / "xdg");
        fs::remove_all(root / "home");
        fs::remove_all(root / "given");
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", (root / c.xdg).c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EngineOptions options;
        if (c.given) options.dataDir = root / c.given;
        {
            // The engine lives only in this block, so it has shut down before the files are read
            // below.
            HostEngine engine(options);
            const Status started = engine.init();
            ASSERT_TRUE(started.ok()) << started.error();
            EXPECT_EQ(engine.dataDir(), root / c.expected);
            engine.prefs().setInt("TotalScores", 300);
            // The capture is requested first and a frame is run after it; the picture is looked
            // for only once both are done. Its bare file name must end up in the data folder, not
            // in the working directory.
            ASSERT_TRUE(engine.renderer().captureScreenshot("KestrelScreenshot.jpg"));
            engine.runFrame(1.0f / 60.0f);
        }
        const fs::path dir = root / c.expected;
        EXPECT_NE(read(dir / PrefsStore::kFileName).find("TotalScores"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / "KestrelScreenshot.jpg"));
        // Nothing is written anywhere else.
        for (const char* other : {"xdg/kestrel", "home/.local/share/kestrel", "given"}) {
            // In the first case this skips xdg/kestrel, leaving the home folder and "given" to be
            // absent.
            if (std::string(other) == c.expected) continue;
            EXPECT_FALSE(fs::exists(root / other)) << other;
        }
    }
}

// The program itself: a won level banks its score in the folder given by --data-dir, else in the
// XDG folder.
int runKestrel(const std::string& args) {
    // -1 means no program to run or no normal exit, and so can't pass for the 0 the test wants.
    const char* bin = std::getenv("KESTREL_TEST_BINARY_DIR");
    if (!bin) return -1;
    const std::string cmd = std::string(bin) + "/kestrel " + args + " >/dev/null 2>&1";
    // The child inherits this process's environment, which is how the XDG_DATA_HOME and HOME set
    // by the test reach the program.
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataFolder, TheProgramBanksProgressInTheDataFolder) {
    if (!std::getenv("KESTREL_TEST_BINARY_DIR")) GTEST_SKIP() << "run through ctest";
    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    const std::string level = "--headless --scene LEVEL1 --autopilot";

    // The run with --data-dir must come first: the second run creates xdg/kestrel, and the check
    // that it doesn't exist would then fail.
    ASSERT_EQ(runKestrel(level + " --data-dir " + (root / "given").string()), 0);
    EXPECT_NE(read(root / "given" / PrefsStore::kFileName).find("TotalScores"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "xdg" / "kestrel"));

    // The same level without the option falls back to the XDG folder set above.
    ASSERT_EQ(runKestrel(level), 0);
    EXPECT_NE(read(root / "xdg" / "kestrel" / PrefsStore::kFileName).find("TotalScores"), std::string::npos);
}

} // namespace
} // namespace kestrel
