// Screen capture into the application's writable data folder. Callers give a bare file name
// ("KestrelScreenshot.jpg"); the whole screen as drawn at the end of the current frame is written
// there when the frame is presented (JPEG for ".jpg"/".jpeg", PNG for ".png"), replacing an earlier
// file of that name atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

class RenderDevice;

/// Why a capture name is refused, or empty when it is a usable bare file name.
std::string captureNameProblem(std::string_view fileName);

class ScreenCapture {
  public:
    ScreenCapture(RenderDevice& renderer, std::filesystem::path dataFolder)
        : renderer_(renderer), dataFolder_(std::move(dataFolder)) {}

    /// Queues a capture at the end of this frame. Refuses (false, one log line) names with a path
    /// separator, "..", or nothing in them, names that do not end in .jpg, .jpeg or .png, and the
    /// names of the saved progress and its copies; creates the data folder when needed.
    bool captureScreenshot(std::string_view fileName);

    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

  private:
    RenderDevice& renderer_;
    std::filesystem::path dataFolder_;
};

} // namespace kestrel
