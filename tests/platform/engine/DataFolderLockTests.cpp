// One game at a time on a data folder: a second copy started on the same folder says so and ends
// without touching the saved progress; another folder, or the first copy's death however it dies,
// lets a game start again.
#include "platform/engine/HostEngine.h"
#include "platform/prefs/DataFolderLock.h"
#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A run of the real program, its standard output and error going to a file.
class Game {
  public:
    Game(const std::vector<std::string>& args, const fs::path& output, std::vector<std::string> env = {})
        : output_(output) {
        const char* bin = std::getenv("KESTREL_TEST_BINARY_DIR");
        const std::string program = std::string(bin ? bin : ".") + "/kestrel";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    /// The exit code, or -1 when it did not end within `seconds` (it is killed then) or was killed.
    int wait(double seconds = 60.0) {
        const auto until = Steady::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Steady::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                exited_ = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void killHard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    std::string output() const { return readFile(output_); }

  private:
    fs::path output_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class DataFolderLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("kestrel-lock-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        data = root / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    /// Waits until the game `pid` holds the folder (its number is in the lock file).
    bool heldBy(pid_t pid, double seconds = 30.0) {
        const auto until = Steady::now() + std::chrono::duration<double>(seconds);
        while (Steady::now() < until) {
            if (readFile(data / DataFolderLock::kFileName) == std::to_string(pid) + "\n") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    fs::path root, data;
};

TEST_F(DataFolderLockTest, ASecondLockOnTheFolderIsRefusedUntilTheFirstIsReleased) {
    DataFolderLock first, second;
    std::string message;
    ASSERT_EQ(first.acquire(data, message), DataFolderLock::State::Held) << message;
    // Even within one process: two engines on one folder would overwrite each other's saves too.
    EXPECT_EQ(second.acquire(data, message), DataFolderLock::State::Busy);
    EXPECT_EQ(message, "Kestrel is already running with the data folder '" + data.string() + "' (process " +
                           std::to_string(::getpid()) +
                           "); close it first, or give this copy another --data-dir");
    EXPECT_FALSE(second.held());

    EngineOptions options;
    options.dataDir = data;
    HostEngine engine(options);
    const Status started = engine.init();
    EXPECT_FALSE(started.ok());
    EXPECT_TRUE(engine.alreadyRunning());
    EXPECT_EQ(started.error(), message);

    first.release();
    EXPECT_EQ(second.acquire(data, message), DataFolderLock::State::Held) << message;
}

TEST_F(DataFolderLockTest, ASecondCopyOfTheGameEndsAndLeavesTheProgressAlone) {
    if (!std::getenv("KESTREL_TEST_BINARY_DIR")) GTEST_SKIP() << "run through ctest";
    // A player with 1000 points and level 3 open.
    {
        PrefsStore prefs(data / PrefsStore::kFileName);
        prefs.setInt("TotalScores", 1000);
        prefs.setInt("LevelsUnlock1", 3);
    }
    const std::string saved = readFile(data / PrefsStore::kFileName);

    // The first copy sits on the title page in real time.
    auto first = std::make_unique<Game>(std::vector<std::string>{"--headless", "--scene", "Menu", "--frames",
                                                                 "1000000", "--data-dir", data.string()},
                                        root / "first.out");
    EXPECT_TRUE(heldBy(first->pid(), 10.0)) << first->output();

    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> env;
    };
    const Case refused[] = {
        {"headless, flying level 2",
         {"--headless", "--autopilot", "--scene", "LEVEL2", "--frame-dt", "1/60"},
         {}},
        // With a window the message shows in it for a few seconds; no modal box that would wait for
        // a click nobody can give.
        {"in a window",
         {"--scene", "Menu", "--frames", "20"},
         {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data.string()});
        Game second(args, root / "second.out", c.env);
        const auto start = Steady::now();
        EXPECT_EQ(second.wait(), 1) << second.output();
        EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 30.0);
        const std::string expected = "kestrel: Kestrel is already running with the data folder '" +
                                     data.string() + "' (process " + std::to_string(first->pid()) + ")";
        EXPECT_NE(second.output().find(expected), std::string::npos) << second.output();
        EXPECT_EQ(readFile(data / PrefsStore::kFileName), saved) << "the second copy wrote the store";
    }

    // Another folder is another player's: that copy plays.
    Game elsewhere({"--headless", "--autopilot", "--scene", "LEVEL1", "--frame-dt", "1/60", "--data-dir",
                    (root / "other").string()},
                   root / "elsewhere.out");
    EXPECT_EQ(elsewhere.wait(), 0) << elsewhere.output();

    // The kernel drops the lock of a killed game: no stale lock keeps the player out.
    first->killHard();
    first.reset();
    Game after(
        {"--headless", "--autopilot", "--scene", "LEVEL2", "--frame-dt", "1/60", "--data-dir", data.string()},
        root / "after.out");
    EXPECT_EQ(after.wait(), 0) << after.output();
    PrefsStore prefs(data / PrefsStore::kFileName);
    EXPECT_EQ(prefs.getInt("TotalScores"), 1400) << "1000 kept and level 2's 400 banked";
    EXPECT_EQ(prefs.getInt("LevelsUnlock1"), 3);
}

} // namespace
} // namespace kestrel
