#!/usr/bin/env python3
"""Writes the pictures of the menu pages under assets/textures/menus/:

- clouds.png: a band of soft white clouds on a clear background that tiles left to right, for the
  scrolling cloud layers (its texture offset moves along u);
- lock.png: a padlock, white body with a dark keyhole on a clear background, laid over locked
  level tiles and planes;
- board.png: a rounded panel with a soft border, drawn behind the pages' buttons.

Only the standard library is used (PNG written with zlib). Usage, from the repository root:
    python3 tools/menu-pictures/make_pictures.py
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures", "menus")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) ints; y = 0 is the top row as PNG stores it."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    png.write_rgba(path, width, height, rows)


def smoothstep(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def clouds():
    w, h = 512, 192
    rng = random.Random(7)
    # Puffs as (x, y, radius); each is repeated one width to the left and right so the band tiles.
    puffs = []
    for cx in range(0, w, 64):
        base = cx + rng.uniform(-10, 10)
        for _ in range(6):
            puffs.append((base + rng.uniform(-40, 40), h * 0.62 + rng.uniform(-22, 14), rng.uniform(16, 34)))

    def pixel(x, y):
        density = 0.0
        shade = 0.0
        for px, py, r in puffs:
            for off in (-w, 0, w):
                dx = x - (px + off)
                if abs(dx) > r:
                    continue
                dy = y - py
                d2 = (dx * dx + dy * dy) / (r * r)
                if d2 < 1.0:
                    k = (1.0 - d2) ** 1.5
                    density += k
                    shade += k * max(0.0, dy / r)
        a = smoothstep(0.08, 0.55, density)
        # Flat undersides: clouds fade out below their base line.
        a *= 1.0 - smoothstep(h * 0.70, h * 0.80, y)
        under = min(1.0, shade / (density + 1e-6))
        g = 255 - 40 * under
        return (g, g, min(255, g + 6), 230 * a)

    write_png(os.path.join(OUT, "clouds.png"), w, h, pixel)


def lock():
    s = 128

    def pixel(x, y):
        u = (x + 0.5) / s
        v = (y + 0.5) / s
        # Shackle: a ring of the upper half.
        cx, cy = 0.5, 0.40
        d = math.hypot(u - cx, (v - cy) * 1.0)
        shackle = (0.17 < d < 0.25) and v < cy + 0.02
        legs = 0.17 < abs(u - cx) < 0.25 and cy <= v < 0.55
        body = 0.20 <= u <= 0.80 and 0.50 <= v <= 0.90
        corner = 0.0
        if body:
            # Rounded corners of the body.
            for ex, ey in ((0.26, 0.56), (0.74, 0.56), (0.26, 0.84), (0.74, 0.84)):
                if (u < 0.26 or u > 0.74) and (v < 0.56 or v > 0.84):
                    corner = max(corner, 1.0 if math.hypot(u - ex, v - ey) > 0.06 else 0.0)
        keyhole = math.hypot(u - 0.5, v - 0.66) < 0.055 or (abs(u - 0.5) < 0.025 and 0.66 <= v <= 0.80)
        if body and not corner:
            if keyhole:
                return (40, 40, 48, 255)
            shade = 230 - 60 * (v - 0.5)
            return (shade, shade * 0.82, 60, 255)
        if shackle or legs:
            return (200, 204, 212, 255)
        return (0, 0, 0, 0)

    write_png(os.path.join(OUT, "lock.png"), s, s, pixel)


def board():
    w, h = 256, 160
    r = 28

    def pixel(x, y):
        # Distance outside the rounded rectangle inset by r.
        qx = max(abs(x + 0.5 - w / 2) - (w / 2 - r), 0.0)
        qy = max(abs(y + 0.5 - h / 2) - (h / 2 - r), 0.0)
        d = math.hypot(qx, qy) - (r - 2)
        if d > 1.5:
            return (0, 0, 0, 0)
        edge = smoothstep(1.5, -1.5, d)
        border = smoothstep(-9, -7, d)
        top = y / h
        base = (26 + 20 * top, 52 + 26 * top, 96 + 30 * top)
        rim = (250, 206, 90)
        c = tuple(base[i] * (1 - border) + rim[i] * border for i in range(3))
        return (c[0], c[1], c[2], 235 * edge)

    write_png(os.path.join(OUT, "board.png"), w, h, pixel)


def main():
    os.makedirs(OUT, exist_ok=True)
    clouds()
    lock()
    board()


if __name__ == "__main__":
    main()
