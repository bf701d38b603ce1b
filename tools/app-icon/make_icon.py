#!/usr/bin/env python3
"""Writes the game's desktop icon, packaging/icons/hicolor/<N>x<N>/apps/kestrel.png for N in SIZES
(and the 64-pixel one as assets/textures/app-icon.png, the window's own icon):
a white propeller aeroplane, seen from above, climbing out of an amber target ring on a rounded
tile of evening sky. Every size is drawn from the same shapes (so small sizes are not blurred
copies of the large one).

Shapes are signed distances in a unit frame (the tile spans -1..1, y up), sampled 4 x 4 per pixel.
Only the standard library is used (PNG written with zlib). Usage, from the repository root:
    python3 tools/app-icon/make_icon.py [SIZE...]     (all sizes when none is given; about 20 s)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "packaging", "icons", "hicolor")
SIZES = (32, 48, 64, 128, 256)
# The running game's window shows this one (taskbars that go by the window, not the desktop entry).
WINDOW_ICON = os.path.join(ROOT, "assets", "textures", "app-icon.png")
WINDOW_SIZE = 64
SS = 4  # samples per pixel along each axis


def write_png(path, size, rows):
    """rows: size lists of size (r, g, b, a) floats in 0..1, top row first."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(int(round(255 * min(max(c, 0.0), 1.0))) for c in px)

    png.write_rgba(path, size, size, raw)


# --- Signed distances (negative inside) ------------------------------------------------------------

def box(x, y, hw, hh, r=0.0):
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def ellipse(x, y, rx, ry):
    # Not exact away from the edge, but its sign and its zero are, which is all sampling needs.
    return (math.hypot(x / rx, y / ry) - 1) * min(rx, ry)


def rotate(x, y, deg):
    a = math.radians(deg)
    return x * math.cos(a) + y * math.sin(a), -x * math.sin(a) + y * math.cos(a)


def tapered_wing(x, y, span, root_chord, tip_chord, y0):
    """A wing across x, its chord along y centred on y0, narrowing from the root to the tips."""
    half = span / 2
    if abs(x) > half:
        return math.hypot(abs(x) - half, max(abs(y - y0) - tip_chord / 2, 0))
    t = abs(x) / half
    chord = root_chord + (tip_chord - root_chord) * t
    return max(abs(y - y0) - chord / 2, abs(x) - half)


# --- The picture -----------------------------------------------------------------------------------

HEADING = -38  # the aeroplane's nose, degrees clockwise from straight up
TILE_HALF, TILE_RADIUS = 0.94, 0.26
PLANE_SCALE = 0.80  # the aeroplane's size on the tile


def sky(x, y):
    # Deep blue at the top to a warm haze at the horizon.
    t = (1 - y) / 2
    top, low = (0.10, 0.30, 0.62), (0.98, 0.70, 0.45)
    return tuple(a + (b - a) * t ** 1.6 for a, b in zip(top, low))


def plane(x, y):
    """The aeroplane from above, nose up, about 1.3 units across; returns (distance, part)."""
    fuselage = min(ellipse(x, y - 0.02, 0.085, 0.52), box(x, y + 0.40, 0.03, 0.12))
    wing = tapered_wing(x, y, 1.30, 0.27, 0.15, 0.08)
    tail = tapered_wing(x, y, 0.46, 0.13, 0.08, -0.42)
    body = min(fuselage, wing, tail)
    cowl = max(body, -(y - 0.38))  # the nose in front of y = 0.38
    canopy = ellipse(x, y - 0.16, 0.05, 0.10)
    tips = max(wing, 0.52 - abs(x))
    spinner = ellipse(x, y - 0.55, 0.04, 0.05)
    prop = box(x, y - 0.56, 0.24, 0.022, 0.02)
    return body, cowl, canopy, tips, spinner, prop


def sample(x, y):
    """Colour and coverage at (x, y) of the unit frame."""
    if box(x, y, TILE_HALF, TILE_HALF, TILE_RADIUS) > 0:
        return (0.0, 0.0, 0.0, 0.0)
    r, g, b = sky(x, y)
    rim = box(x, y, TILE_HALF, TILE_HALF, TILE_RADIUS)
    if rim > -0.035:
        r, g, b = (0.05, 0.12, 0.28)

    # The ring, seen at a slant, behind the aeroplane's tail.
    rx, ry = rotate(x + 0.18, y + 0.20, 20)
    ring = abs(ellipse(rx, ry, 0.46, 0.30)) - 0.055
    if ring <= 0:
        r, g, b = (1.0, 0.74, 0.16) if ry > -0.04 else (0.86, 0.52, 0.08)

    px, py = rotate(x - 0.04, y - 0.04, HEADING)
    px, py = px / PLANE_SCALE, py / PLANE_SCALE
    # Its shadow on the ground far below, down and to the right.
    sx, sy = rotate(x - 0.18, y + 0.16, HEADING)
    shadow = plane(sx / PLANE_SCALE, sy / PLANE_SCALE)[0]
    if shadow <= 0 and ring > 0:
        r, g, b = (r * 0.72, g * 0.72, b * 0.78)

    body, cowl, canopy, tips, spinner, prop = plane(px, py)
    if body <= 0:
        r, g, b = (0.97, 0.97, 0.99)
        if cowl <= 0 or tips <= 0:
            r, g, b = (0.86, 0.16, 0.12)
        if canopy <= 0:
            r, g, b = (0.16, 0.26, 0.40)
    if prop <= 0:
        r, g, b = (0.20, 0.20, 0.22)
    if spinner <= 0:
        r, g, b = (0.86, 0.16, 0.12)
    return (r, g, b, 1.0)


def render(size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = ((px + (sx + 0.5) / SS) / size) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / SS) / size) * 2
                    c = sample(x, y)
                    # Premultiplied accumulation keeps the tile's edge free of dark fringes.
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            a = acc[3] / (SS * SS)
            row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a) if acc[3] > 0 else (0, 0, 0, 0))
        rows.append(row)
    return rows


def main():
    for n in [int(a) for a in sys.argv[1:]] or SIZES:
        rows = render(n)
        paths = [os.path.join(OUT, f"{n}x{n}", "apps", "kestrel.png")]
        if n == WINDOW_SIZE:
            paths.append(WINDOW_ICON)
        for path in paths:
            write_png(path, n, rows)
            print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
