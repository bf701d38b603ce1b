/*
 * Turns text behaviours into things the renderer can draw. ScreenText and UiText keep no drawing
 * state: each submit lays out its quads afresh and adds them as an overlay at the object's z.
 * WorldText keeps a mesh and a material between frames, rebuilds the mesh only when its text, its
 * layout settings or the font atlas has changed, and pushes both as an item of the frame.
 */
#include "platform/ui/ScreenText.h"

#include <algorithm>

#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {
Vec2 screenSizeOf(const Context& c) {
    return {static_cast<float>(c.screen.width()), static_cast<float>(c.screen.height())};
}
} // namespace

Vec2 ScreenText::screenPoint() const {
    const Vec2 s = screenSizeOf(context());
    const Vec3 p = transform().position();
    return {p.x * s.x + pixelOffset.x, p.y * s.y + pixelOffset.y};
}

void ScreenText::submit(FrameBuilder& b) {
    if (text.empty()) return;
    const Vec3 p = transform().position();
    std::vector<OverlayQuad> q;
    // The position is worked out from the builder's screen size, not through screenPoint(), which
    // asks the context's screen. At x 0.5, a width of 1280 and an offset of 10, the anchor point
    // is at 650 px.
    b.fonts.appendText(q, text, p.x * b.screenWidth + pixelOffset.x, p.y * b.screenHeight + pixelOffset.y,
                       fontSize, bold, color, anchor);
    if (!q.empty()) b.addOverlay(p.z, q);
}

PixelRect UiText::screenRect() const {
    const Vec2 s = screenSizeOf(context());
    const Vec3 p = transform().position();
    return {p.x * s.x + rect.x, p.y * s.y + rect.y, rect.width, rect.height};
}

void UiText::submit(FrameBuilder& b) {
    if (text.empty() || rect.width <= 0 || rect.height <= 0) return;
    const Vec3 p = transform().position();
    std::vector<OverlayQuad> q;
    b.fonts.appendLabel(q, text, p.x * b.screenWidth + rect.x, p.y * b.screenHeight + rect.y, rect.width,
                        rect.height, fontSize, bold, color, alignment);
    if (!q.empty()) b.addOverlay(p.z, q);
}

void WorldText::submit(FrameBuilder& b) {
    if (text.empty() || characterSize <= 0) return;
    FontAtlas* atlas = b.fonts.atlas(fontSize, bold);
    if (!atlas) return;
    // Colour is missing from this test on purpose of cost: it lives in the material and needs no
    // new mesh. The atlas version belongs here because the mesh stores texture coordinates, which
    // may no longer fit once the atlas texture has changed. A new setting that affects layout must
    // be added both here and to the saved copies below.
    if (!mesh_ || builtText_ != text || builtSize_ != characterSize || builtFont_ != fontSize ||
        builtBold_ != bold || builtAnchor_ != anchor || builtAtlasVersion_ != atlas->texture()->version()) {
        const TextLayout layout = b.fonts.layout(text, fontSize, bold);
        // Glyph pixels to local units: one line of text is characterSize tall.
        const float k = characterSize / static_cast<float>(std::max(1, atlas->lineSkip()));
        // This relies on the anchors being numbered row by row, three to a row, from the upper
        // left. Glyph y is taken as zero at the top of the block and negative below it, so an
        // upper anchor needs no shift and a lower one lifts the block by its whole height. A
        // centred block 200 px wide gets dx = -100; with k = 1/80 its left edge lands at -1.25
        // local units.
        const int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
        const float dx = col == 0 ? 0 : col == 1 ? -layout.width * 0.5f : -layout.width;
        const float dy = row == 0 ? 0 : row == 1 ? layout.height * 0.5f : layout.height;
        std::vector<Vec3> pos, nor;
        std::vector<Vec2> uv;
        std::vector<uint32_t> idx;
        for (const auto& g : layout.glyphs) {
            // Taken before the four corners are added, so the indices below point at this glyph's
            // own vertices.
            const auto base = static_cast<uint32_t>(pos.size());
            const float x0 = (g.x + dx) * k, x1 = (g.x + g.w + dx) * k;
            const float y0 = (g.y + dy) * k, y1 = (g.y + g.h + dy) * k;
            pos.insert(pos.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
            nor.insert(nor.end(), 4, Vec3{0, 0, -1});
            uv.insert(uv.end(), {{g.uvMin.x, g.uvMin.y},
                                 {g.uvMax.x, g.uvMin.y},
                                 {g.uvMax.x, g.uvMax.y},
                                 {g.uvMin.x, g.uvMax.y}});
            // Clockwise seen from the reading side (-z).
            idx.insert(idx.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
        }
        if (!mesh_) mesh_ = std::make_shared<Mesh>();
        mesh_->setPositions(std::move(pos));
        mesh_->setNormals(std::move(nor));
        mesh_->setUvs(std::move(uv));
        mesh_->setIndices(std::move(idx));
        mesh_->recalculateBounds();
        builtText_ = text;
        builtSize_ = characterSize;
        builtFont_ = fontSize;
        builtBold_ = bold;
        builtAnchor_ = anchor;
        // Read again after the layout, so a version change made while laying out this text does
        // not force another rebuild on the next frame.
        builtAtlasVersion_ = atlas->texture()->version();
    }
    if (!material_) {
        material_ = std::make_shared<Material>();
        material_->shader = ShaderKind::Unlit;
        material_->blend = BlendMode::Transparent;
        material_->doubleSided = true;
    }
    // Set on every submit, so a new colour or another atlas texture shows without touching the
    // mesh.
    material_->setMainTexture(atlas->texture());
    material_->color = color;
    // Text that yields no glyphs, such as a lone space might, leaves an empty mesh that is not
    // submitted.
    if (mesh_->vertexCount() > 0)
        b.frame.items.push_back({mesh_, material_, transform().localToWorld(), object().layer()});
}

KESTREL_ENUM(TextAnchor, {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
             {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
             {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
             {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
             {"LowerRight", TextAnchor::LowerRight});

KESTREL_BEHAVIOUR(ScreenText, "ScreenText", [](auto& t) {
    t.field("text", &ScreenText::text);
    t.field("fontSize", &ScreenText::fontSize);
    t.field("bold", &ScreenText::bold);
    t.field("color", &ScreenText::color);
    t.field("anchor", &ScreenText::anchor);
    t.field("pixelOffset", &ScreenText::pixelOffset);
});

KESTREL_BEHAVIOUR(UiText, "UiText", [](auto& t) {
    t.field("text", &UiText::text);
    t.field("rect", &UiText::rect);
    t.field("fontSize", &UiText::fontSize);
    t.field("bold", &UiText::bold);
    t.field("color", &UiText::color);
    t.field("alignment", &UiText::alignment);
});

// Only the public settings are registered; the mesh, the material and the saved copies are rebuilt
// from them.
KESTREL_BEHAVIOUR(WorldText, "WorldText", [](auto& t) {
    t.field("text", &WorldText::text);
    t.field("characterSize", &WorldText::characterSize);
    t.field("fontSize", &WorldText::fontSize);
    t.field("bold", &WorldText::bold);
    t.field("color", &WorldText::color);
    t.field("anchor", &WorldText::anchor);
});

} // namespace kestrel
