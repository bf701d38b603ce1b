#!/usr/bin/env python3
"""Writes the particle sheets of the crash effects and the propeller's blur disc:

- assets/textures/effects/fire.png: 4 x 4 flip-book frames (64 px each) of a fire puff, from a
  white-hot core through orange and red to nothing; colour with alpha as its strength, for an
  Additive material;
- smoke.png: 4 x 4 frames of a billowing puff lit from above, neutral grey (a material colour
  tints it: dark for smoke, white for spray mist), fading in and then out;
- spray.png: 4 x 4 frames of a cluster of water droplets that spreads and thins;
- spark.png: one soft bright dot (stretched along its motion by the particle behaviour);
- foam.png: 2 x 2 frames of a ring of foam on water that breaks up and fades;
- debris.png: 2 x 2 dark fragments, whole for their life;
- assets/textures/aircraft/prop-disc.png: the blur of a turning propeller: clear at the hub, a
  faint disc with two smeared blade shadows, a painted tip ring.

Random numbers come from seeded generators, so the pictures are the same on every run. Only the
standard library is used. Usage, from the repository root:
    python3 tools/effect-pictures/make_particles.py
"""
import math
import os
import random

from make_pictures import write_png, clamp, smooth

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "textures")
OUT = os.path.join(ROOT, "effects")


class Noise:
    """Smooth value noise on a lattice of seeded random values, summed over octaves."""

    def __init__(self, seed, size=64):
        r = random.Random(seed)
        self.size = size
        self.v = [r.random() for _ in range(size * size)]

    def value(self, x, y):
        n = self.size
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

        def at(i, j):
            return self.v[(j % n) * n + (i % n)]

        a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx
        b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx
        return a + (b - a) * fy

    def fbm(self, x, y, octaves=4):
        total, amp, norm = 0.0, 0.5, 0.0
        for _ in range(octaves):
            total += amp * self.value(x, y)
            norm += amp
            x, y, amp = x * 2.03 + 17.1, y * 2.03 + 5.3, amp * 0.5
        return total / norm


def sheet(cols, rows, cell, frame_pixel):
    """A picture of cols x rows cells of `cell` pixels; frame_pixel(frame, u, v) -> (r, g, b, a) in
    0..1, with u, v in -1..1 across the cell and v = -1 at its top."""
    def px(x, y):
        f = (y // cell) * cols + (x // cell)
        u = ((x % cell) + 0.5) / cell * 2 - 1
        v = ((y % cell) + 0.5) / cell * 2 - 1
        return bytes(int(round(255 * clamp(c))) for c in frame_pixel(f, u, v))

    return cols * cell, rows * cell, px


def fire(frames=16):
    noise = Noise(11)

    def ramp(h):
        # Heat to colour: dark red, orange, yellow, white.
        stops = [(0.0, (0.25, 0.03, 0.0)), (0.35, (0.85, 0.22, 0.02)), (0.6, (1.0, 0.55, 0.1)),
                 (0.82, (1.0, 0.85, 0.4)), (1.0, (1.0, 0.98, 0.85))]
        for (h0, c0), (h1, c1) in zip(stops, stops[1:]):
            if h <= h1:
                t = (h - h0) / (h1 - h0)
                return tuple(a + (b - a) * t for a, b in zip(c0, c1))
        return stops[-1][1]

    def frame(f, u, v):
        t = f / (frames - 1)
        r = math.hypot(u, v)
        a = math.atan2(v, u)
        n = noise.fbm(u * 3.0 + f * 0.37, v * 3.0 - f * 0.53, 5)
        rim = noise.fbm(math.cos(a) * 1.5 + 3 + t, math.sin(a) * 1.5 + 9)
        edge = (0.72 + 0.22 * t) * (0.7 + 0.5 * rim) + 0.12 * (n - 0.5)
        body = 1 - smooth(edge * 0.3, edge, r)
        heat = clamp(body * (1.15 - 1.05 * t) * (0.55 + 0.7 * n))
        alpha = clamp(body * (1.0 - t ** 1.6) * (0.6 + 0.6 * n))
        c = ramp(heat)
        return (c[0], c[1], c[2], alpha)

    return frame


def smoke(frames=16, seed=23):
    noise = Noise(seed)

    def frame(f, u, v):
        t = f / (frames - 1)
        r = math.hypot(u, v)
        a = math.atan2(v, u)
        n = noise.fbm(u * 2.4 + t * 1.3, v * 2.4 + t * 0.7, 5)
        rim = noise.fbm(math.cos(a) * 1.3 + 5, math.sin(a) * 1.3 + 2 + t * 0.5)
        edge = (0.74 + 0.2 * t) * (0.72 + 0.45 * rim) + 0.1 * (n - 0.5)
        density = (1 - smooth(edge * 0.2, edge, r)) * (0.55 + 0.6 * n)
        fade = smooth(0.0, 0.12, t) * (1 - smooth(0.45, 1.0, t))
        # Lit from above: the top of the puff (v < 0) brighter, its underside darker.
        light = clamp(0.62 - 0.28 * v + 0.25 * (n - 0.5))
        return (light, light, light * 1.02, clamp(density * fade * 1.1))

    return frame


def spray(frames=16):
    rnd = random.Random(37)
    drops = [(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(0.05, 0.14)) for _ in range(26)]
    noise = Noise(41)

    def frame(f, u, v):
        t = f / (frames - 1)
        spread = 0.35 + 0.55 * t
        value = 0.0
        for dx, dy, s in drops:
            d = math.hypot(u - dx * spread, v - dy * spread)
            value = max(value, 1 - smooth(s * 0.5, s, d))
        core = (1 - smooth(0.1, 0.55 + 0.3 * t, math.hypot(u, v))) * (0.5 + 0.5 * noise.fbm(u * 3, v * 3))
        alpha = clamp(max(value, core * (1 - t))) * (1 - smooth(0.55, 1.0, t))
        light = 0.9 + 0.1 * (-v)
        return (light, light, 1.0, alpha)

    return frame


def spark():
    def frame(f, u, v):
        r = math.hypot(u, v)
        a = (1 - smooth(0.0, 0.9, r)) ** 2
        return (1.0, 0.85 + 0.15 * (1 - r), 0.5 + 0.5 * (1 - r), a)

    return frame


def foam(frames=4):
    noise = Noise(53)

    def frame(f, u, v):
        t = f / (frames - 1)
        r = math.hypot(u, v)
        a = math.atan2(v, u)
        n = noise.fbm(math.cos(a) * 3 + 7, math.sin(a) * 3 + r * 4 + t * 2)
        ring = math.exp(-((r - 0.78) / (0.1 + 0.06 * t)) ** 2)
        inner = 0.35 * (1 - smooth(0.2, 0.8, r)) * (1 - t)
        alpha = clamp((ring * (0.4 + 0.9 * n) + inner * n) * (1 - 0.75 * t) * smooth(0.99, 0.9, r))
        return (0.95, 0.97, 1.0, alpha)

    return frame


def debris(frames=4):
    rnd = random.Random(61)
    shapes = []
    for _ in range(frames):
        k = rnd.randint(5, 7)
        pts = sorted(rnd.uniform(0, 2 * math.pi) for _ in range(k))
        shapes.append([(math.cos(p) * rnd.uniform(0.45, 0.9), math.sin(p) * rnd.uniform(0.45, 0.9)) for p in pts])

    def inside(poly, x, y):
        c = False
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                c = not c
        return c

    def frame(f, u, v):
        if not inside(shapes[f], u, v):
            return (0, 0, 0, 0)
        g = 0.12 + 0.1 * (-v)
        return (g, g * 0.95, g * 0.9, 1.0)

    return frame


def prop_disc(size=128):
    def px(x, y):
        u = (x + 0.5) / size * 2 - 1
        v = (y + 0.5) / size * 2 - 1
        r = math.hypot(u, v)
        a = math.atan2(v, u)
        if r > 1.0:
            return bytes((0, 0, 0, 0))
        # Two blades smeared over the turn: darker along their line, thinning to the tips.
        blades = abs(math.cos(a)) ** 6
        alpha = 0.16 + 0.16 * blades * (1 - 0.5 * r)
        alpha *= smooth(0.1, 0.22, r)
        grey = 0.16
        rgb = (grey, grey, grey + 0.01)
        # A painted tip band, the brightest part of a real propeller's blur.
        tip = math.exp(-((r - 0.9) / 0.028) ** 2)
        if tip > 0.02:
            rgb = tuple(c + (t - c) * tip for c, t in zip(rgb, (0.95, 0.82, 0.2)))
            alpha = alpha + (0.32 - alpha) * tip
        alpha *= 1 - smooth(0.97, 1.0, r)
        return bytes((int(255 * rgb[0]), int(255 * rgb[1]), int(255 * rgb[2]), int(round(255 * clamp(alpha)))))

    return px


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, cols, rows, cell, frame in [
            ("fire", 4, 4, 64, fire()), ("smoke", 4, 4, 64, smoke()), ("spray", 4, 4, 64, spray()),
            ("spark", 1, 1, 32, spark()), ("foam", 2, 2, 128, foam()), ("debris", 2, 2, 32, debris())]:
        w, h, px = sheet(cols, rows, cell, frame)
        write_png(os.path.join(OUT, name + ".png"), w, h, px)
    os.makedirs(os.path.join(ROOT, "aircraft"), exist_ok=True)
    write_png(os.path.join(ROOT, "aircraft", "prop-disc.png"), 128, 128, prop_disc())


if __name__ == "__main__":
    main()
