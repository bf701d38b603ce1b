// Texts drawn by the renderer, in DejaVu Sans:
// - ScreenText: a label over the 3-D view at its object's position in screen fractions (plus a pixel
//   offset), aligned to that point by its anchor;
// - UiText: an interface text inside a rectangle (relative to the same kind of anchor), wrapped to
//   the rectangle's width and aligned inside it;
// - WorldText: a text in the 3-D world on its object's local x-y plane, read by a camera looking along
//   the object's forward axis.
// Texts are drawn with the screen pictures, by their object's z (higher on top), then in scene order.
#pragma once

#include <memory>
#include <string>

#include "math/Color.h"
#include "math/Vec2.h"
#include "platform/render/Fonts.h"
#include "platform/render/RenderComponent.h"
#include "platform/ui/PixelRect.h"

namespace kestrel {

class ScreenText : public RenderComponent {
  public:
    std::string text;
    /// Pixels.
    int fontSize = 16;
    bool bold = false;
    Color color{1, 1, 1, 1};
    /// Which point of the text block sits on the anchor point.
    TextAnchor anchor = TextAnchor::UpperLeft;
    /// Pixels added to the anchor point.
    Vec2 pixelOffset;

    void setText(std::string t) { text = std::move(t); }
    /// The anchor point on the current screen, pixels (origin bottom-left).
    Vec2 screenPoint() const;
    void submit(FrameBuilder& builder) override;
};

class UiText : public RenderComponent {
  public:
    std::string text;
    /// Relative to the anchor point (the object's position in screen fractions), pixels.
    PixelRect rect{0, 0, 160, 30};
    int fontSize = 14;
    bool bold = false;
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;

    void setText(std::string t) { text = std::move(t); }
    /// The rectangle on the current screen, pixels.
    PixelRect screenRect() const;
    void submit(FrameBuilder& builder) override;
};

class WorldText : public RenderComponent {
  public:
    std::string text;
    /// Height of one line of text in the object's local units (metres at scale 1).
    float characterSize = 1.0f;
    /// Pixel size the glyphs are drawn at; larger is sharper up close.
    int fontSize = 64;
    bool bold = true;
    Color color{1, 1, 1, 1};
    /// Which point of the text block sits on the object's origin.
    TextAnchor anchor = TextAnchor::MiddleCenter;

    void setText(std::string t) { text = std::move(t); }
    void submit(FrameBuilder& builder) override;

  private:
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    std::string builtText_;
    float builtSize_ = 0;
    int builtFont_ = 0;
    bool builtBold_ = false;
    TextAnchor builtAnchor_ = TextAnchor::MiddleCenter;
    uint64_t builtAtlasVersion_ = 0;
};

} // namespace kestrel
