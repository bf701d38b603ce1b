#include "platform/render/OverlayRuns.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

bool sameDraw(const OverlayQuad& a, const OverlayQuad& b) {
    return a.texture == b.texture && a.clipX == b.clipX && a.clipY == b.clipY && a.clipW == b.clipW &&
           a.clipH == b.clipH;
}

} // namespace

void overlayQuadBounds(const OverlayQuad& q, float& x0, float& y0, float& x1, float& y1) {
    x0 = q.x;
    y0 = q.y;
    x1 = q.x + q.w;
    y1 = q.y + q.h;
    if (q.rotation == 0.0f) return;
    // A turned quad: the box round its turned corners, a little generous.
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    const float r = 0.5f * std::sqrt(q.w * q.w + q.h * q.h) + 1.0f;
    x0 = cx - r;
    x1 = cx + r;
    y0 = cy - r;
    y1 = cy + r;
}

std::vector<OverlayRun> planOverlayRuns(const std::vector<OverlayQuad>& quads) {
    std::vector<OverlayRun> runs;
    for (size_t i = 0; i < quads.size(); ++i) {
        float x0, y0, x1, y1;
        overlayQuadBounds(quads[i], x0, y0, x1, y1);
        // From the latest draw back: join the first one that draws alike, unless a draw in between
        // (or that one's later quads) would then be drawn over this quad where it was under it.
        OverlayRun* join = nullptr;
        for (size_t r = runs.size(); r-- > 0;) {
            OverlayRun& run = runs[r];
            if (sameDraw(quads[run.quads.front()], quads[i])) {
                join = &run;
                break;
            }
            if (x0 < run.x1 && run.x0 < x1 && y0 < run.y1 && run.y0 < y1) break;
        }
        if (join) {
            join->quads.push_back(i);
            join->x0 = std::min(join->x0, x0);
            join->y0 = std::min(join->y0, y0);
            join->x1 = std::max(join->x1, x1);
            join->y1 = std::max(join->y1, y1);
        } else {
            runs.push_back({{i}, x0, y0, x1, y1});
        }
    }
    return runs;
}

} // namespace kestrel
