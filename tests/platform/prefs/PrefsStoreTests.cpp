/*
 * Checks a key-value preferences store, its text format and the choice of the folder it lives in.
 * Store tests typically put a file in place or save through one PrefsStore, then open another on
 * the same path and compare what it reads with what was written. The fixture's folder and log are
 * shared by the stores a test opens, so the two table-driven store tests wipe the folder and clear
 * the log before each case. The format tests call serializePrefs and parsePrefs directly, with no
 * file involved. The folder tests change the process environment, which their fixture empties
 * first and puts back afterwards.
 */
#include "PrefsTestSupport.h"

#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <grp.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrel;
using kestrel::testing::TempDirTest;

namespace {

struct Entry {
    std::string key;
    // Holds either an int or a std::string; the tests ask std::get_if which one it is and pick the
    // matching setter and getter.
    PrefsValue value;
};

// Keys and values that a careless format would mangle.
std::vector<Entry> exoticEntries() {
    // Keys must stay distinct, because the restart test compares the size of this list with the
    // number of stored values. The strings with a NUL inside are built with an explicit length:
    // without it "nul\0inside" would end after 3 characters instead of 10.
    return {
        {"TotalScores", 300},
        {"\tMenuPage.currentLevel", 4},
        {"", 7},
        {"muteon", std::string("true")},
        {"key with \"quotes\", \\backslash\\ and\nnewline", std::string("value\twith\rcontrol\x01")},
        {"H\xC3\xB6he \xE2\x9C\x88 \xE9\xAB\x98\xE5\xBA\xA6", std::string("\xF0\x9F\x9B\xA9")},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"\xFF\xFE not UTF-8", INT_MIN},
        {"string not UTF-8", std::string("\xC0\xAF\xED\xA0\x80")},
        {"max", INT_MAX},
        {"empty string", std::string()},
        {"0", -1},
    };
}

class PrefsStoreTest : public TempDirTest {};

} // namespace

TEST_F(PrefsStoreTest, ValuesSurviveARestartWhateverTheKey) {
    {
        // The inner block ends this store's life before the next one opens, so what the second
        // store returns has come through the file and not from shared memory.
        PrefsStore prefs(file);
        for (const auto& [key, value] : exoticEntries()) {
            if (const int* i = std::get_if<int>(&value)) {
                prefs.setInt(key, *i);
            } else {
                prefs.setString(key, std::get<std::string>(value));
            }
        }
    }
    PrefsStore restarted(file);
    for (const auto& [key, value] : exoticEntries()) {
        SCOPED_TRACE(::testing::PrintToString(key));
        EXPECT_TRUE(restarted.hasKey(key));
        if (const int* i = std::get_if<int>(&value)) {
            EXPECT_EQ(restarted.getInt(key), *i);
        } else {
            EXPECT_EQ(restarted.getString(key), std::get<std::string>(value));
        }
    }
    // The lookups above would not notice an extra key. Equal counts show that loading added none
    // and that no two unusual keys were merged into one.
    EXPECT_EQ(restarted.values().size(), exoticEntries().size());
    EXPECT_TRUE(log.records().empty()) << ::testing::PrintToString(log.lines());
    // Readable by people: ordinary keys sit in the file as they are.
    EXPECT_NE(readFile(file).find("\"TotalScores\": 300"), std::string::npos) << readFile(file);
}

TEST_F(PrefsStoreTest, AbsentKeysAndKeysOfTheOtherKindReadAsDefaults) {
    {
        PrefsStore prefs(file);
        EXPECT_FALSE(prefs.hasKey("isFirstTime"));
        EXPECT_EQ(prefs.getInt("LevelsUnlock1"), 0);
        EXPECT_EQ(prefs.getString("muteon"), "");
        // Has to come before the first setter call, since a set saves at once and creates the
        // file.
        EXPECT_FALSE(std::filesystem::exists(file)) << "reading writes nothing";

        prefs.setString("number", "5");
        prefs.setInt("muteon", 1);
        prefs.setString("muteon", "false"); // replaces the integer
        prefs.setInt("isFirstTime", 0);
    }
    PrefsStore prefs(file);
    EXPECT_EQ(prefs.getInt("number"), 0) << "a string is not read as an integer";
    EXPECT_EQ(prefs.getString("number"), "5");
    // The integer 1 stored first is gone, not hidden behind the string: a key has one value of one
    // kind, and the later set wins.
    EXPECT_EQ(prefs.getInt("muteon"), 0);
    EXPECT_EQ(prefs.getString("muteon"), "false");
    // getInt gives 0 both for an absent key and for a stored 0, so hasKey is the way to tell them
    // apart.
    EXPECT_TRUE(prefs.hasKey("isFirstTime")) << "a stored 0 is present";
    EXPECT_EQ(prefs.getString("isFirstTime"), "");
    EXPECT_FALSE(prefs.hasKey("isfirsttime")) << "keys are case-sensitive";
    EXPECT_FALSE(prefs.hasKey("\tMenuPage.currentLevel"));
    EXPECT_EQ(prefs.getInt("\tMenuPage.currentLevel"), 0);
}

// A store built without a path has nowhere to save, yet its save status stays ok, so callers need
// no special case for it.
TEST_F(PrefsStoreTest, InMemoryStoreKeepsValuesAndWritesNoFile) {
    PrefsStore prefs;
    prefs.setInt("health", 3);
    EXPECT_EQ(prefs.getInt("health"), 3);
    EXPECT_TRUE(prefs.path().empty());
    EXPECT_TRUE(prefs.lastSaveStatus().ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(PrefsStoreTest, BrokenStoreIsLoggedKeptAsideAndReplacedByDefaults) {
    // Written by the real serializer so that half of it, used below, is a damaged copy of the true
    // format and not a guess at it.
    const std::string valid = serializePrefs({{"LevelsUnlock1", 5}, {"muteon", std::string("true")}});
    struct Case {
        const char* label;
        std::string contents;
        const char* fault; // part of the log line that names the fault
    };
    // The table goes from text that is not JSON, through JSON of the wrong shape at the top level,
    // to an object whose version or values cannot be used. A newer version is refused even though
    // its values object is well formed.
    const std::vector<Case> cases = {
        {"garbage", "\x89PNG\r\n\x1A\n\x00\x01 garbage", "parse error"},
        {"truncated", valid.substr(0, valid.size() / 2), "parse error"},
        {"empty file", "", "parse error"},
        {"array at top level", "[1, 2, 3]", "the top level is an array"},
        {"number at top level", "42", "the top level is a number"},
        {"no version", R"({"values": {"LevelsUnlock1": 5}})", "no \"version\""},
        {"newer version", R"({"version": 99, "values": {}})", "format version 99 is newer"},
        {"values not an object", R"({"version": 1, "values": [1]})", "\"values\" is an array"},
        {"invalid UTF-8", "{\"version\": 1, \"values\": {\"\xFF\": 1}}", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty folder makes backup numbers start again at 1; otherwise the second case would
        // find corrupt-1 taken and the names checked below would not match.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        writeFile(file, c.contents);
        log.clear();

        PrefsStore prefs(file);
        EXPECT_EQ(prefs.getInt("LevelsUnlock1"), 0);
        EXPECT_FALSE(prefs.hasKey("muteon"));
        // Must be an ASSERT: the next line takes the last log record, and taking it from an empty
        // list is undefined.
        ASSERT_EQ(log.count(LogLevel::Error), 1u) << ::testing::PrintToString(log.lines());
        const std::string& line = log.records().back().text;
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.fault), std::string::npos) << line;
        EXPECT_NE(line.find("prefs.json.corrupt-1"), std::string::npos) << line;
        EXPECT_EQ(readFile(dir / "prefs.json.corrupt-1"), c.contents) << "the bad file is kept as it was";

        prefs.setInt("LevelsUnlock1", 2);
        EXPECT_TRUE(prefs.lastSaveStatus().ok()) << prefs.lastSaveStatus().error();
        PrefsStore restarted(file);
        EXPECT_EQ(restarted.getInt("LevelsUnlock1"), 2);
        // The log is not cleared after the first load, so a count still at 1 covers both the save
        // and the second load.
        EXPECT_EQ(log.count(LogLevel::Error), 1u) << "the repaired store loads cleanly";

        // Loading again over a broken file reports it and drops the values in memory.
        writeFile(file, c.contents);
        // corrupt-1 from the first load is still there, so this copy goes to corrupt-2. The store
        // held 2 for LevelsUnlock1 before the call and reads 0 after it: a failed load does not
        // keep the old values.
        Status reloaded = restarted.load();
        EXPECT_FALSE(reloaded.ok());
        EXPECT_NE(reloaded.error().find("corrupt-2"), std::string::npos) << reloaded.error();
        EXPECT_EQ(restarted.getInt("LevelsUnlock1"), 0);
    }
}

TEST_F(PrefsStoreTest, NoFileInTheStoresPlaceIsLoggedKeptAsideAndReplaced) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // receives the path where the store's file would be.
        void (*make)(const std::filesystem::path& file);
        const char* fault;
    };
    // Each entry puts something other than a regular file under the store's name. The folder is
    // not empty, so it cannot be removed by a simple delete. The link points to itself, so
    // following it never ends. A pipe opened for reading in the usual blocking way waits for a
    // writer, so a store that just opened it would hang the test.
    std::vector<Case> cases = {
        {"a folder in its place",
         [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f / "inside");
             writeFile(f / "inside" / "x", "x");
         },
         "it is a folder"},
        {"a symbolic link loop",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink(f, f); },
         "Too many levels of symbolic links"},
        {"a named pipe", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        c.make(file);
        log.clear();

        PrefsStore prefs(file);
        ASSERT_GE(log.count(LogLevel::Error), 1u);
        // The first record is used, not the last, because more than one error line is accepted
        // here and the first has to name the path, the fault and the backup.
        const std::string& first = log.records().front().text;
        EXPECT_NE(first.find(file.string()), std::string::npos) << first;
        EXPECT_NE(first.find(c.fault), std::string::npos) << first;
        EXPECT_NE(first.find("kept it as"), std::string::npos) << first;
        // symlink_status looks at the backup entry itself. A plain exists on the path would follow
        // the moved link, which does not lead to a real file.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "prefs.json.corrupt-1")));

        prefs.setString("muteon", "false");
        EXPECT_TRUE(prefs.lastSaveStatus().ok()) << prefs.lastSaveStatus().error();
        // A fresh store is opened just for this read, so the value comes from the file that
        // replaced the odd entry.
        EXPECT_EQ(PrefsStore(file).getString("muteon"), "false");
    }
}

TEST_F(PrefsStoreTest, StoreThisProcessMayNotReadIsLeftAloneAndNeverOverwritten) {
    const std::string saved = serializePrefs({{"TotalScores", 1000}, {"LevelsUnlock1", 3}});
    writeFile(file, saved);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // The folder itself is open to anyone: only the store's own refusal keeps a save off the file.
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    log.clear();

    // Permissions do not stop the superuser, so a child process that is not one opens the store: as
    // root it first becomes the unprivileged user "nobody".
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups are dropped before the user id, because after setuid the process no longer has
        // the right to change them. The status 100 cannot be mistaken for a fault report: the bits
        // below add up to 63 at most.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        // Failed expectations in the child would not reach the parent's test result, so each check
        // sets its own bit and the sum becomes the exit status. A status of 20, for example, means
        // 4 + 16: the error line and the warning were both wrong. Leaving through _exit also keeps
        // the child from running the test program's normal exit steps.
        int faults = 0;
        PrefsStore prefs(file);
        if (prefs.getInt("TotalScores") != 0 || prefs.hasKey("LevelsUnlock1")) faults |= 1;
        if (prefs.savingOffReason().empty()) faults |= 2;
        if (log.count(LogLevel::Error) != 1 || !log.contains("Preferences file '" + file.string() + "'") ||
            !log.contains("Permission denied") || !log.contains("it is left as it is") ||
            !log.contains("does not save progress in this run"))
            faults |= 4;
        prefs.setInt("TotalScores", 100);
        prefs.setInt("LevelsUnlock1", 2);
        if (prefs.lastSaveStatus().ok()) faults |= 8;
        // Two sets were refused above but one warning is expected, so repeated refusals must not
        // fill the log.
        if (log.count(LogLevel::Warning) != 1 ||
            !log.contains("Progress not saved to '" + file.string() + "'"))
            faults |= 16;
        if (prefs.getInt("LevelsUnlock1") != 2) faults |= 32; // the run itself still plays with its values
        ::_exit(faults);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "faults (bits): 1 values read, 2 saving still on, 4 the error line, "
           "8 a save succeeded, 16 the warning, 32 values in memory; 100 no setuid";

    // The file is where it was, as it was, and nothing was written beside it.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readFile(file), saved);
    // Catches both a backup copy and a temporary file left by the refused saves.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path(), file) << "left beside the store: " << entry.path();
    // Once it can be read again, the progress is all there and saving works.
    PrefsStore later(file);
    EXPECT_EQ(later.getInt("TotalScores"), 1000);
    later.setInt("TotalScores", 1100);
    EXPECT_TRUE(later.lastSaveStatus().ok()) << later.lastSaveStatus().error();
}

TEST_F(PrefsStoreTest, EachBrokenStoreGetsItsOwnBackup) {
    // Each pass writes a new broken file under the same name and opens a store, whose constructor
    // moves it to the next free number. Earlier backups must not be overwritten, so the three
    // texts end up in order in 1, 2 and 3.
    for (const char* text : {"first {", "second [", "third \""}) {
        writeFile(file, text);
        PrefsStore prefs(file);
    }
    EXPECT_EQ(readFile(dir / "prefs.json.corrupt-1"), "first {");
    EXPECT_EQ(readFile(dir / "prefs.json.corrupt-2"), "second [");
    EXPECT_EQ(readFile(dir / "prefs.json.corrupt-3"), "third \"");
    EXPECT_NE(log.records().back().text.find("corrupt-3"), std::string::npos);
}

TEST_F(PrefsStoreTest, EntriesOfOtherKindsAreSkippedAndTheRestIsKept) {
    // The number for "huge" is above INT_MAX, 2147483647, so it is skipped rather than cut down to
    // fit. An unknown field beside "values" does no harm either.
    writeFile(file, R"({"version": 1, "futureField": {"a": 1},
                        "values": {"fraction": 1.5, "flag": true, "nothing": null, "list": [1],
                                   "huge": 99999999999, "TotalScores": 700, "muteon": "true"}})");
    PrefsStore prefs(file);
    EXPECT_EQ(prefs.getInt("TotalScores"), 700);
    EXPECT_EQ(prefs.getString("muteon"), "true");
    for (const char* key : {"fraction", "flag", "nothing", "list", "huge"}) {
        EXPECT_FALSE(prefs.hasKey(key)) << key;
        // The key is searched with its quotes, so the count covers log lines that name exactly
        // this entry.
        EXPECT_EQ(log.count(std::string("\"") + key + "\""), 1u) << key;
    }
    // Five skipped entries give five warnings, which also shows that "futureField" is passed over
    // in silence.
    EXPECT_EQ(log.count(LogLevel::Warning), 5u);
    EXPECT_EQ(log.count(file.string()), 5u) << "each warning names the file";
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.corrupt-1")) << "a readable file is not moved";
}

TEST_F(PrefsStoreTest, FailedSaveIsLoggedAndTheValueStillHolds) {
    auto sub = dir / "data";
    std::filesystem::create_directories(sub);
    // Uses a folder of its own below the fixture's, so that it can be removed under a live store
    // while the rest of the fixture stays intact.
    PrefsStore prefs(sub / "prefs.json");
    prefs.setInt("TotalScores", 100);
    std::filesystem::remove_all(sub);

    prefs.setInt("LevelsUnlock1", 3);
    EXPECT_FALSE(prefs.lastSaveStatus().ok());
    ASSERT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_NE(log.records().back().text.find((sub / "prefs.json").string()), std::string::npos);
    EXPECT_EQ(prefs.getInt("LevelsUnlock1"), 3);

    // Once the folder is back, the next save writes everything, the value that failed included.
    std::filesystem::create_directories(sub);
    prefs.setString("muteon", "true");
    EXPECT_TRUE(prefs.lastSaveStatus().ok());
    PrefsStore restarted(sub / "prefs.json");
    // This value had been saved before the folder was removed, so its file is gone too. It comes
    // back because a save writes the whole set of values in memory, not just the key that changed.
    EXPECT_EQ(restarted.getInt("TotalScores"), 100);
    EXPECT_EQ(restarted.getInt("LevelsUnlock1"), 3);
    EXPECT_EQ(restarted.getString("muteon"), "true");
}

TEST_F(PrefsStoreTest, LeftoverTempFilesOfDeadWritersAreRemoved) {
    // A process id far above any pid_max is never alive.
    writeFile(dir / "prefs.json.tmp-999999999", "{\"version\": 1, \"val");
    // Cleaning needs both this store's file name before ".tmp-" and a process id after it. This
    // name fails the second condition and the next one the first, so both files stay.
    writeFile(dir / "prefs.json.tmp-notapid", "kept");
    writeFile(dir / "other.json.tmp-999999999", "kept");
    PrefsStore prefs(file);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp-999999999"));
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.tmp-notapid"));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.json.tmp-999999999"));
}

TEST(PrefsFormat, RandomKeysAndValuesRoundTrip) {
    // A fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        PrefsMap values;
        // Between 0 and 7 entries, so the empty map is covered. Short random keys can repeat, in
        // which case the later value replaces the earlier one in the map before it is serialized.
        const int n = static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) {
            std::string key(rng() % 6, '\0');
            for (char& c : key)
                c = static_cast<char>(rng() % 256);
            if (rng() % 2) {
                // The cast covers the full int range, negative numbers included: a draw of
                // 4294967295 becomes -1.
                values[key] = static_cast<int>(rng());
            } else {
                std::string text(rng() % 6, '\0');
                for (char& c : text)
                    c = static_cast<char>(rng() % 256);
                values[key] = text;
            }
        }
        auto parsed = parsePrefs(serializePrefs(values));
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        // Compares the whole map, so a lost key, an extra key, a changed byte or a value that
        // switched kind all fail here.
        EXPECT_EQ(parsed.value().values, values);
        EXPECT_TRUE(parsed.value().warnings.empty());
    }
}

TEST(PrefsFormat, DamagedTextNeverCrashesTheReader) {
    // The two bytes that are not valid UTF-8 bring the format's handling of such text into the
    // input, so the edits can damage that part as well.
    const std::string valid =
        serializePrefs({{"TotalScores", 900}, {"\xFF", std::string("\xFE")}, {"muteon", std::string("x")}});
    std::mt19937 rng(7);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // The check for empty text guards the remainder below, since dividing by a size of 0 is
        // undefined.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0:
                text[at] = static_cast<char>(rng() % 256);
                break;
            case 1:
                // May ask for more characters than are left; erase then stops at the end of the
                // text.
                text.erase(at, 1 + rng() % 8);
                break;
            default:
                // Inserts a character that has a meaning in JSON, which reaches deeper into the
                // parser than random bytes do. The list has 11 characters, so the index 0 to 10
                // never picks the terminating NUL.
                text.insert(at, 1, "{}[]\",:0-e\\"[rng() % 11]);
            }
        }
        auto parsed = parsePrefs(text);
        if (parsed.ok())
            ++accepted;
        else
            EXPECT_FALSE(parsed.error().empty());
    }
    EXPECT_GT(accepted, 0) << "some edits (inside strings) leave a readable file";
}

namespace {

// Saves and restores the environment variables the data folder depends on.
class DataDirTest : public TempDirTest {
  protected:
    // Starts each test with the variables unset, so the settings of the machine cannot decide the
    // outcome.
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // Copied into a string because the pointer from getenv may stop being valid once the
            // variable is changed. An unset variable is kept as nullopt, apart from one set to an
            // empty string, so that TearDown can restore either state.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
        TempDirTest::TearDown();
    }
    // TearDown matches saved values to names by position. A test that changes another variable has
    // to add it here, or the change leaks into later tests.
    static constexpr const char* kNames[] = {"KESTREL_DATA_DIR", "XDG_DATA_HOME", "HOME"};

  private:
    std::vector<std::optional<std::string>> saved_;
};

} // namespace

TEST_F(DataDirTest, CommandLineThenEnvironmentThenXdgThenHome) {
    struct Case {
        const char* label;
        // In these three fields nullptr means the variable is unset, while "" means it is set but
        // empty; both must lead to the next source.
        const char* kestrel;
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> commandLine;
        std::filesystem::path expected;
    };
    // KESTREL_DATA_DIR is used as it stands, while "kestrel" is appended to XDG_DATA_HOME: "/x"
    // gives "/x/kestrel". HOME gets ".local/share/kestrel" below it. Expected paths are only
    // compared, so none of these folders needs to exist.
    const Case cases[] = {
        {"command line wins", "/k", "/x", "/h", "/cli", "/cli"},
        {"empty command line is not given", "/k", "/x", "/h", "", "/k"},
        {"KESTREL_DATA_DIR", "/k", "/x", "/h", std::nullopt, "/k"},
        {"XDG_DATA_HOME", nullptr, "/x", "/h", std::nullopt, "/x/kestrel"},
        {"empty values are unset", "", "", "/h", std::nullopt, "/h/.local/share/kestrel"},
        {"relative XDG_DATA_HOME is ignored", nullptr, "rel/x", "/h", std::nullopt,
         "/h/.local/share/kestrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto put = [](const char* name, const char* value) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        };
        put("KESTREL_DATA_DIR", c.kestrel);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        if (c.commandLine) {
            // defaultDataDir takes no argument, so the command line value is weighed here: an
            // empty path falls through to the environment and gives "/k".
            EXPECT_EQ(c.commandLine->empty() ? PrefsStore::defaultDataDir() : *c.commandLine, c.expected);
        } else {
            EXPECT_EQ(PrefsStore::defaultDataDir(), c.expected);
        }
    }
    ::unsetenv("HOME");
    ::unsetenv("KESTREL_DATA_DIR");
    ::unsetenv("XDG_DATA_HOME");
    // The full path depends on the machine, so the check is limited to the name that has to appear
    // in it.
    EXPECT_NE(PrefsStore::defaultDataDir().string().find("kestrel"), std::string::npos)
        << "without HOME the user database or the working folder is used";
}

TEST_F(DataDirTest, ResolvingCreatesTheFolderOrSaysWhyNot) {
    auto nested = dir / "a" / "b" / "kestrel";
    // None of the three levels exists yet, so the parents must be created as well.
    auto made = PrefsStore::resolveDataDir(nested);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value(), nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(PrefsStore::resolveDataDir(nested).ok()) << "an existing folder is fine";

    ::setenv("KESTREL_DATA_DIR", (dir / "from-env").c_str(), 1);
    // With no path given the environment decides, and the folder it names is created just like an
    // explicit one.
    auto fromEnv = PrefsStore::resolveDataDir(std::nullopt);
    ASSERT_TRUE(fromEnv.ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "from-env"));

    writeFile(dir / "plain-file", "x");
    // Covers two ways to fail: the path itself is a regular file, or one of its parents is, so
    // nothing can be created below it.
    for (auto bad : {dir / "plain-file", dir / "plain-file" / "below"}) {
        auto r = PrefsStore::resolveDataDir(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.error().find(bad.string()), std::string::npos) << r.error();
    }
}
