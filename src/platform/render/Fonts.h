// Text for the screen and the world: DejaVu fonts through SDL2_ttf, one glyph atlas per font and
// pixel size (glyphs are rendered once, on first use, into a shared texture), and text layout into
// quads. Coordinates are pixels with y up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderFrame.h"
#include "platform/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace kestrel {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// Offsets (dx, dy) from a text block's anchor point to its top-left corner, y down, for a block
/// w wide and h high; the lower anchors sit on the block's bottom edge.
void textAnchorOffset(TextAnchor anchor, float w, float h, float& dx, float& dy);

/// One laid-out glyph: its rectangle relative to the text's origin (pixels, y up) and its atlas uvs.
struct PlacedGlyph {
    float x = 0, y = 0, w = 0, h = 0;
    Vec2 uvMin, uvMax;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    /// Size of the text block; the origin is its top-left corner, so glyphs sit at y in [-height, 0].
    float width = 0, height = 0;
    TexturePtr atlas;
};

class FontAtlas {
  public:
    FontAtlas(TTF_Font* font, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    struct Glyph {
        int cellW = 0, cellH = 0; ///< rendered cell in pixels (the full line height)
        int offsetX = 0;          ///< cell left relative to the pen
        int advance = 0;
        Vec2 uvMin, uvMax;
    };
    const Glyph* glyph(char32_t codepoint);
    int lineSkip() const { return lineSkip_; }
    int height() const { return height_; }
    int pixelSize() const { return pixelSize_; }
    int kerning(char32_t previous, char32_t next) const;
    std::shared_ptr<Texture> texture() const { return texture_; }

  private:
    /// Doubles the atlas's height (up to its width), keeping the glyphs placed so far.
    void grow();

    TTF_Font* font_;
    int pixelSize_;
    int lineSkip_ = 0, height_ = 0;
    std::shared_ptr<Texture> texture_;
    std::map<char32_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
};

class Fonts {
  public:
    /// Font files default to the DejaVu Sans pair installed with the system fonts.
    Fonts();
    Fonts(std::string regularFile, std::string boldFile);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    /// False when the font files cannot be opened (text then lays out empty).
    bool available() const { return ok_; }
    const std::string& error() const { return error_; }

    /// The atlas for a size in pixels (clamped to 4..256); null when fonts are unavailable.
    FontAtlas* atlas(int pixelSize, bool bold);

    /// Lays out UTF-8 text ('\n' breaks lines; wrapWidth > 0 also breaks at spaces to fit).
    TextLayout layout(std::string_view utf8, int pixelSize, bool bold = false, float wrapWidth = 0);

    /// Appends the quads of a text placed at an anchor point (pixels, y up) with the given alignment.
    void appendText(std::vector<OverlayQuad>& out, std::string_view utf8, float x, float y, int pixelSize,
                    bool bold, Color color, TextAnchor anchor);
    /// Appends a label inside a rectangle (pixels, y up: x, y is the bottom-left corner), wrapped to the
    /// rectangle's width, aligned to its top-left, clipped to the rectangle.
    void appendLabel(std::vector<OverlayQuad>& out, std::string_view utf8, float x, float y, float w, float h,
                     int pixelSize, bool bold, Color color, TextAnchor anchor = TextAnchor::UpperLeft);

    static std::u32string decodeUtf8(std::string_view s);

  private:
    bool ok_ = false;
    std::string error_;
    std::string files_[2];
    std::map<std::pair<int, bool>, std::unique_ptr<FontAtlas>> atlases_;
    std::vector<TTF_Font*> opened_;
};

} // namespace kestrel
