/*
 * Carries a frame from the scenes to the screen. drawScene() lets the render components fill a
 * FrameBuilder, sorts their screen elements, merges still parts and hands the frame to the device;
 * present() then draws the queued GUI quads and shows the result. Calls to guiLabel() and
 * noticeBar() only queue quads in gui_, which present() draws and empties, so they must come
 * before it in the frame. The time between two presents feeds the FrameMeter, whose text the
 * development view shows one frame late.
 */
#include "platform/render/Renderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Fonts.h"
#include "platform/render/GlDevice.h"
#include "platform/render/RenderComponent.h"
#include "platform/render/ScreenCapture.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

// Overwrites the oldest time once the ring is full: after kFrames calls next_ is back at 0 and
// count_ stays at kFrames.
void FrameMeter::add(double frameMs, const DrawStats& stats) {
    ms_[next_] = frameMs;
    next_ = (next_ + 1) % kFrames;
    count_ = std::min(count_ + 1, kFrames);
    last_ = stats;
}

double FrameMeter::meanFrameMs() const {
    if (count_ == 0) return 0;
    // Slots fill from index 0, so the first count_ entries are the valid ones both before and
    // after the ring wraps; their order does not matter for a mean.
    return std::accumulate(ms_.begin(), ms_.begin() + static_cast<std::ptrdiff_t>(count_), 0.0) /
           static_cast<double>(count_);
}

double FrameMeter::framesPerSecond() const {
    const double m = meanFrameMs();
    return m > 0 ? 1000.0 / m : 0;
}

double FrameMeter::slowestFrameMs() const {
    if (count_ == 0) return 0;
    return *std::max_element(ms_.begin(), ms_.begin() + static_cast<std::ptrdiff_t>(count_));
}

namespace {
// Puts a comma before every third digit from the right, working backwards so that earlier
// insertions do not shift later ones: 1234567 becomes 1234,567 at i = 4 and 1,234,567 at i = 1.
std::string grouped(uint64_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
        s.insert(static_cast<size_t>(i), ",");
    return s;
}
} // namespace

std::string FrameMeter::text() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f ms (slowest %.1f)  %.0f fps  ", meanFrameMs(), slowestFrameMs(),
                  framesPerSecond());
    return buf + grouped(last_.drawCalls) + " draw calls  " + grouped(last_.triangles) + " triangles";
}

// Flattens the collected entries into the draw list. Each entry names a run of `count` quads
// starting at `first`; runs are copied whole, lowest depth first, so higher depths are drawn on
// top. Equal depths go by `order`, and full ties keep the order of submission.
void FrameBuilder::finishOverlay() {
    std::stable_sort(entries.begin(), entries.end(), [](const OverlayEntry& a, const OverlayEntry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });
    frame.overlay.clear();
    frame.overlay.reserve(quads.size());
    for (const auto& e : entries)
        frame.overlay.insert(frame.overlay.end(), quads.begin() + static_cast<std::ptrdiff_t>(e.first),
                             quads.begin() + static_cast<std::ptrdiff_t>(e.first + e.count));
}

std::unique_ptr<Renderer> Renderer::createHeadless(int w, int h) {
    auto r =
        std::make_unique<Renderer>(std::make_unique<NullDevice>(std::max(1, w), std::max(1, h)), nullptr);
    return r;
}

// Window and device are both made before the old state is touched, which is why a failure leaves
// the renderer as it was. Rebuilding in place keeps its address but resets every member, including
// the data folder and the debug view; adoptWindow() is the way to keep those.
Status Renderer::openWindow(const WindowOptions& options) {
    auto window = Window::create(options);
    if (!window) return Error{window.error()};
    auto device = GlDevice::create(*window.value());
    if (!device) return Error{device.error()};
    std::destroy_at(this);
    std::construct_at(this, std::move(device).value(), std::move(window).value());
    return {};
}

Result<Renderer::OpenedWindow> Renderer::makeWindow(const WindowOptions& options) {
    auto window = Window::create(options);
    if (!window) return Error{window.error()};
    auto device = GlDevice::create(*window.value());
    if (!device) return Error{device.error()};
    // A GL context can be current on one thread at a time, so it is let go here for the adopting
    // thread to take.
    window.value()->releaseContext();
    return OpenedWindow{std::move(window).value(), std::move(device).value()};
}

void Renderer::adoptWindow(OpenedWindow opened) {
    opened.window->makeContextCurrent();
    // The headless device goes first; nothing of it was uploaded anywhere.
    device_ = std::move(opened.device);
    window_ = std::move(opened.window);
    frame_.clear();
    lastPicture_ = {};
    screen_.setSize(device_->width(), device_->height());
}

Renderer::Renderer(std::unique_ptr<RenderDevice> device, std::unique_ptr<Window> window)
    : window_(std::move(window)), device_(std::move(device)) {
    // Reads the member device_, because the parameter has already been moved from.
    screen_.setSize(device_->width(), device_->height());
}

Renderer::~Renderer() {
    // The GL objects go while the window's context still exists.
    fonts_.reset();
    device_.reset();
    window_.reset();
}

// Fonts are loaded on first use. The object is kept even when loading fails, so the error is
// logged once and not on every label.
Fonts& Renderer::fonts() {
    if (!fonts_) {
        fonts_ = std::make_unique<Fonts>();
        if (!fonts_->available()) log::error("Text cannot be drawn: " + fonts_->error());
    }
    return *fonts_;
}

void Renderer::beginFrame() {
    if (window_) {
        window_->refreshSize();
        int pw = 0, ph = 0;
        SDL_GetWindowSize(window_->sdlWindow(), &pw, &ph);
        // A window 1280 points wide with 2560 drawable pixels gives 2; a reported width of 0 falls
        // back to 1.
        const float ppp =
            pw > 0 ? static_cast<float>(window_->drawableWidth()) / static_cast<float>(pw) : 1.0f;
        screen_.setSize(window_->drawableWidth(), window_->drawableHeight(), ppp);
    } else {
        screen_.setSize(device_->width(), device_->height());
    }
}

// Headless, the components are not asked to submit anything and the frame stays empty. Without a
// main camera they still submit, and hasCamera stays false from the clear.
void Renderer::drawScene(const Context& context, float timeSeconds) {
    frame_.clear();
    if (headless()) {
        lines_.clear();
        return;
    }
    FrameBuilder b{frame_, fonts(), static_cast<float>(screen_.width()), static_cast<float>(screen_.height()),
                   {},     {}};
    // RenderFrame::clear() leaves the environment alone, so last frame's sky and clear colour
    // would otherwise carry over when no camera sets them.
    frame_.environment = Environment{};
    frame_.time = timeSeconds;
    if (Camera* cam = Camera::main(context)) {
        frame_.camera = cam->view();
        frame_.hasCamera = true;
        frame_.environment.drawSky = !cam->clearToColor;
        frame_.environment.clearColor = cam->backgroundColor;
    }
    auto submitAll = [&](Scene& s) {
        for (RenderComponent* c : s.findBehaviours<RenderComponent>())
            c->submit(b);
    };
    // Kept objects (services) first, so the scene in play draws its screen elements above them.
    submitAll(context.scenes.persistent());
    if (Scene* current = context.scenes.current()) submitAll(*current);
    // Has to follow both scenes, since the depth sort runs across all of their elements;
    // submission order decides only between equal depth and order.
    b.finishOverlay();
    // Needs the complete item list, because parts can be merged only with others present in the
    // same frame.
    batches_.apply(frame_.items);
    if (debugView_) frame_.lines = lines_;
    // Lines last one frame, and those queued before the view was switched off are dropped here
    // too.
    lines_.clear();
    device_->render(frame_);
}

// The order matters: the GUI goes over the 3-D view, the picture is read back, and only then does
// the device write captures and swap, so both contain the GUI.
void Renderer::present() {
    if (debugView_ && !headless()) {
        // The figures of the frames before this one, on a dark band across the top.
        const float h = 22.0f, top = static_cast<float>(screen_.height()) - h;
        OverlayQuad band;
        band.x = 0;
        band.y = top;
        band.w = static_cast<float>(screen_.width());
        band.h = h;
        band.color = Color{0, 0, 0, 0.55f};
        gui_.push_back(band);
        guiLabel({6, 3, static_cast<float>(screen_.width()) - 12, h - 3}, meter_.text(), 14);
    }
    device_->drawOverlay(gui_);
    gui_.clear();
    // After a buffer swap the back buffer's content is no longer defined, so the copy is taken
    // first.
    if (keepPicture_) lastPicture_ = device_->readScreen();
    device_->present();
    const auto now = std::chrono::steady_clock::now();
    // The first present has no predecessor to measure from and adds nothing. Later intervals span
    // the whole loop, including any wait inside the swap.
    if (lastPresent_ != std::chrono::steady_clock::time_point{})
        meter_.add(std::chrono::duration<double, std::milli>(now - lastPresent_).count(),
                   device_->lastFrameStats());
    lastPresent_ = now;
}

bool Renderer::handleEvent(const SDL_Event& event) {
    // Key repeats are ignored, or holding F3 would flip the view back and forth.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F3 && event.key.repeat == 0) {
        debugView_ = !debugView_;
        return true;
    }
    return window_ && window_->handleEvent(event);
}

// Example of the flip: on a screen 720 high, a rectangle at y = 6 with height 20 gets its bottom
// edge at 720 - 6 - 20 = 694.
void Renderer::guiLabel(const GuiRect& rect, std::string_view text, int fontSize, Color color) {
    if (headless() || text.empty() || rect.width <= 0 || rect.height <= 0) return;
    // GUI rectangles are measured from the top; the screen's pixels from the bottom.
    const float bottom = static_cast<float>(screen_.height()) - rect.y - rect.height;
    fonts().appendLabel(gui_, text, rect.x, bottom, rect.width, rect.height, fontSize, false, color);
}

// Sizes follow the screen height: at 720 the font starts at 20 pixels, the margin is 20 and the
// band 60.
void Renderer::noticeBar(std::string_view text) {
    if (headless() || text.empty()) return;
    const float w = static_cast<float>(screen_.width());
    const float h = static_cast<float>(screen_.height());
    const float margin = std::max(8.0f, h / 36.0f);
    // One line: a long message gets a smaller font, and at the smallest one loses its middle (the
    // start names what failed, the end the file and the fault).
    int fontSize = std::max(14, static_cast<int>(h / 36.0f));
    const float room = w - 2.0f * margin;
    while (fontSize > 10 && fonts().layout(text, fontSize).width > room)
        --fontSize;
    std::string line(text);
    // Each pass keeps nine tenths of the previous byte count and cuts again from the full text,
    // not from the shortened line. For 100 bytes, keep becomes 90, head 45 and tail 55, so the
    // middle ten go. The character adjustments only widen the gap, and the loop ends at 8 bytes
    // even if the line is still too wide.
    for (std::size_t keep = line.size(); keep > 8 && fonts().layout(line, fontSize).width > room;) {
        keep = keep * 9 / 10;
        std::size_t head = keep / 2, tail = text.size() - (keep - keep / 2);
        // Cut between characters, not inside one.
        while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
            --head;
        while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
            ++tail;
        line = std::string(text.substr(0, head)) + "\xE2\x80\xA6" + std::string(text.substr(tail));
    }
    // Uses the starting font size, not the reduced one, so long and short messages get a band of
    // the same height.
    const float band = 3.0f * static_cast<float>(std::max(14, static_cast<int>(h / 36.0f)));
    OverlayQuad backdrop;
    backdrop.x = 0;
    backdrop.y = 0.5f * (h - band);
    backdrop.w = w;
    backdrop.h = band;
    backdrop.color = Color{0.05f, 0.05f, 0.08f, 0.85f};
    gui_.push_back(backdrop);
    fonts().appendLabel(gui_, line, margin, backdrop.y, room, band, fontSize, false, Color::white(),
                        TextAnchor::MiddleCenter);
}

void Renderer::debugLine(Vec3 from, Vec3 to, Color color) {
    if (debugView_) lines_.push_back({from, to, color});
}

bool Renderer::captureScreenshot(std::string_view fileName) {
    // Built for each call, so it uses the device and data folder of this moment; the request
    // itself is held by the device until present().
    ScreenCapture capture(*device_, dataFolder_);
    return capture.captureScreenshot(fileName);
}

} // namespace kestrel
