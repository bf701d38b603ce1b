/*
 * Opens an SDL window with an OpenGL context, on a display or through the offscreen driver, and
 * tracks its drawable size and fullscreen state. Creation runs in a fixed order: driver, video
 * subsystem, GL attributes, window, context, then the GL strings and the size. A step that fails
 * undoes the earlier ones and returns a message. Later resize events and fullscreen switches read
 * the size again.
 */
#include "platform/render/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/log/Log.h"

namespace kestrel {

namespace {
constexpr const char* kNoDisplay =
    "no display available: run with --headless, or start a virtual display (xvfb-run -a kestrel)";

// glGetString can return null, and building a std::string from null is undefined, so null becomes
// an empty string.
std::string glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}
} // namespace

// Looks only at environment variables: true means that a driver or display is named, not that it
// answers. A variable set to an empty string counts as unset.
bool Window::displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true; // the user picked a driver; let SDL judge it
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Result<std::unique_ptr<Window>> Window::create(const WindowOptions& options) {
    std::string error;
    if (options.offscreen) {
        // Set explicitly: SDL's own fallback reaches the offscreen driver only after a misleading error.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!displayAvailable()) {
        error = kNoDisplay;
        return Error{error};
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The SDL error is copied into the message before any cleanup, because later SDL calls may
        // replace it.
        error = options.offscreen ? std::string("cannot start the offscreen video driver: ") + SDL_GetError()
                                  : std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
        return Error{error};
    }
    // The driver that started can differ from the one asked for, since the SDL_VIDEODRIVER
    // variable outranks a hint of normal priority. The checks below therefore go by the driver's
    // actual name.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A desktop run that ended up on an invisible driver without anyone naming one is refused;
    // otherwise it would run with a window nobody can see.
    if (!options.offscreen && driver &&
        (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
        !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = kNoDisplay;
        return Error{error};
    }

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Anti-aliasing is done in the renderer's own multisampled target, so the window stays single-sampled
    // and its pixels can be read back for captures.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Offscreen asked for but another driver named in SDL_VIDEODRIVER (x11 under Xvfb, for
    // comparison): a real window, shown, so it is drawn like a desktop one.
    const bool offscreenDriver = driver && std::string(driver) == "offscreen";
    if (options.offscreen && offscreenDriver) flags |= SDL_WINDOW_HIDDEN;
    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = options.offscreen && offscreenDriver;
    w->fullscreen_ = options.fullscreen;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        // The destructor quits the video subsystem only when there is a window, so this path has
        // to do it itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{error};
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w->window_);
        // Cleared so that the destructor, which runs when this function returns, does not destroy
        // the window and quit the subsystem a second time.
        w->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{error};
    }
    // The swap interval and the GL strings below apply to the current context, so it is made
    // current first.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Under Xvfb and offscreen a swap interval may be refused; that is harmless.
    SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
    w->glRenderer_ = glString(GL_RENDERER);
    w->glVersion_ = glString(GL_VERSION);
    w->refreshSize();
    return w;
}

// The context goes before the window it was made for. A non-null window also stands for the video
// subsystem started in create, so the two are released together.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::setFullscreen(bool on) {
    // An offscreen window only records the flag; no SDL call is made and its size stays.
    if (on == fullscreen_ || offscreen_) {
        fullscreen_ = on;
        return;
    }
    // The flag follows only a successful switch, so after a failure the next toggle tries the same
    // change again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    refreshSize();
}

bool Window::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window_)) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED)
            refreshSize();
        return true;
    }
    // Key repeats are ignored, so holding F11 down toggles once.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0) {
        toggleFullscreen();
        return true;
    }
    return false;
}

void Window::setIcon(const std::filesystem::path& picture) {
    SDL_Surface* icon = IMG_Load(picture.string().c_str());
    if (!icon) {
        log::warning("Window: no icon from '" + picture.string() + "': " + IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    // SDL keeps its own copy of the icon, so the surface can be freed at once.
    SDL_FreeSurface(icon);
}

void Window::refreshSize() {
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    // Falls back to the window size in screen points when no positive drawable size is reported.
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0)
        SDL_GetWindowSize(window_, &drawableWidth_, &drawableHeight_);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

void Window::releaseContext() {
    // Detaches the context from the calling thread, so this must run on the thread that holds it.
    SDL_GL_MakeCurrent(window_, nullptr);
}

void Window::makeContextCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

} // namespace kestrel
