// A writer process is killed at random moments while it saves; every store it leaves must load cleanly
// and hold every value whose save had returned.
#include "PrefsTestSupport.h"

#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kestrel;

namespace {

constexpr int kSlots = 24;
std::string slotKey(int index) {
    return "slot\t" + std::to_string(index % kSlots);
}

// Child: saves index after index, each to its slot, and reports an index on the pipe only after its
// save returned. Never returns.
[[noreturn]] void runWriter(const std::filesystem::path& file, int firstIndex, int reportFd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    log::setStderrEnabled(false);
    PrefsStore prefs(file);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = firstIndex; std::chrono::steady_clock::now() < deadline; ++i) {
        if (i % 3 == 0) {
            prefs.setString(slotKey(i), std::to_string(i));
        } else {
            prefs.setInt(slotKey(i), i);
        }
        if (!prefs.lastSaveStatus().ok()) ::_exit(2);
        if (::write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
    }
    ::_exit(4);
}

int storedIndex(const PrefsStore& prefs, const std::string& key) {
    if (!prefs.hasKey(key)) return -1;
    std::string s = prefs.getString(key);
    return s.empty() ? prefs.getInt(key) : std::stoi(s);
}

class PrefsDurability : public kestrel::testing::TempDirTest {};

} // namespace

TEST_F(PrefsDurability, WriterKilledAtRandomMomentsLeavesEveryFinishedSave) {
    std::mt19937 rng(::testing::UnitTest::GetInstance()->random_seed() + 4242);
    std::map<int, int> lastReportedPerSlot; // slot -> index
    int lastReported = -1;
    int roundsWithWrites = 0;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            runWriter(file, lastReported + 1, fds[1]);
        }
        ::close(fds[1]);

        int reportedNow = 0;
        auto takeReport = [&]() -> bool {
            int index = 0;
            if (::read(fds[0], &index, sizeof index) != static_cast<ssize_t>(sizeof index)) return false;
            EXPECT_EQ(index, lastReported + 1) << "saves are reported in order";
            lastReported = index;
            lastReportedPerSlot[index % kSlots] = index;
            ++reportedNow;
            return true;
        };
        // Let a few saves finish (none in some rounds, to kill while the store loads), then kill at a
        // random moment of the saves that follow.
        const int savesBeforeKill = static_cast<int>(rng() % 7);
        while (reportedNow < savesBeforeKill && takeReport()) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the writer stopped by itself with status " << WEXITSTATUS(status);
        while (takeReport()) {
        }
        ::close(fds[0]);
        if (reportedNow > 0) ++roundsWithWrites;

        log.clear();
        PrefsStore prefs(file);
        EXPECT_TRUE(log.records().empty()) << ::testing::PrintToString(log.lines());
        for (const auto& [slot, expected] : lastReportedPerSlot) {
            const int stored = storedIndex(prefs, slotKey(slot));
            // The save after the last reported one may have finished just before the kill.
            EXPECT_TRUE(stored == expected || stored == lastReported + 1)
                << "slot " << slot << " holds " << stored << ", expected " << expected;
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(roundsWithWrites, 10) << "too few kills landed after a save; the test proves little";
    EXPECT_GT(lastReported, 100) << "saves made in all";

    // Temporary files of the killed writers are cleared by the loads; no store was ever moved aside.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
        if (name.find(".tmp-") != std::string::npos) {
            ADD_FAILURE() << "left over: " << name;
        }
    }
}
