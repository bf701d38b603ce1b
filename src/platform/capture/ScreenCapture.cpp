/*
 * Checks a screenshot's file name, makes sure the data folder exists, then hands the full path to
 * the renderer. A true result means the capture was requested, not that an image exists yet.
 */
#include "platform/capture/ScreenCapture.h"

#include <cstdio>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/render/RenderDevice.h"

namespace kestrel {

namespace {
void logWarning(const std::string& line) {
    log::warning(line);
}
} // namespace

std::string captureNameProblem(std::string_view name) {
    if (name.empty()) return "empty file name";
    // Both separators count on every platform, so the name stays a single component directly under
    // the data folder.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "a path separator in the file name";
    // Matched anywhere in the name, so "shot..1.png" is refused as well.
    if (name.find("..") != std::string_view::npos) return "\"..\" in the file name";
    if (name == ".") return "no file name";
    if (name.find('\0') != std::string_view::npos) return "a NUL in the file name";
    return {};
}

bool ScreenCapture::captureScreenshot(std::string_view fileName) {
    const std::string problem = captureNameProblem(fileName);
    if (!problem.empty()) {
        logWarning("Screen capture refused for \"" + std::string(fileName) + "\": " + problem);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    // A folder that already exists sets no error, so success is judged by the code and not by the
    // return value.
    if (ec) {
        logWarning("Screen capture: cannot create " + dataFolder_.string() + ": " + ec.message());
        return false;
    }
    renderer_.requestCapture(dataFolder_ / std::string(fileName));
    return true;
}

} // namespace kestrel
