#!/usr/bin/env python3
"""Writes the flip-book pictures of the visual effects under assets/textures/effects/:

- blob0..3.png: a soft dark blob shadow (alpha is the darkness) that breathes and wobbles a little
  from frame to frame, for a projector with a Multiply material;
- cookie0..3.png: a light cookie of four soft blades turning by a quarter of their spacing per frame
  (a fan in front of a lamp), white on black;
- scroll.png: a seamless strip pattern for a scrolling texture;
- shadow.png: a flat dark tint for planar mesh shadows.

Only the standard library is used (PNG written with zlib). Usage, from the repository root:
    python3 tools/effect-pictures/make_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)
from shade import clamp, smooth  # noqa: E402  (tools/pylib)

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures", "effects")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) bytes; y = 0 is the top row as PNG stores it."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    png.write_rgba(path, width, height, rows)


def blob(frame, size=64):
    # Radius breathes by about 8 per cent and the outline wobbles with three lobes that turn.
    breathe = 1.0 + 0.08 * math.sin(frame * math.pi / 2)
    turn = frame * math.pi / 6

    def px(x, y):
        u = (x + 0.5) / size * 2 - 1
        v = (y + 0.5) / size * 2 - 1
        r = math.hypot(u, v)
        a = math.atan2(v, u)
        edge = 0.78 * breathe * (1 + 0.05 * math.sin(3 * a + turn))
        darkness = 0.75 * (1 - smooth(edge * 0.45, edge, r))
        return bytes((0, 0, 0, int(round(255 * darkness))))

    return px


def cookie(frame, size=128):
    # Four soft blades; each frame turns them by a quarter of the blade spacing (22.5 degrees).
    turn = frame * math.pi / 8

    def px(x, y):
        u = (x + 0.5) / size * 2 - 1
        v = (y + 0.5) / size * 2 - 1
        r = math.hypot(u, v)
        a = math.atan2(v, u) + turn
        blades = 0.5 + 0.5 * math.cos(4 * a)
        light = (1 - smooth(0.85, 1.0, r)) * (0.25 + 0.75 * smooth(0.35, 0.65, 1 - blades))
        light = max(light, 1 - smooth(0.08, 0.16, r))  # the hub glows
        g = int(round(255 * clamp(light)))
        return bytes((g, g, g, 255))

    return px


def scroll(size=64):
    def px(x, y):
        # Diagonal bands that tile in both directions.
        t = ((x + y) % size) / size
        band = 0.5 + 0.5 * math.cos(2 * math.pi * 2 * t)
        return bytes((int(40 + 180 * band), int(120 + 100 * band), 255, 255))

    return px


def main():
    os.makedirs(OUT, exist_ok=True)
    for i in range(4):
        write_png(os.path.join(OUT, "blob%d.png" % i), 64, 64, blob(i))
        write_png(os.path.join(OUT, "cookie%d.png" % i), 128, 128, cookie(i))
    write_png(os.path.join(OUT, "scroll.png"), 64, 64, scroll())
    write_png(os.path.join(OUT, "shadow.png"), 4, 4, lambda x, y: bytes((10, 12, 16, 150)))


if __name__ == "__main__":
    main()
