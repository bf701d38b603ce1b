#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/Fonts.h"
#include "platform/render/Texture.h"
#include "support/NeedsGl.h"

using namespace kestrel;

namespace {

/// The alpha bytes of the atlas under a glyph's texture rectangle, row by row.
std::vector<uint8_t> glyphPixels(const Texture& atlas, const FontAtlas::Glyph& g) {
    const int x0 = static_cast<int>(std::lround(g.uvMin.x * static_cast<float>(atlas.width())));
    const int y0 = static_cast<int>(std::lround(g.uvMin.y * static_cast<float>(atlas.height())));
    const int x1 = static_cast<int>(std::lround(g.uvMax.x * static_cast<float>(atlas.width())));
    const int y1 = static_cast<int>(std::lround(g.uvMax.y * static_cast<float>(atlas.height())));
    std::vector<uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.push_back(atlas.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(atlas.width()) +
                                          static_cast<size_t>(x)) *
                                             4 +
                                         3]);
    return out;
}

// An atlas starts small and grows as glyphs come; a glyph placed before it grew still finds its
// own picture through its (rescaled) texture coordinates.
TEST(FontAtlas, GrowsAsGlyphsComeAndKeepsTheEarlierOnes) {
    Fonts fonts;
    KESTREL_NEEDS_GL(fonts.available(), fonts.error());
    FontAtlas* atlas = fonts.atlas(40, false);
    ASSERT_NE(atlas, nullptr);
    const FontAtlas::Glyph first = *atlas->glyph(U'A');
    const std::vector<uint8_t> before = glyphPixels(*atlas->texture(), first);
    ASSERT_FALSE(before.empty());
    const int startHeight = atlas->texture()->height();

    for (char32_t c = U'!'; c <= U'~'; ++c)
        atlas->glyph(c);
    for (char32_t c = 0xC0; c <= 0x17F; ++c)
        atlas->glyph(c);
    const int grownHeight = atlas->texture()->height();
    EXPECT_GT(grownHeight, startHeight) << "a few hundred glyphs of 40 px need more rows";
    EXPECT_LE(grownHeight, atlas->texture()->width());

    const FontAtlas::Glyph again = *atlas->glyph(U'A');
    EXPECT_EQ(glyphPixels(*atlas->texture(), again), before);
    EXPECT_FLOAT_EQ(again.uvMin.x, first.uvMin.x);
    EXPECT_FLOAT_EQ(again.uvMax.y - again.uvMin.y, (first.uvMax.y - first.uvMin.y) *
                                                       static_cast<float>(startHeight) /
                                                       static_cast<float>(grownHeight));
}

// The printable ASCII set of a large face fits in a fraction of the largest atlas.
TEST(FontAtlas, AsciiOfALargeFaceTakesAFractionOfTheLargestAtlas) {
    Fonts fonts;
    KESTREL_NEEDS_GL(fonts.available(), fonts.error());
    FontAtlas* atlas = fonts.atlas(64, true);
    ASSERT_NE(atlas, nullptr);
    for (char32_t c = U' '; c <= U'~'; ++c)
        atlas->glyph(c);
    EXPECT_LE(atlas->texture()->height(), atlas->texture()->width() / 2);
}

} // namespace

namespace {

// A layout can make its atlas grow part-way through (a new glyph needs a row the atlas has not got
// yet): every glyph, the earlier ones included, must carry the texture rectangle of its own picture
// at the atlas's size after the layout, the same as a later layout of the text reads, and every
// glyph cell hangs from its line's top edge. Each case lays out its texts in order on a fresh atlas,
// as a page does, and checks each layout as it comes.
TEST(FontLayout, GlyphsPlacedBeforeTheAtlasGrewKeepTheirOwnPictures) {
    struct Case {
        const char* label;
        std::vector<const char*> texts;
        int pixelSize;
        bool bold;
    };
    const Case cases[] = {
        {"the three-dimensional menu's labels",
         {"KESTREL", "PROPELLER  FLIGHT", "3D", "TAP START TO FLY", "START", "PLAY", "STORE", "SETTINGS",
          "MAIN MENU", "BACK", "SELECT LEVEL", "CHOOSE YOUR PLANE"},
         72,
         true},
        {"one text longer than an atlas row", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}, 72, true},
        {"two lines", {"SELECT PLANE\nSETTINGS abcdefghijklmnopqrstuvwxyz"}, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fonts fonts;
        KESTREL_NEEDS_GL(fonts.available(), fonts.error());
        FontAtlas* atlas = fonts.atlas(c.pixelSize, c.bold);
        ASSERT_NE(atlas, nullptr);
        const float skip = static_cast<float>(atlas->lineSkip());
        bool grewMidText = false;
        for (const char* text : c.texts) {
            SCOPED_TRACE(text);
            const int before = atlas->texture()->height();
            const TextLayout first = fonts.layout(text, c.pixelSize, c.bold);
            const Texture& tex = *atlas->texture();
            grewMidText = grewMidText || (tex.height() > before && before > 64);
            const TextLayout again = fonts.layout(text, c.pixelSize, c.bold);
            ASSERT_EQ(tex.height(), atlas->texture()->height()) << "a second layout adds nothing";
            ASSERT_EQ(first.glyphs.size(), again.glyphs.size());
            for (size_t i = 0; i < first.glyphs.size(); ++i) {
                SCOPED_TRACE("glyph " + std::to_string(i));
                const PlacedGlyph& g = first.glyphs[i];
                EXPECT_FLOAT_EQ(g.uvMin.y, again.glyphs[i].uvMin.y);
                EXPECT_FLOAT_EQ(g.uvMax.y, again.glyphs[i].uvMax.y);
                // The rectangle's size in atlas pixels is the quad's size: nothing is squashed.
                EXPECT_NEAR((g.uvMax.x - g.uvMin.x) * static_cast<float>(tex.width()), g.w, 0.01f);
                EXPECT_NEAR((g.uvMax.y - g.uvMin.y) * static_cast<float>(tex.height()), g.h, 0.01f);
                const float lineTop = g.y + g.h;
                EXPECT_NEAR(lineTop, skip * std::round(lineTop / skip), 0.01f);
                EXPECT_LE(lineTop, 0.0f);
            }
        }
        EXPECT_TRUE(grewMidText || c.texts.size() == 1) << "the case must make a grown atlas grow again";
    }
}

} // namespace
