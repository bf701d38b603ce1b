#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/Fonts.h"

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
                                          static_cast<size_t>(x)) * 4 + 3]);
    return out;
}

// An atlas starts small and grows as glyphs come; a glyph placed before it grew still finds its
// own picture through its (rescaled) texture coordinates.
TEST(FontAtlas, GrowsAsGlyphsComeAndKeepsTheEarlierOnes) {
    Fonts fonts;
    if (!fonts.available()) GTEST_SKIP() << fonts.error();
    FontAtlas* atlas = fonts.atlas(40, false);
    ASSERT_NE(atlas, nullptr);
    const FontAtlas::Glyph first = *atlas->glyph(U'A');
    const std::vector<uint8_t> before = glyphPixels(*atlas->texture(), first);
    ASSERT_FALSE(before.empty());
    const int startHeight = atlas->texture()->height();

    for (char32_t c = U'!'; c <= U'~'; ++c) atlas->glyph(c);
    for (char32_t c = 0xC0; c <= 0x17F; ++c) atlas->glyph(c);
    const int grownHeight = atlas->texture()->height();
    EXPECT_GT(grownHeight, startHeight) << "a few hundred glyphs of 40 px need more rows";
    EXPECT_LE(grownHeight, atlas->texture()->width());

    const FontAtlas::Glyph again = *atlas->glyph(U'A');
    EXPECT_EQ(glyphPixels(*atlas->texture(), again), before);
    EXPECT_FLOAT_EQ(again.uvMin.x, first.uvMin.x);
    EXPECT_FLOAT_EQ(again.uvMax.y - again.uvMin.y,
                    (first.uvMax.y - first.uvMin.y) * static_cast<float>(startHeight) / static_cast<float>(grownHeight));
}

// The printable ASCII set of a large face fits in a fraction of the largest atlas.
TEST(FontAtlas, AsciiOfALargeFaceTakesAFractionOfTheLargestAtlas) {
    Fonts fonts;
    if (!fonts.available()) GTEST_SKIP() << fonts.error();
    FontAtlas* atlas = fonts.atlas(64, true);
    ASSERT_NE(atlas, nullptr);
    for (char32_t c = U' '; c <= U'~'; ++c) atlas->glyph(c);
    EXPECT_LE(atlas->texture()->height(), atlas->texture()->width() / 2);
}

} // namespace
