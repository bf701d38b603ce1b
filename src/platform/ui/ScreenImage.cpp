/*
 * Places a picture on the screen and hands it to the frame builder as one textured quad. The
 * object's position gives an anchor in fractions of the screen, pixelInset adds the pixel offset
 * and size, and submit turns that rectangle into the quad.
 */
#include "platform/ui/ScreenImage.h"

#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void PixelRect::reflect(StructBuilder<PixelRect>& b) {
    b.field("x", &PixelRect::x);
    b.field("y", &PixelRect::y);
    b.field("width", &PixelRect::width);
    b.field("height", &PixelRect::height);
}

Vec2 ScreenImage::anchor() const {
    const Vec3 p = transform().position();
    return {p.x, p.y};
}

PixelRect ScreenImage::screenRect(float w, float h) const {
    const Vec2 a = anchor();
    // On a screen 800 px wide, an anchor of 0.5 with an inset x of -50 and a width of 100 spans
    // 350 to 450.
    PixelRect r = pixelInset;
    r.x += a.x * w;
    r.y += a.y * h;
    return r;
}

PixelRect ScreenImage::screenRect() const {
    const Screen& s = context().screen;
    return screenRect(static_cast<float>(s.width()), static_cast<float>(s.height()));
}

void ScreenImage::submit(FrameBuilder& b) {
    const PixelRect r = screenRect(b.screenWidth, b.screenHeight);
    if (r.width == 0 || r.height == 0) return;
    OverlayQuad q;
    q.x = r.x;
    q.y = r.y;
    q.w = r.width;
    q.h = r.height;
    // A negative size mirrors the picture.
    if (q.w < 0) {
        // The left edge moves so that the covered area stays the same: x 100 with width -40
        // becomes x 60 with width 40, and u runs from 1 to 0.
        q.x += q.w;
        q.w = -q.w;
        q.uvMin.x = 1;
        q.uvMax.x = 0;
    }
    if (q.h < 0) {
        q.y += q.h;
        q.h = -q.h;
        q.uvMin.y = 1;
        q.uvMax.y = 0;
    }
    // Added after any mirroring, so both corners shift equally and the flip is kept.
    q.uvMin = Vec2{q.uvMin.x + textureOffset.x, q.uvMin.y + textureOffset.y};
    q.uvMax = Vec2{q.uvMax.x + textureOffset.x, q.uvMax.y + textureOffset.y};
    q.color = color;
    q.texture = texture;
    q.rotation = rotation;
    b.addOverlay(transform().position().z, {q});
}

KESTREL_BEHAVIOUR(ScreenImage, "ScreenImage", [](auto& t) {
    t.field("pixelInset", &ScreenImage::pixelInset);
    t.field("texture", &ScreenImage::texture);
    t.field("color", &ScreenImage::color);
    t.field("textureOffset", &ScreenImage::textureOffset);
    t.field("takesPresses", &ScreenImage::takesPresses);
    t.field("rotation", &ScreenImage::rotation);
    t.field("coversPointer", &ScreenImage::coversPointer);
});

} // namespace kestrel
