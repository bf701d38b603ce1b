// The size of the drawn screen in pixels, as behaviours read it (layout of screen pictures, hit
// tests, aspect ratios). The renderer keeps it current every frame; headless it keeps the size the
// engine was started with (1280 × 720 by default).
#pragma once

namespace kestrel {

class Screen {
  public:
    Screen() = default;
    Screen(int widthPx, int heightPx) { setSize(widthPx, heightPx); }

    /// Pixels (the drawable size, so a high-density display reports its real pixels).
    int width() const { return width_; }
    int height() const { return height_; }
    /// Drawable pixels per window point (2 on a high-density display).
    float pixelsPerPoint() const { return pixelsPerPoint_; }
    float aspect() const {
        return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f;
    }

    /// Sizes below one pixel are taken as one pixel.
    void setSize(int widthPx, int heightPx, float pixelsPerPoint = 1.0f) {
        width_ = widthPx > 0 ? widthPx : 1;
        height_ = heightPx > 0 ? heightPx : 1;
        pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f;
    }

  private:
    int width_ = 1280;
    int height_ = 720;
    float pixelsPerPoint_ = 1.0f;
};

} // namespace kestrel
