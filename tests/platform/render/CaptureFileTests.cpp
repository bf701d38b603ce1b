// Captures share the data folder with the saved progress: they write only picture names, never the
// store's, and replace an earlier picture in one step, so a full disk leaves it whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/prefs/AtomicFile.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Renderer.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CaptureFile, OnlyPictureNamesAreWrittenAndNeverTheSavedProgress) {
    Harness h;
    Renderer& r = h.engine().renderer();
    h.engine().prefs().setInt("TotalScores", 700);
    const fs::path store = h.dataDir() / PrefsStore::kFileName;
    const std::string saved = readFile(store);

    struct Case {
        const char* name;
        bool written;
    };
    const Case cases[] = {
        // The two names the game captures to, and the other picture kinds in any case.
        {"KestrelScreenshot.jpg", true},
        {"Screenshot_new.jpg", true},
        {"photo.JPEG", true},
        {"photo.png", true},
        // The store, its backups and temporary files, and the folder's lock.
        {"prefs.json", false},
        {"prefs.json.corrupt-1", false},
        {"prefs.json.tmp-4242", false},
        {"prefs.json.png", false},
        {"kestrel.lock", false},
        // Names that are not pictures.
        {"notes.txt", false},
        {"picture", false},
        {"shot.jpg.bak", false},
        {".png", false},
    };
    // What each name holds now (the store and the lock file exist already).
    auto state = [&](const char* name) {
        return fs::exists(h.dataDir() / name) ? readFile(h.dataDir() / name) : std::string("<absent>");
    };
    std::map<std::string, std::string> before;
    for (const Case& c : cases)
        before[c.name] = state(c.name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.log().clear();
        EXPECT_EQ(r.captureScreenshot(c.name), c.written);
        EXPECT_EQ(h.log().contains("Screen capture refused for \"" + std::string(c.name) + "\""), !c.written);
    }
    h.step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.written) {
            const auto read = readImageFile(h.dataDir() / c.name);
            EXPECT_TRUE(read.ok()) << read.error();
        } else {
            EXPECT_EQ(state(c.name), before[c.name]) << "a refused name was written";
        }
    }
    EXPECT_EQ(readFile(store), saved) << "a capture was written over the saved progress";
    PrefsStore restarted(store);
    EXPECT_EQ(restarted.getInt("TotalScores"), 700);
    EXPECT_FALSE(fs::exists(h.dataDir() / "prefs.json.corrupt-1"));
}

// A data folder on a file system that is full: a small tmpfs when this process may mount one, else
// the normal folder with every write of the file layer failing as a full disk does.
class FullDisk {
  public:
    explicit FullDisk(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0)
            mounted_ = true;
    }
    ~FullDisk() {
        empty();
        std::error_code ec;
        fs::remove(folder_ / "filler", ec);
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool realFileSystem() const { return mounted_; }
    /// Takes every free byte of the file system (or makes every write fail).
    void fill() {
        if (!mounted_) {
            previous_ = setWriteCallForTesting([](int, const void*, std::size_t) -> long {
                errno = ENOSPC;
                return -1;
            });
            return;
        }
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        // The last partial block may have left a few bytes free: take them one by one.
        filler.clear();
        filler.close();
        std::ofstream tail(folder_ / "filler", std::ios::binary | std::ios::app);
        while (tail.put('x') && tail.flush()) {
        }
    }
    void empty() {
        if (!mounted_) {
            if (previous_) setWriteCallForTesting(previous_);
            previous_ = nullptr;
            return;
        }
        std::error_code ec;
        fs::remove(folder_ / "filler", ec);
    }

  private:
    fs::path folder_;
    bool mounted_ = false;
    WriteCall previous_ = nullptr;
};

TEST(CaptureFile, OnAFullDiskTheEarlierPictureSurvivesAndTheFailureIsLogged) {
    const fs::path folder = fs::temp_directory_path() / ("kestrel-fulldisk-" + std::to_string(::getpid()));
    {
        FullDisk disk(folder);
        if (!disk.realFileSystem())
            std::cout << "(no tmpfs could be mounted: full disk simulated in the file layer)\n";
        HarnessOptions options;
        options.dataDir = folder;
        Harness h(options);
        Renderer& r = h.engine().renderer();

        // An earlier picture (any bytes will do: only whether they survive counts).
        const fs::path picture = folder / "KestrelScreenshot.jpg";
        const std::string earlier = "\xFF\xD8 an earlier picture of the photo page";
        std::ofstream(picture, std::ios::binary) << earlier;

        disk.fill();
        h.log().clear();
        ASSERT_TRUE(r.captureScreenshot("KestrelScreenshot.jpg"));
        h.step();
        EXPECT_EQ(readFile(picture), earlier) << "the earlier picture was cut short";
        ASSERT_EQ(h.log().count(LogLevel::Error), 1u) << ::testing::PrintToString(h.log().lines());
        const std::string line = h.log().records().back().text;
        EXPECT_NE(line.find("Screen capture to '" + picture.string() + "' failed"), std::string::npos)
            << line;
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        EXPECT_NE(line.find("an earlier picture of that name is kept"), std::string::npos) << line;

        // Room again: the next capture replaces the picture with a whole one, and leaves nothing else.
        disk.empty();
        ASSERT_TRUE(r.captureScreenshot("KestrelScreenshot.jpg"));
        h.step();
        const auto read = readImageFile(picture);
        ASSERT_TRUE(read.ok()) << read.error();
        const ScreenPixels& p = read.value();
        EXPECT_EQ(p.width, 1280);
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
} // namespace kestrel
