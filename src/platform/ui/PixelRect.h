// A rectangle in screen pixels, origin at the bottom-left of the screen.
#pragma once

#include "math/Vec2.h"

namespace kestrel {

template <class S> class StructBuilder;

struct PixelRect {
    float x = 0.0f;      ///< left, px
    float y = 0.0f;      ///< bottom, px
    float width = 0.0f;  ///< px
    float height = 0.0f; ///< px

    /// Left and bottom edges are inside, right and top edges are not.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }

    static void reflect(StructBuilder<PixelRect>& b);
};

} // namespace kestrel
