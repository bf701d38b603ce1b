// The overlay's quads grouped into as few draws as their order allows: a quad joins an earlier
// draw of the same texture and clip rectangle when nothing drawn in between overlaps it, so what is
// drawn over what stays as it was.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/RenderFrame.h"

namespace kestrel {

struct OverlayRun {
    std::vector<size_t> quads;            ///< indices into the quads, in drawing order
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< bounds of its quads, pixels
};

/// Screen bounds of a quad as drawn (turned quads included).
void overlayQuadBounds(const OverlayQuad& q, float& x0, float& y0, float& x1, float& y1);

std::vector<OverlayRun> planOverlayRuns(const std::vector<OverlayQuad>& quads);

} // namespace kestrel
