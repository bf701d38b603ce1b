// The drawing boundary of the engine: the GL device draws a RenderFrame into a window, the null
// device (headless) draws nothing but keeps the screen size and answers every query the same way.
// Per frame: render(frame) draws the 3-D view and its screen elements, drawOverlay() adds the GUI
// pass on top, present() writes the captures asked for in this frame (the whole screen as drawn)
// and shows the picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Result.h"
#include "platform/render/RenderFrame.h"

namespace kestrel {

class Window;

/// What one frame cost the GPU's front end: draw calls and triangles of every pass.
struct DrawStats {
    uint64_t drawCalls = 0;
    uint64_t triangles = 0;
};

/// Pixels read back from the screen: RGBA8, rows bottom-up.
struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;

    /// "null" headless, otherwise the GL renderer string.
    virtual std::string description() const = 0;
    virtual bool headless() const = 0;
    /// Size of the drawn picture in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    /// Draws the frame into the back buffer.
    virtual void render(const RenderFrame& frame) = 0;
    /// Draws screen rectangles over what is drawn so far (the GUI pass).
    virtual void drawOverlay(const std::vector<OverlayQuad>& quads) = 0;
    /// Reads what has been drawn so far this frame (a blank picture of screen size when headless).
    virtual ScreenPixels readScreen() = 0;
    /// Writes the pending captures, then shows the picture.
    void present();

    /// Asks for the screen as drawn at the end of this frame to be written to file (".jpg"/".jpeg" as JPEG,
    /// anything else as PNG). The path must already be checked by the caller.
    void requestCapture(std::filesystem::path file) { pendingCaptures_.push_back(std::move(file)); }
    size_t pendingCaptureCount() const { return pendingCaptures_.size(); }

    /// Anti-aliasing from the next frame: 0 off, 1 an edge-smoothing pass over the finished 3-D view
    /// (the default: cheap on a software rasteriser), 2 or more multisampling with that many samples.
    virtual void setMultisampling(int samples) = 0;
    virtual int multisampling() const = 0;

    /// Frames drawn since creation.
    uint64_t frameCount() const { return frames_; }
    /// What the last shown frame drew (zero headless).
    const DrawStats& lastFrameStats() const { return lastStats_; }

  protected:
    virtual void swapBuffers() = 0;
    /// Counted by the device while it draws a frame.
    void countDraw(uint64_t triangles) {
        ++stats_.drawCalls;
        stats_.triangles += triangles;
    }
    uint64_t frames_ = 0;
    DrawStats stats_;

  private:
    std::vector<std::filesystem::path> pendingCaptures_;
    DrawStats lastStats_;
};

/// Headless renderer: keeps a screen size (default 1280 × 720) and draws nothing.
class NullDevice final : public RenderDevice {
  public:
    NullDevice(int width = 1280, int height = 720) : width_(width), height_(height) {}
    std::string description() const override { return "null"; }
    bool headless() const override { return true; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void render(const RenderFrame&) override {}
    void drawOverlay(const std::vector<OverlayQuad>&) override {}
    ScreenPixels readScreen() override;
    void setMultisampling(int samples) override { samples_ = samples; }
    int multisampling() const override { return samples_; }

  protected:
    void swapBuffers() override {}

  private:
    int width_, height_;
    int samples_ = 0;
};

/// Writes pixels to an image file: JPEG for ".jpg"/".jpeg" (any case), PNG otherwise. The file is
/// replaced atomically (an earlier one survives a failed write). A message on failure.
Status writeImageFile(const ScreenPixels& pixels, const std::filesystem::path& file);
/// Reads an image file into pixels (rows bottom-up). A message on failure.
Result<ScreenPixels> readImageFile(const std::filesystem::path& file);

} // namespace kestrel
