// The SDL window with its OpenGL 3.3 core context. A desktop window (resizable, high-DPI aware,
// vsync, fullscreen toggle) or an offscreen one (SDL's offscreen video driver over EGL) for tests and
// benchmarks. Creation fails with one clear line when no display is available.
#pragma once

#include "platform/log/Result.h"

#include <filesystem>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace kestrel {

struct WindowOptions {
    int width = 1280; ///< requested size in screen points
    int height = 720;
    bool fullscreen = false;
    /// Use SDL's offscreen video driver: a real GL context with no display at all.
    bool offscreen = false;
    bool vsync = true;
    std::string title = "Kestrel";
};

class Window {
  public:
    /// Opens the window and its GL context; nullptr and a one-line message when that is impossible.
    static Result<std::unique_ptr<Window>> create(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drawable size in pixels (larger than the window size on high-DPI screens).
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool offscreen() const { return offscreen_; }
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }

    /// Shows the picture (a PNG) as the window's icon in taskbars and window switchers. A file that
    /// cannot be read is reported as a warning naming it, and the window keeps the system's icon.
    void setIcon(const std::filesystem::path& picture);

    /// Reacts to resizes and F11; returns true when the event was the window's.
    bool handleEvent(const SDL_Event& event);
    /// Re-reads the drawable size (cheap; also catches resizes whose events went elsewhere).
    void refreshSize();
    void swap();
    /// The GL context is current on one thread at a time: a window made on one thread is let go
    /// there and taken up on the thread that draws.
    void releaseContext();
    void makeContextCurrent();

    /// The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& glRenderer() const { return glRenderer_; }
    const std::string& glVersion() const { return glVersion_; }
    SDL_Window* sdlWindow() const { return window_; }

    /// True when a desktop window could be opened here (a display server is reachable).
    static bool displayAvailable();

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    std::string glRenderer_, glVersion_;
};

} // namespace kestrel
