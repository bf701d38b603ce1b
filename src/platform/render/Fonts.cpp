/*
 * Turns UTF-8 text into textured quads for the overlay. Fonts opens a face for each size and
 * weight on demand and gives it a FontAtlas, which renders glyphs the first time they are asked
 * for and packs them into one texture. layout() decodes the text, breaks it into lines and places
 * the glyphs relative to the top-left of the block, with y pointing up; appendText and appendLabel
 * then move that block to its anchor and emit the quads. Because asking for a glyph can change the
 * atlas, texture coordinates are final only after the last glyph of a text has been fetched.
 */
#include "platform/render/Fonts.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace kestrel {

namespace {
// The atlas is as wide as its largest size and starts a few rows high: most faces hold a few dozen
// glyphs of one size, a few percent of the largest atlas (each atlas is kept once on the CPU and once
// by the GL).
constexpr int kAtlasSize = 1024;
constexpr int kAtlasFirstHeight = 64;
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
} // namespace

// The font is borrowed: Fonts opens it and closes it after the atlas is gone. The texture starts
// as transparent white, so filtering at a glyph's edge blends only alpha and brings in no dark
// fringe.
FontAtlas::FontAtlas(TTF_Font* font, int pixelSize) : font_(font), pixelSize_(pixelSize) {
    lineSkip_ = TTF_FontLineSkip(font_);
    height_ = TTF_FontHeight(font_);
    texture_ = std::make_shared<Texture>(kAtlasSize, kAtlasFirstHeight, Color{1, 1, 1, 0});
    texture_->wrap = TextureWrap::Clamp;
    texture_->mipmaps = false;
    texture_->setName("glyphs" + std::to_string(pixelSize));
}

FontAtlas::~FontAtlas() = default;

void FontAtlas::grow() {
    const int oldHeight = texture_->height();
    const int newHeight = std::min(oldHeight * 2, kAtlasSize);
    // A copy, not a reference, because the resize below replaces the pixels.
    const std::vector<uint8_t> old = texture_->pixels();
    texture_->resize(kAtlasSize, newHeight, Color{1, 1, 1, 0});
    // Rows run bottom-up at the same width, so the glyphs placed so far keep their pixels; only
    // their vertical texture coordinates shrink.
    std::copy(old.begin(), old.end(), texture_->editPixels().begin());
    // Going from 64 to 128 rows gives k = 0.5: a glyph whose top edge was row 48 had v = 0.75 and
    // now has 0.375, still row 48.
    const float k = static_cast<float>(oldHeight) / static_cast<float>(newHeight);
    for (auto& [cp, g] : glyphs_) {
        g.uvMin.y *= k;
        g.uvMax.y *= k;
    }
}

int FontAtlas::kerning(char32_t previous, char32_t next) const {
    return TTF_GetFontKerningSizeGlyphs32(font_, previous, next);
}

// Returns the cached glyph or renders and packs it in rows from left to right. Use the result
// before asking for another glyph, since a later call may grow the atlas and rescale the
// coordinates.
const FontAtlas::Glyph* FontAtlas::glyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;
    // Code points the face lacks are looked up again as '?', so they all share one cell instead of
    // each taking its own.
    if (!TTF_GlyphIsProvided32(font_, cp)) cp = U'?';
    it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;

    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font_, cp, &minx, &maxx, &miny, &maxy, &advance);
    g.advance = advance;
    // A glyph that reaches left of the pen (minx -2) has its cell shifted by -2; one that starts
    // to the right (minx 3) gets 0.
    g.offsetX = std::min(0, minx);
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(font_, cp, SDL_Color{255, 255, 255, 255});
    if (raw) {
        // On little-endian machines this format lies in memory as R, G, B, A, which is why alpha
        // is read from byte 3 below.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(raw);
        if (s) {
            g.cellW = s->w;
            g.cellH = s->h;
            // The extra 1 keeps an empty pixel between cells so filtering does not pick up a
            // neighbour. With the pen at 1010, a cell 20 wide needs 1031 columns, so it starts a
            // new row above the tallest cell of the current one.
            if (penX_ + s->w + 1 > kAtlasSize) {
                penX_ = 1;
                penY_ += rowHeight_ + 1;
                rowHeight_ = 0;
            }
            // Doubling may have to repeat for a tall cell, and stops at kAtlasSize.
            while (penY_ + s->h + 1 > texture_->height() && texture_->height() < kAtlasSize)
                grow();
            if (penY_ + s->h + 1 > texture_->height()) {
                // Full: start over. Texts laid out earlier this frame keep stale uvs for one frame.
                glyphs_.clear();
                texture_->resize(kAtlasSize, kAtlasFirstHeight, Color{1, 1, 1, 0});
                penX_ = penY_ = 1;
                rowHeight_ = 0;
                while (penY_ + s->h + 1 > texture_->height() && texture_->height() < kAtlasSize)
                    grow();
            }
            auto& px = texture_->editPixels();
            SDL_LockSurface(s);
            for (int r = 0; r < s->h; ++r) {
                // Rows are stepped by pitch, since SDL may pad them beyond w * 4 bytes.
                const auto* src = static_cast<const uint8_t*>(s->pixels) +
                                  static_cast<size_t>(r) * static_cast<size_t>(s->pitch);
                // The surface's top row goes to the highest atlas row of the cell (atlas rows run bottom-up).
                const int ay = penY_ + (s->h - 1 - r);
                uint8_t* dst = &px[(static_cast<size_t>(ay) * kAtlasSize + static_cast<size_t>(penX_)) * 4];
                for (int c = 0; c < s->w; ++c) {
                    dst[c * 4 + 0] = 255;
                    dst[c * 4 + 1] = 255;
                    dst[c * 4 + 2] = 255;
                    // Only coverage is stored, as alpha over white, so one atlas serves text of
                    // every colour through the quad's tint.
                    dst[c * 4 + 3] = src[c * 4 + 3];
                }
            }
            SDL_UnlockSurface(s);
            const float invW = 1.0f / static_cast<float>(kAtlasSize);
            // Taken after any growth above, so the new glyph's coordinates match the height the
            // others were rescaled to.
            const float invH = 1.0f / static_cast<float>(texture_->height());
            g.uvMin = {static_cast<float>(penX_) * invW, static_cast<float>(penY_) * invH};
            g.uvMax = {static_cast<float>(penX_ + s->w) * invW, static_cast<float>(penY_ + s->h) * invH};
            penX_ += s->w + 1;
            rowHeight_ = std::max(rowHeight_, s->h);
            SDL_FreeSurface(s);
        }
    }
    // The glyph is stored even when rendering gave no surface; it keeps its advance and is not
    // tried again on each call.
    return &glyphs_.emplace(cp, g).first->second;
}

Fonts::Fonts() : Fonts(kRegular, kBold) {}

// A failure leaves ok_ false and the reason in error_, and atlas() then returns null. Only the
// regular face is checked here, because a missing bold face has a fallback.
Fonts::Fonts(std::string regularFile, std::string boldFile) {
    files_[0] = std::move(regularFile);
    files_[1] = std::move(boldFile);
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error_ = std::string("cannot start the font library: ") + TTF_GetError();
        return;
    }
    // Probe the regular face once, so a missing file is reported up front.
    TTF_Font* probe = TTF_OpenFont(files_[0].c_str(), 16);
    if (!probe) {
        error_ = "cannot open font " + files_[0] + ": " + TTF_GetError();
        TTF_Quit();
        return;
    }
    TTF_CloseFont(probe);
    ok_ = true;
}

Fonts::~Fonts() {
    // The order matters: atlases hold pointers to the fonts, and fonts must be closed while the
    // library is still running.
    atlases_.clear();
    for (TTF_Font* f : opened_)
        TTF_CloseFont(f);
    if (ok_) TTF_Quit();
}

// Keeps one atlas per size and weight, owned by this object. The size is clamped before the
// lookup, so requests for 300 and 256 share an atlas.
FontAtlas* Fonts::atlas(int pixelSize, bool bold) {
    if (!ok_) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(pixelSize, bold);
    auto it = atlases_.find(key);
    if (it != atlases_.end()) return it->second.get();
    TTF_Font* f = TTF_OpenFont(files_[bold ? 1 : 0].c_str(), pixelSize);
    // Without a bold face the regular one is used and cached under the bold key, so text still
    // appears, only lighter.
    if (!f) f = TTF_OpenFont(files_[0].c_str(), pixelSize);
    if (!f) return nullptr;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    opened_.push_back(f);
    return atlases_.emplace(key, std::make_unique<FontAtlas>(f, pixelSize)).first->second.get();
}

// The lead byte gives the length and first bits, and each further byte adds six: E2 82 AC goes
// 0x2, 0x82, 0x20AC. Malformed input becomes '?' and never stops the text from being drawn, except
// that a sequence cut off at the end finishes it with one '?'.
std::u32string Fonts::decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 0x6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c >> 3) == 0x1E) {
            cp = c & 0x07;
            n = 4;
        } else {
            out.push_back(U'?');
            ++i;
            continue;
        }
        if (i + n > s.size()) {
            out.push_back(U'?');
            break;
        }
        bool bad = false;
        for (size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(bad ? U'?' : cp);
        // After a bad sequence only the lead byte is skipped, so a good character behind it
        // survives: C3 followed by 'A' gives "?A".
        i += bad ? 1 : n;
    }
    return out;
}

// Works in three passes: break into lines, place the glyphs, then read their texture coordinates
// again. Without an atlas the result is an empty layout. A wrapWidth of 0 or less breaks only at
// newlines.
TextLayout Fonts::layout(std::string_view utf8, int pixelSize, bool bold, float wrapWidth) {
    TextLayout out;
    FontAtlas* a = atlas(pixelSize, bold);
    if (!a) return out;
    const std::u32string text = decodeUtf8(utf8);

    // Break into lines: explicit newlines, then at spaces where the line would pass wrapWidth.
    std::vector<std::u32string> lines;
    std::u32string current;
    auto widthOf = [&](const std::u32string& s) {
        int w = 0;
        char32_t prev = 0;
        for (char32_t c : s) {
            const auto* g = a->glyph(c);
            // prev is 0 at the start of a line, where there is no pair to kern. The placing loop
            // below adds up the same way, so measured and drawn widths agree.
            if (prev) w += a->kerning(prev, c);
            w += g->advance;
            prev = c;
        }
        return static_cast<float>(w);
    };
    size_t i = 0;
    // Runs once more at i == text.size() to flush the last line. Empty text therefore gives one
    // empty line, and a trailing newline adds another.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == U'\n') {
            lines.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        // Next word (with its leading spaces).
        size_t j = i;
        while (j < text.size() && text[j] == U' ')
            ++j;
        while (j < text.size() && text[j] != U' ' && text[j] != U'\n')
            ++j;
        std::u32string word = text.substr(i, j - i);
        // Words carry their leading spaces, so "aa bb" splits into "aa" and " bb"; if the two do
        // not fit together, the lines become "aa" and "bb" with the space dropped. A word wider
        // than wrapWidth is not split: it gets a line to itself and runs over.
        if (wrapWidth > 0 && !current.empty() && widthOf(current + word) > wrapWidth) {
            lines.push_back(current);
            size_t k = 0;
            while (k < word.size() && word[k] == U' ')
                ++k;
            current = word.substr(k);
        } else {
            current += word;
        }
        i = j;
    }

    const float skip = static_cast<float>(a->lineSkip());
    std::vector<char32_t> placed; // the code point of each glyph in out.glyphs
    for (size_t l = 0; l < lines.size(); ++l) {
        // Lines go down from 0: with a skip of 20 the third line's top is at -40.
        const float top = -static_cast<float>(l) * skip;
        float pen = 0;
        char32_t prev = 0;
        for (char32_t c : lines[l]) {
            const auto* g = a->glyph(c);
            if (prev) pen += static_cast<float>(a->kerning(prev, c));
            // Spaces and glyphs without a cell only move the pen. `placed` grows together with
            // out.glyphs, so index k means the same glyph in both.
            if (g->cellW > 0 && g->cellH > 0 && c != U' ') {
                PlacedGlyph pg;
                pg.x = pen + static_cast<float>(g->offsetX);
                pg.y = top - static_cast<float>(g->cellH);
                pg.w = static_cast<float>(g->cellW);
                pg.h = static_cast<float>(g->cellH);
                pg.uvMin = g->uvMin;
                pg.uvMax = g->uvMax;
                out.glyphs.push_back(pg);
                placed.push_back(c);
            }
            pen += static_cast<float>(g->advance);
            prev = c;
        }
        out.width = std::max(out.width, pen);
    }
    // A glyph rendered after an earlier one was placed may have grown the atlas, which rescales the
    // vertical texture coordinates of every glyph already in it: read them again at its final size.
    for (size_t k = 0; k < placed.size(); ++k) {
        const auto* g = a->glyph(placed[k]);
        out.glyphs[k].uvMin = g->uvMin;
        out.glyphs[k].uvMax = g->uvMax;
    }
    // The last line counts with the face height and the ones before it with the line skip: three
    // lines with skip 20 and height 19 give 59.
    out.height =
        lines.empty() ? 0 : static_cast<float>(lines.size() - 1) * skip + static_cast<float>(a->height());
    out.atlas = a->texture();
    return out;
}

// The anchor's value is read as row * 3 + column, from the top-left. Value 4 gives column 1 and
// row 1, so the block moves left by w / 2 and up by h / 2; the bottom row moves it up by its full
// height, because text hangs below its origin.
void textAnchorOffset(TextAnchor anchor, float w, float h, float& dx, float& dy) {
    const int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    dx = col == 0 ? 0 : col == 1 ? -w * 0.5f : -w;
    dy = row == 0 ? 0 : row == 1 ? h * 0.5f : h;
}

void Fonts::appendText(std::vector<OverlayQuad>& out, std::string_view utf8, float x, float y, int pixelSize,
                       bool bold, Color color, TextAnchor anchor) {
    const TextLayout t = layout(utf8, pixelSize, bold);
    float dx, dy;
    textAnchorOffset(anchor, t.width, t.height, dx, dy);
    // The offsets inside a layout are whole numbers, so rounding the origin alone puts each glyph
    // on whole pixels and keeps it sharp.
    const float ox = std::round(x + dx), oy = std::round(y + dy);
    for (const auto& g : t.glyphs) {
        OverlayQuad q;
        q.x = ox + g.x;
        q.y = oy + g.y;
        q.w = g.w;
        q.h = g.h;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.color = color;
        q.texture = t.atlas;
        out.push_back(q);
    }
}

// Wraps the text to the box width and aligns it inside the box, whose lower-left corner is (x, y).
void Fonts::appendLabel(std::vector<OverlayQuad>& out, std::string_view utf8, float x, float y, float w,
                        float h, int pixelSize, bool bold, Color color, TextAnchor anchor) {
    const TextLayout t = layout(utf8, pixelSize, bold, w);
    const int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    const float ox = std::round(x + (col == 0 ? 0 : col == 1 ? (w - t.width) * 0.5f : w - t.width));
    // This is the top edge of the text. For a box 100 high and text 40 high it is y + 100, y + 70
    // or y + 40 for the top, middle and bottom rows.
    const float oy = std::round(y + (row == 0 ? h : row == 1 ? (h + t.height) * 0.5f : t.height));
    for (const auto& g : t.glyphs) {
        OverlayQuad q;
        q.x = ox + g.x;
        q.y = oy + g.y;
        q.w = g.w;
        q.h = g.h;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.color = color;
        q.texture = t.atlas;
        // Each quad carries the box as its clip rectangle, because an overlong word or too many
        // lines can reach past it.
        q.clipX = x;
        q.clipY = y;
        q.clipW = w;
        q.clipH = h;
        out.push_back(q);
    }
}

} // namespace kestrel
