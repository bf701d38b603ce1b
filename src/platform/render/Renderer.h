// The engine's renderer, as behaviours reach it through Context::renderer. Every frame the host
// engine calls beginFrame(), drawScene() (the 3-D view through the main camera, then the screen
// pictures and texts), runs the GUI pass (where behaviours add labels with guiLabel()), and
// present() (the GUI labels, the captures asked for in this frame, then the picture is shown).
// Headless it draws nothing and keeps the screen size, and captures are written as blank pictures
// of that size.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "math/Color.h"
#include "math/Vec3.h"
#include "platform/log/Result.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Screen.h"
#include "platform/render/StaticBatches.h"
#include "platform/render/Window.h"

union SDL_Event;

namespace kestrel {

class Fonts;
class SceneManager;
struct Context;

/// A rectangle of the immediate-mode GUI, pixels measured from the top-left corner of the screen
/// (x right, y down), as GUI layouts are written.
struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

/// Frame times and draw figures of the last frames, as the development view shows them.
class FrameMeter {
  public:
    static constexpr size_t kFrames = 60;
    /// One shown frame: the wall time since the one before and what it drew.
    void add(double frameMs, const DrawStats& stats);
    size_t count() const { return count_; }
    /// Mean over the kept frames (zero before the first).
    double meanFrameMs() const;
    double framesPerSecond() const;
    double slowestFrameMs() const;
    const DrawStats& last() const { return last_; }
    /// "16.7 ms (slowest 20.1)  60 fps  48 draw calls  50,526 triangles"
    std::string text() const;

  private:
    std::array<double, kFrames> ms_{};
    size_t next_ = 0, count_ = 0;
    DrawStats last_;
};

class Renderer {
  public:
    /// No window: a null device of the given size.
    static std::unique_ptr<Renderer> createHeadless(int widthPx, int heightPx);
    /// Starts again, where it stands, with a window (a desktop one, or SDL's offscreen one) and its GL
    /// device, as if made with them: behaviours hold the renderer by reference. A one-line message and
    /// the renderer unchanged when no window can be opened.
    Status openWindow(const WindowOptions& options);
    /// A window and its GL device made away from any renderer, on whichever thread calls makeWindow;
    /// the GL context is current on no thread until a renderer adopts it.
    struct OpenedWindow {
        std::unique_ptr<Window> window;
        std::unique_ptr<RenderDevice> device;
    };
    static Result<OpenedWindow> makeWindow(const WindowOptions& options);
    /// Draws into `opened` from now on, its context current on the calling thread. What the renderer
    /// was given before (the data folder, fonts, settings) stays.
    void adoptWindow(OpenedWindow opened);

    Renderer(std::unique_ptr<RenderDevice> device, std::unique_ptr<Window> window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool headless() const { return device_->headless(); }
    RenderDevice& device() { return *device_; }
    /// Null when headless.
    Window* window() { return window_.get(); }
    Screen& screen() { return screen_; }
    /// "null" headless, otherwise the GL renderer and version strings.
    std::string description() const { return device_->description(); }

    /// Where screen captures go (the application's writable data folder).
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }

    // --- The frame, in the host engine's order ------------------------------------------------------

    /// Takes the window's size into the screen.
    void beginFrame();
    /// Draws the scenes through the main camera, with `timeSeconds` of game time for animated surfaces.
    void drawScene(const Context& context, float timeSeconds);
    /// Draws the GUI labels, writes this frame's captures and shows the picture.
    void present();
    /// Window events: resizes, F11 for fullscreen, F3 for the development view. True when used.
    bool handleEvent(const SDL_Event& event);

    // --- For behaviours -----------------------------------------------------------------------------

    /// A text label for this frame's GUI pass, wrapped inside `rect`, font size in pixels.
    void guiLabel(const GuiRect& rect, std::string_view text, int fontSize = 14,
                  Color color = Color::white());
    /// A dark band across the middle of the screen with one line of text on it, for this frame's GUI
    /// pass: the engine's own messages (a second copy of the game, a scene that could not load).
    void noticeBar(std::string_view text);
    /// A line for one frame, seen only in the development view (world metres).
    void debugLine(Vec3 from, Vec3 to, Color color = Color::white());
    bool debugView() const { return debugView_; }
    void setDebugView(bool on) { debugView_ = on; }
    /// Writes the whole screen as drawn at the end of this frame to `fileName` in the data folder
    /// (JPEG for ".jpg"/".jpeg", PNG otherwise). A name with a path separator or ".." is refused
    /// with a log line (false).
    bool captureScreenshot(std::string_view fileName);

    /// Keeps a copy of every finished picture, read just before it is shown (for tests and tools).
    void setKeepPicture(bool keep) { keepPicture_ = keep; }
    const ScreenPixels& lastPicture() const { return lastPicture_; }

    /// Still parts merged per group and material (see StaticBatches).
    const StaticBatches& staticBatches() const { return batches_; }
    /// Frame times, draw calls and triangles of the last frames (shown in the development view).
    const FrameMeter& frameMeter() const { return meter_; }

    /// What the last drawScene() drew (for tools and tests); empty headless.
    const RenderFrame& lastFrame() const { return frame_; }
    Fonts& fonts();

  private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<Fonts> fonts_;
    Screen screen_;
    RenderFrame frame_;
    std::vector<OverlayQuad> gui_;
    std::vector<DebugLine> lines_;
    std::filesystem::path dataFolder_;
    bool debugView_ = false;
    bool keepPicture_ = false;
    ScreenPixels lastPicture_;
    FrameMeter meter_;
    StaticBatches batches_;
    std::chrono::steady_clock::time_point lastPresent_{};
};

} // namespace kestrel
