/*
 * Renders measured flight modes to an image in software: one panel per mode, stacked under a title
 * strip, with every pixel and letter drawn here into a plain RGBA buffer. writeModePlot sizes a
 * Canvas from the number of modes, gives each mode its strip through drawPanel, then hands the
 * flipped pixels to writeImageFile. There is no blending, so whatever is drawn later covers what
 * was drawn before. That is why a panel goes down as grid, band, fit-start marker, curves and then
 * frame.
 */
#include "tools/flighttest/FlightTestPlot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/render/RenderDevice.h"

namespace kestrel {

namespace {

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour kWhite{255, 255, 255}, kInk{20, 28, 48}, kFrame{150, 150, 150}, kGrid{228, 228, 228},
    kFit{210, 40, 40}, kBand{196, 232, 196}, kOk{20, 130, 40}, kOut{200, 30, 30}, kStart{120, 120, 200};

// A 5x7 font, rows top down, the low five bits of each byte left to right: capitals, digits and the
// few signs the titles use. Lower case is drawn as capitals.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
    {',', {0, 0, 0, 0, 0x0C, 0x04, 0x08}},
    {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},
    {'-', {0, 0, 0, 0x1F, 0, 0, 0}},
    {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},
    {'=', {0, 0, 0x1F, 0, 0x1F, 0, 0}},
    {'/', {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0}},
    {'*', {0, 0x04, 0x15, 0x0E, 0x15, 0x04, 0}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
};

// Pixels top row first; flipped into the engine's bottom-up rows when written.
class Canvas {
  public:
    // Filling every byte with 255 makes the canvas opaque white from the start.
    Canvas(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255) {}

    // Pixels outside the canvas are dropped. All the other drawing methods end here, so they can
    // run over an edge without checks of their own.
    void set(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        uint8_t* p = &rgba_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }
    // Both corners are included and may come in either order; equal x values give a column one
    // pixel wide.
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
                set(x, y, c);
    }
    // A line two pixels wide (Bresenham, doubled downwards).
    void line(int x0, int y0, int x1, int y1, Colour c, int width = 2) {
        // dy is kept negative, so err holds the balance between the two axes in one integer. From
        // (0,0) to (4,2), dx is 4, dy is -2 and err starts at 2; the pixels visited are (0,0),
        // (1,1), (2,1), (3,2) and (4,2).
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        // The normal way out is the end-point test below; the guard bounds the work for extremely
        // long lines.
        for (int guard = 0; guard < 100000; ++guard) {
            for (int k = 0; k < width; ++k)
                set(x0, y0 + k, c);
            if (x0 == x1 && y0 == y1) break;
            // Taken once before either test, so that both judge the same error and a single pass
            // can step diagonally.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Text with its top-left corner at (x, y), each font pixel drawn scale by scale.
    int text(int x, int y, const std::string& s, Colour c, int scale = 2) {
        // A character without a glyph, the space included, draws nothing but still advances one
        // cell.
        for (char raw : s) {
            // The cast matters because toupper is undefined for negative char values other than
            // EOF.
            const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
            for (const Glyph& g : kFont) {
                if (g.c != ch) continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row] & (0x10 >> col))
                            fill(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                 y + row * scale + scale - 1, c);
            }
            // Five columns of glyph and one of gap: 12 pixels a character at scale 2.
            x += 6 * scale;
        }
        // The x just after the last cell, so a caller can continue on the same line.
        return x;
    }

    // Returns a copy with the row order reversed: row 0 here becomes row h_ - 1 there. The canvas
    // itself is unchanged.
    ScreenPixels pixels() const {
        ScreenPixels out;
        out.width = w_;
        out.height = h_;
        out.rgba.resize(rgba_.size());
        const size_t rowBytes = static_cast<size_t>(w_) * 4;
        for (int y = 0; y < h_; ++y)
            std::copy_n(&rgba_[static_cast<size_t>(y) * rowBytes], rowBytes,
                        &out.rgba[static_cast<size_t>(h_ - 1 - y) * rowBytes]);
        return out;
    }

  private:
    int w_, h_;
    std::vector<uint8_t> rgba_;
};

// A round step for about `ticks` divisions of a range: 1, 2 or 5 times a power of ten.
double niceStep(double range, int ticks) {
    // The range must be above zero for the logarithm. Rounding the raw step up keeps the divisions
    // to at most `ticks`: a range of 60 in 8 gives 7.5, which passes 1, 2 and 5 and becomes 10.
    const double raw = range / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

// Values next to zero are snapped to it, since repeated grid steps can leave a tiny remainder and
// rounding up from below can give a negative zero, which would print as "-0".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

void drawPanel(Canvas& c, int top, int height, int width, const ModeMeasurement& m) {
    constexpr int kLeft = 80, kRight = 20, kTitle = 44, kBottom = 26;
    const int x0 = kLeft, x1 = width - kRight, y0 = top + kTitle, y1 = top + height - kBottom;

    // Titles: the mode and its signal, then the figures, residual, target and verdict.
    const Colour verdictColour = m.meetsTarget ? kOk : kOut;
    int x = c.text(x0, top + 6, std::string(m.name()) + " - " + m.signal(), kInk);
    // meetsTarget is tested first, so "POOR FIT" appears only when the criteria are not met and
    // the fit was not good either.
    c.text(x + 24, top + 6,
           m.meetsTarget ? "meets the criteria"
           : m.fitOk     ? "OUT of the criteria"
                         : "POOR FIT",
           verdictColour);
    char line[200];
    std::snprintf(line, sizeof line, "%s   residual %.3f   target %s", m.figures().c_str(), m.residual,
                  m.target());
    c.text(x0, top + 24, line, kInk, 1);

    // The titles are already drawn, so a mode without samples still shows its verdict. Everything
    // below relies on at least one time.
    if (m.t.empty()) return;
    // The scale is the response's and the fit's: a band far wider (a spiral's, which may double every
    // 20 s) is cut at the frame rather than flattening the response to a line.
    double lo = 1e30, hi = -1e30;
    for (const auto* series : {&m.y, &m.fitted})
        for (double v : *series)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    // A flat response would make py divide by zero. A constant 3 gets the range 2 to 4, and 1.7 to
    // 4.3 once padded.
    if (!(hi > lo)) {
        hi = lo + 1.0;
        lo -= 1.0;
    }
    const double pad = (hi - lo) * 0.15;
    lo -= pad;
    hi += pad;
    // The floor keeps px from dividing by zero when the only sample is at time 0.
    const double tEnd = std::max(m.t.back(), 1e-3);
    auto px = [&](double t) { return x0 + static_cast<int>(std::lround((x1 - x0) * t / tEnd)); };
    // Measured upwards from y1 because canvas rows count downwards: lo lands on the bottom edge
    // and hi on the top.
    auto py = [&](double v) { return y1 - static_cast<int>(std::lround((y1 - y0) * (v - lo) / (hi - lo))); };

    // Grid and axis labels.
    const double tStep = niceStep(tEnd, 8);
    // The small tolerance keeps the last grid line when the summed steps land a rounding error
    // past tEnd.
    for (double t = 0.0; t <= tEnd + 1e-9; t += tStep) {
        c.line(px(t), y0, px(t), y1, kGrid, 1);
        c.text(px(t) - 6, y1 + 8, number(t), kInk, 1);
    }
    c.text(x1 - 60, y1 + 16, "time, s", kInk, 1);
    const double vStep = niceStep(hi - lo, 4);
    // Starts at the first multiple of the step inside the range: for 1.7 to 4.3 the step is 1 and
    // the lines fall at 2, 3 and 4.
    for (double v = std::ceil(lo / vStep) * vStep; v <= hi; v += vStep) {
        c.line(x0, py(v), x1, py(v), kGrid, 1);
        // Right-aligned by counting 6 pixels a character, ending 8 pixels left of the frame; the 3
        // centres the 7-pixel glyphs on the grid line.
        c.text(x0 - 8 - 6 * static_cast<int>(number(v).size()), py(v) - 3, number(v), kInk, 1);
    }

    // The band, a column at a time, from the sample nearest each column.
    for (int col = x0; col <= x1; ++col) {
        const double t = tEnd * (col - x0) / (x1 - x0);
        // The binary search needs times in ascending order. It finds the first sample at or after
        // the column's time, and the index is then held to the last sample.
        const auto it = std::lower_bound(m.t.begin(), m.t.end(), t);
        const size_t i = std::min(static_cast<size_t>(it - m.t.begin()), m.t.size() - 1);
        // bandLo may be shorter than the times, and non-finite limits leave the column blank.
        // bandHi is read at the same index, so it must reach as far as bandLo.
        if (i < m.bandLo.size() && std::isfinite(m.bandLo[i]) && std::isfinite(m.bandHi[i]))
            c.fill(col, std::clamp(py(m.bandHi[i]), y0, y1), col, std::clamp(py(m.bandLo[i]), y0, y1), kBand);
    }
    c.line(px(m.fitStart), y0, px(m.fitStart), y1, kStart, 1);

    // Joins neighbouring samples and leaves a gap wherever either one is not finite. Heights are
    // clamped to the frame, and a series shorter than the times simply stops early.
    auto curve = [&](const std::vector<double>& v, Colour colour, int w) {
        for (size_t i = 1; i < v.size() && i < m.t.size(); ++i)
            if (std::isfinite(v[i - 1]) && std::isfinite(v[i]))
                c.line(px(m.t[i - 1]), std::clamp(py(v[i - 1]), y0, y1), px(m.t[i]),
                       std::clamp(py(v[i]), y0, y1), colour, w);
    };
    curve(m.y, kInk, 2);
    curve(m.fitted, kFit, 2);

    c.line(x0, y0, x1, y0, kFrame, 1);
    c.line(x0, y1, x1, y1, kFrame, 1);
    c.line(x0, y0, x0, y1, kFrame, 1);
    c.line(x1, y0, x1, y1, kFrame, 1);
}

} // namespace

Status writeModePlot(const std::string& title, const std::vector<ModeMeasurement>& modes,
                     const std::filesystem::path& file) {
    // Refused before the canvas is made, as the image would hold nothing but its header.
    if (modes.empty()) return Error{"no modes measured to draw in " + file.string()};
    constexpr int kWidth = 960, kHeader = 40, kPanel = 210;
    // Five modes, for example, give 40 + 5 * 210 = 1090 rows, and panel i starts at row 40 + 210 *
    // i. The fill and the panel loop below must use the same sum.
    Canvas c(kWidth, kHeader + kPanel * static_cast<int>(modes.size()));
    c.fill(0, 0, kWidth - 1, kHeader + kPanel * static_cast<int>(modes.size()) - 1, kWhite);
    const int x = c.text(16, 12, title, kInk, 3);
    c.text(x + 20, 20, "flying-qualities criteria (MIL-F-8785C, Level 1, Class I); band: allowed", kInk, 1);
    for (size_t i = 0; i < modes.size(); ++i)
        drawPanel(c, kHeader + kPanel * static_cast<int>(i), kPanel, kWidth, modes[i]);
    return writeImageFile(c.pixels(), file);
}

} // namespace kestrel
