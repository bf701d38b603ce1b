/*
 * Tests the soak tool from its parts up to a whole pass. The level-list parser and the process
 * statistics are checked alone; then a real engine runs one pass over a doctored copy of the
 * assets whose menu lacks two buttons. That last test depends on lifetimes: the engine must be
 * gone before its data folder and the copied assets are removed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/HostEngine.h"
#include "tools/soak/ProcessStats.h"
#include "tools/soak/Soak.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

TEST(SoakLevelList, ListsAndRanges) {
    struct Case {
        const char* text;
        std::vector<int> levels;
    };
    // Order and repeats are kept as typed: "10,1" is not sorted and "2,2" gives level 2 twice.
    for (const Case& c : {Case{"1", {1}}, Case{"1,2", {1, 2}}, Case{"1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                          Case{"3,7-9", {3, 7, 8, 9}}, Case{"10,1", {10, 1}}, Case{"2,2", {2, 2}}}) {
        const auto levels = parseLevelList(c.text);
        ASSERT_TRUE(levels) << c.text << ": " << levels.error();
        EXPECT_EQ(levels.value(), c.levels) << c.text;
    }
    // Levels run from 1 to 10, and the syntax is strict: empty items, backward or open ranges,
    // spaces and leading zeros are refused, even "007", whose value would be in range.
    for (const char* bad : {"", "0", "11", "1,,2", "5-3", "1-", "-4", "a", "1.5", "1-100", " 1", "007"}) {
        const auto levels = parseLevelList(bad);
        EXPECT_FALSE(levels) << "\"" << bad << "\" accepted";
        EXPECT_FALSE(levels.error().empty()) << bad;
    }
}

TEST(ProcessStats, ResidentMemoryFollowsTouchedPagesAndStartIsRecent) {
    const long before = process::residentKb();
    ASSERT_GT(before, 0);
    constexpr std::size_t kBytes = 64u << 20;
    // Plain new[] leaves the bytes unwritten, so it is the memset that brings the pages into
    // resident memory.
    std::unique_ptr<char[]> block(new char[kBytes]);
    std::memset(block.get(), 1, kBytes);
    const long after = process::residentKb();
    // The block is 65536 kB and the limit 61440 kB, leaving 4 MB for other pages that may be
    // dropped meanwhile.
    EXPECT_GT(after - before, 60L * 1024)
        << "64 MB written: " << before << " kB before, " << after << " kB after";
    EXPECT_GE(process::peakResidentKb(), after);
    // Reading the block after the measurement gives the memset a visible use.
    EXPECT_NE(block[kBytes - 1], 0);

    const double sinceStart = process::millisecondsSinceStart();
    EXPECT_GE(sinceStart, 0.0);
    EXPECT_LT(sinceStart, 30.0 * 60.0 * 1000.0) << "this test program started within half an hour";
}

// A page whose button is missing is a fault of the soak, reported after a bounded wait; the rest of
// the pass goes on.
TEST(Soak, AMissingButtonIsReportedNotWaitedForForever) {
    const fs::path source = fs::path(KESTREL_SOURCE_DIR) / "assets";
    const fs::path assets =
        fs::path(::testing::TempDir()) / ("kestrel-soak-assets-" + std::to_string(::getpid()));
    // Removing a tree deletes the links in it without following them, so the real assets are
    // untouched here and in the clean-up at the end.
    fs::remove_all(assets);
    fs::create_directories(assets / "scenes");
    // The scenes folder is made as a real directory and Menu.json is not linked, because writing
    // through a link would change the source file.
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().filename() != "scenes") fs::create_symlink(e.path(), assets / e.path().filename());
    for (const auto& e : fs::directory_iterator(source / "scenes"))
        if (e.path().filename() != "Menu.json")
            fs::create_symlink(e.path(), assets / "scenes" / e.path().filename());
    // The title page with its play and settings buttons hidden.
    std::ifstream in(source / "scenes" / "Menu.json");
    std::string menu((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text goes in right after the name pair, giving "name": "playbtn", "active": false, which
    // is still valid JSON. The search needs this exact spacing, and the assertion stops the test
    // if the scene is written differently.
    for (const std::string button : {"\"name\": \"playbtn\"", "\"name\": \"settingsbtn\""}) {
        const auto at = menu.find(button);
        ASSERT_NE(at, std::string::npos) << button;
        menu.insert(at + button.size(), ", \"active\": false");
    }
    std::ofstream(assets / "scenes" / "Menu.json") << menu;

    SoakReport report;
    std::ostringstream out;
    {
        // Declared before the engine and so destroyed after it, since locals go in reverse order.
        SoakDataFolder data;
        EngineOptions o;
        o.assetsDir = assets;
        o.dataDir = data.path();
        HostEngine engine(o);
        const Status started = engine.init();
        ASSERT_TRUE(started.ok()) << started.error();
        SoakOptions options;
        options.passes = 1;
        options.levels = {1};
        report = runSoak(engine, options, out);
    }
    fs::remove_all(assets);

    EXPECT_FALSE(report.ok());
    // The settings page is also the way to the three-dimensional menu, for the pass's last level.
    const std::vector<std::string> expected = {"no button \"settingsbtn\" to press in \"Menu\"",
                                               "no button \"playbtn\" to press in \"Menu\"",
                                               "no button \"settingsbtn\" to press in \"Menu\""};
    // Compares the whole list, so an extra, repeated or reordered fault fails too.
    EXPECT_EQ(report.faults, expected) << out.str();
    ASSERT_EQ(report.passes.size(), 1u);
    // One entry is the level asked for, the other the pass's last level from the three-dimensional
    // menu; neither could be reached, so neither is won.
    ASSERT_EQ(report.passes[0].levels.size(), 2u);
    EXPECT_FALSE(report.passes[0].levels[0].won);
    EXPECT_FALSE(report.passes[0].levels[1].won);
    EXPECT_GT(report.passes[0].residentKb, 0);
}

} // namespace
