// A picture laid over the 3-D view. Its anchor is its object's position in fractions of the screen
// (x and y from 0 to 1); its pixel inset places the rectangle relative to that anchor. The on-screen
// rectangle answers hit tests for on-screen buttons. Pictures are drawn in the order of their
// object's z position (higher on top), then in scene order; a disabled picture is not drawn.
#pragma once

#include "math/Color.h"
#include "math/Vec2.h"
#include "platform/data/AssetStore.h"
#include "platform/render/RenderComponent.h"
#include "platform/render/Texture.h"
#include "platform/ui/PixelRect.h"

namespace kestrel {

class ScreenImage : public RenderComponent {
  public:
    /// Offset (px) of the rectangle's bottom-left corner from the anchor, and its size (px).
    PixelRect pixelInset;
    /// Null draws a plain rectangle of the colour.
    Asset<Texture> texture;
    /// Multiplied into the texture; alpha fades the picture.
    Color color{1, 1, 1, 1};
    /// Shift of the texture across the picture, in texture widths and heights (a repeating texture
    /// scrolls through it).
    Vec2 textureOffset{0, 0};
    /// A press inside the visible picture goes to its object's behaviours (onPressed) instead of
    /// the 3-D objects behind it; the topmost such picture under the pointer takes it.
    bool takesPresses = false;
    /// Turn of the drawn picture about its centre, degrees counter-clockwise (a pointer that shows a
    /// direction). Hit tests keep the unturned rectangle.
    float rotation = 0.0f;
    /// A page over the game: while the picture is visible and the pointer on it, presses still reach
    /// the pictures that take them (the page's own buttons), and then the frame's pointer is taken
    /// away (Input::consumePointer), so nothing beneath reads a press, a hold or a drag.
    bool coversPointer = false;

    /// Anchor in screen fractions: the object's world position x and y.
    Vec2 anchor() const;
    /// The rectangle on a screen of the given size (px).
    PixelRect screenRect(float screenWidthPx, float screenHeightPx) const;
    /// The rectangle on the current screen (1280 × 720 without one).
    PixelRect screenRect() const;
    /// Whether a screen point (px, origin bottom-left) is inside the on-screen rectangle.
    bool hitTest(Vec2 screenPx) const { return screenRect().contains(screenPx); }
    /// Enabled (the behaviour's own flag) and its object active.
    bool visible() const { return isLive(); }

    void submit(FrameBuilder& builder) override;
};

} // namespace kestrel
