/*
 * Checks a capture name, makes sure the data folder exists and queues the file with the device.
 * The image is written later, when the device presents the frame.
 */
#include "platform/render/ScreenCapture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "math/TextCase.h"
#include "platform/log/Log.h"
#include "platform/prefs/DataFolderLock.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/RenderDevice.h"

namespace kestrel {

namespace {
void logWarning(const std::string& line) {
    log::warning(line);
}
} // namespace

// Returns the first problem found. The test for ".." covers any position, so "a..b.png" is refused
// as well.
std::string captureNameProblem(std::string_view name) {
    if (name.empty()) return "empty file name";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "a path separator in the file name";
    if (name.find("..") != std::string_view::npos) return "\"..\" in the file name";
    if (name == ".") return "no file name";
    if (name.find('\0') != std::string_view::npos) return "a NUL in the file name";
    // The store and its backups and temporary files share the data folder with the captures.
    const std::string_view store = PrefsStore::kFileName;
    // Matches the store's name alone or followed by a dot; a longer name that merely starts with
    // the same letters goes on to the later checks.
    if (name == store ||
        (name.size() > store.size() && name.substr(0, store.size()) == store && name[store.size()] == '.'))
        return "the name of the saved progress or one of its copies";
    if (name == DataFolderLock::kFileName) return "the name of the data folder's lock file";
    // Only picture files: anything else could be a file the game or the player keeps there.
    const std::string ext = lowerCase(std::filesystem::path(std::string(name)).extension().string());
    // Lower-casing lets "Shot.PNG" through. A bare ".png" is refused, because std::filesystem
    // treats it as a name without an extension.
    if (ext != ".jpg" && ext != ".jpeg" && ext != ".png")
        return "not a picture name (expected a name ending in .jpg, .jpeg or .png)";
    return {};
}

bool ScreenCapture::captureScreenshot(std::string_view fileName) {
    const std::string problem = captureNameProblem(fileName);
    if (!problem.empty()) {
        logWarning("Screen capture refused for \"" + std::string(fileName) + "\": " + problem);
        return false;
    }
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dataFolder_, ec);
    if (ec) {
        logWarning("Screen capture: cannot create " + dataFolder_.string() + ": " + ec.message());
        return false;
    }
    // True means queued, not written: a failure while writing cannot reach this result.
    renderer_.requestCapture(dataFolder_ / std::string(fileName));
    return true;
}

} // namespace kestrel
