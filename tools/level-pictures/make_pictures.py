#!/usr/bin/env python3
"""Writes the pictures and building models that every level shares:

- assets/textures/level/ground-detail.png: a tiling grey speckle of grass tufts and soil around mid
  grey, laid over the painted ground near the camera (grey 0.5 leaves the ground as it is);
- assets/textures/level/water-ripple.png: tiling soft noise whose two drifting layers ripple the
  water's surface;
- assets/textures/level/buildings.png: one picture for the airfield's buildings, in bands: side wall
  of ribbed metal sheet with a row of windows, the front gable with the big sliding doors, the back
  gable with a small door, and the roof's ribbed sheet;
- assets/meshes/level/hangar.obj and shed.obj: gabled buildings (walls, gables and a roof with
  eaves) mapped onto that picture, doors on the +x end, centred on the origin in x and z, from
  -height/2 to +height/2 in y so a box collider of the same size fits them.

Seeded, only the standard library (PNG written with zlib). Usage, from the repository root:
    python3 tools/level-pictures/make_pictures.py
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)
from shade import clamp, smooth  # noqa: E402  (tools/pylib)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets")
TEX = os.path.join(ROOT, "textures", "level")
MESH = os.path.join(ROOT, "meshes", "level")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) floats 0 to 1; y = 0 is the top row as PNG stores it."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b = pixel(x, y)
            rows.extend(bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, 1.0)))

    png.write_rgba(path, width, height, rows)


class TilingNoise:
    """Value noise on a lattice that wraps every `period` cells, so pictures made of it tile."""

    def __init__(self, seed, period):
        rng = random.Random(seed)
        self.period = period
        self.v = [rng.random() for _ in range(period * period)]

    def at(self, x, y):
        p = self.period
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        i0, j0 = int(x0) % p, int(y0) % p
        i1, j1 = (i0 + 1) % p, (j0 + 1) % p
        a, b = self.v[j0 * p + i0], self.v[j0 * p + i1]
        c, d = self.v[j1 * p + i0], self.v[j1 * p + i1]
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy


def fbm(layers, u, v):
    """Sum of octaves; u, v in 0..1 over the tile; each layer is (noise, cells per tile, weight)."""
    total = weight = 0.0
    for n, cells, w in layers:
        total += n.at(u * cells, v * cells) * w
        weight += w
    return total / weight


def ground_detail(size=256):
    octaves = [(TilingNoise(11, 64), 64, 0.5), (TilingNoise(12, 32), 32, 0.3), (TilingNoise(13, 8), 8, 0.35)]
    tufts = TilingNoise(14, 128)

    def px(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        n = fbm(octaves, u, v)
        # Short dark strokes (blades and their shadows) and a few light specks.
        t = tufts.at(u * 128, v * 128 * 0.35)
        k = 0.5 + 0.55 * (n - 0.5) - 0.10 * smooth(0.62, 0.8, t) + 0.06 * smooth(0.85, 0.95, tufts.at(u * 96 + 7, v * 96))
        k = clamp(k, 0.3, 0.7)
        return (k, k * 1.01, k * 0.98)

    write_png(os.path.join(TEX, "ground-detail.png"), size, size, px)


def water_ripple(size=256):
    octaves = [(TilingNoise(21, 6), 6, 1.0), (TilingNoise(22, 12), 12, 0.5), (TilingNoise(23, 24), 24, 0.25),
               (TilingNoise(24, 48), 48, 0.12)]

    def px(x, y):
        n = fbm(octaves, (x + 0.5) / size, (y + 0.5) / size)
        n = clamp(0.5 + (n - 0.5) * 1.8)
        return (n, n, n)

    write_png(os.path.join(TEX, "water-ripple.png"), size, size, px)


# The buildings' picture: 512 x 512, bands in PNG rows (top first). Regions as (x0, y0, x1, y1).
ATLAS = 512
SIDE = (0, 0, 512, 160)         # a long wall, 30 m x 8 m on the hangar
FRONT = (0, 160, 256, 288)      # a gable end with the big doors, 24 m x 12 m on the hangar
BACK = (256, 160, 512, 288)     # the other gable end with a small door
ROOF = (0, 296, 512, 512)       # the roof's sheet, along the ridge x down the slope


def buildings():
    rng = random.Random(31)
    grime = TilingNoise(32, 32)
    streak = TilingNoise(33, 64)
    wall = (0.66, 0.70, 0.70)
    door = (0.30, 0.40, 0.52)
    roof = (0.56, 0.20, 0.15)
    windows = [48 + 64 * i for i in range(8)]
    rust = [rng.random() for _ in range(64)]

    def ribs(coord, spacing):
        # Ribbed sheet: a bright crest and a dark trough every `spacing` pixels.
        return 0.90 + 0.12 * math.sin(coord * 2 * math.pi / spacing)

    def inside(r, x, y):
        return r[0] <= x < r[2] and r[1] <= y < r[3]

    def px(x, y):
        u, v = x / ATLAS, y / ATLAS
        dirt = 0.9 + 0.2 * grime.at(u * 32, v * 32)
        if inside(SIDE, x, y):
            fy = (y - SIDE[1]) / (SIDE[3] - SIDE[1])  # 0 at the eaves, 1 at the ground
            c = [k * ribs(x, 5.0) * dirt for k in wall]
            # Streaks run down from the eaves; the foot is splashed with dirt.
            c = [k * (1 - 0.12 * smooth(0.55, 0.75, streak.at(u * 64, v * 4))) for k in c]
            c = [k * (1 - 0.25 * smooth(0.8, 1.0, fy)) for k in c]
            if fy > 0.94:
                c = [0.55 * dirt] * 3  # concrete footing
            for wx in windows:
                if abs(x - wx) < 20 and 0.14 < fy < 0.34:
                    frame = abs(x - wx) > 17 or fy < 0.16 or fy > 0.32 or abs(x - wx) < 1.5
                    c = [0.85, 0.86, 0.84] if frame else [0.20 + 0.18 * (1 - (fy - 0.14) / 0.2), 0.27 + 0.2 * (1 - (fy - 0.14) / 0.2), 0.34 + 0.2 * (1 - (fy - 0.14) / 0.2)]
            return tuple(c)
        if inside(FRONT, x, y) or inside(BACK, x, y):
            r = FRONT if inside(FRONT, x, y) else BACK
            fx = (x - r[0]) / (r[2] - r[0])  # across the gable, 0 to 1
            fy = (y - r[1]) / (r[3] - r[1])  # 0 at the ridge, 1 at the ground
            c = [k * ribs(x, 5.0) * dirt for k in wall]
            c = [k * (1 - 0.25 * smooth(0.85, 1.0, fy)) for k in c]
            if r is FRONT:
                # Sliding doors 16 m wide and 7 m high, in four leaves with a dark gap between.
                if abs(fx - 0.5) < 1 / 3 and fy > 5 / 12:
                    leaf = (fx - 1 / 6) / (2 / 3) * 4
                    edge = min(leaf % 1.0, 1 - leaf % 1.0)
                    c = [k * (0.92 + 0.08 * math.sin(y * 2 * math.pi / 6)) * dirt for k in door]
                    if edge < 0.015:
                        c = [0.08, 0.09, 0.1]
                    if abs(fy - 5 / 12) < 0.012:
                        c = [0.15, 0.15, 0.16]  # the door's rail
                elif abs(fx - 0.5) < 0.36 and abs(fy - 0.34) < 0.04:
                    c = [0.93, 0.72, 0.12] if (int(fx * 40) % 2 == 0) else [0.12, 0.12, 0.12]  # warning band
            else:
                if abs(fx - 0.72) < 0.04 and fy > 0.75:
                    c = [0.55 * k for k in door]
                if abs(fx - 0.3) < 0.07 and 0.58 < fy < 0.72:
                    c = [0.85, 0.86, 0.84] if abs(fx - 0.3) > 0.06 or abs(fy - 0.65) < 0.01 else [0.25, 0.32, 0.4]
            if fy > 0.96:
                c = [0.55 * dirt] * 3
            return tuple(c)
        if inside(ROOF, x, y):
            fy = (y - ROOF[1]) / (ROOF[3] - ROOF[1])  # 0 at the ridge, 1 at the eaves
            c = [k * ribs(x, 6.0) * dirt for k in roof]
            # Rust runs down some of the troughs from the fixings.
            col = int(x // 6) % 64
            if rust[col] > 0.8:
                c = [k * (0.85 + 0.1 * streak.at(u * 8, v * 64)) for k in c]
            if fy < 0.04:
                c = [0.45, 0.45, 0.46]  # ridge cap
            return tuple(c)
        return (0.5, 0.5, 0.5)

    write_png(os.path.join(TEX, "buildings.png"), ATLAS, ATLAS, px)


def uv(region, s, t):
    """Texture coordinates of a point at s across and t down (0 to 1) a region; v is up in the file."""
    x0, y0, x1, y1 = region
    return ((x0 + s * (x1 - x0)) / ATLAS, 1 - (y0 + t * (y1 - y0)) / ATLAS)


def gabled(name, length, width, wall, ridge, eave=0.5):
    """A building `length` along x and `width` along z, walls `wall` high and the ridge (along x) at
    `ridge`; y from -ridge/2 to ridge/2. Doors at the +x gable."""
    v, vt, vn, faces = [], [], [], []

    def quad(points, uvs, normal):
        base = len(v)
        v.extend(points)
        vt.extend(uvs)
        vn.append(normal)
        n = len(vn)
        faces.append([(base + i + 1, base + i + 1, n) for i in (0, 1, 2)])
        faces.append([(base + i + 1, base + i + 1, n) for i in (0, 2, 3)])

    def tri(points, uvs, normal):
        base = len(v)
        v.extend(points)
        vt.extend(uvs)
        vn.append(normal)
        faces.append([(base + i + 1, base + i + 1, len(vn)) for i in (0, 1, 2)])

    lx, wz = length / 2, width / 2
    y0, yw, yr = -ridge / 2, -ridge / 2 + wall, ridge / 2
    # Long walls at z = +-width/2.
    for side in (-1, 1):
        z = side * wz
        quad([(-lx, y0, z), (lx, y0, z), (lx, yw, z), (-lx, yw, z)],
             [uv(SIDE, 0, 1), uv(SIDE, 1, 1), uv(SIDE, 1, 0), uv(SIDE, 0, 0)], (0, 0, side))
    # Gable ends at x = +-length/2: the wall part and the triangle under the roof.
    gable_t = lambda y: (yr - y) / ridge  # 0 at the ridge, 1 at the ground
    for side, region in ((1, FRONT), (-1, BACK)):
        x = side * lx
        quad([(x, y0, -wz), (x, y0, wz), (x, yw, wz), (x, yw, -wz)],
             [uv(region, 0, 1), uv(region, 1, 1), uv(region, 1, gable_t(yw)), uv(region, 0, gable_t(yw))], (side, 0, 0))
        tri([(x, yw, -wz), (x, yw, wz), (x, yr, 0)],
            [uv(region, 0, gable_t(yw)), uv(region, 1, gable_t(yw)), uv(region, 0.5, 0)], (side, 0, 0))
    # Roof: two slopes from the ridge past the walls by `eave`.
    rise, run = yr - yw, wz
    slope = math.hypot(rise, run)
    drop = eave * rise / run
    for side in (-1, 1):
        ny, nz = run / slope, side * rise / slope
        ze, ye = side * (wz + eave), yw - drop
        quad([(-lx - eave, yr, 0), (lx + eave, yr, 0), (lx + eave, ye, ze), (-lx - eave, ye, ze)],
             [uv(ROOF, 0, 0), uv(ROOF, 1, 0), uv(ROOF, 1, 1), uv(ROOF, 0, 1)], (0, ny, nz))
        # The underside of the eaves, seen from below.
        zw = side * wz
        quad([(-lx - eave, yw, zw), (lx + eave, yw, zw), (lx + eave, ye, ze), (-lx - eave, ye, ze)],
             [uv(ROOF, 0, 0.97), uv(ROOF, 1, 0.97), uv(ROOF, 1, 1), uv(ROOF, 0, 1)], (0, -1, 0))

    lines = [f"# {name}: generated by tools/level-pictures/make_pictures.py", f"o {name}"]
    lines += [f"v {a:.4f} {b:.4f} {c:.4f}" for a, b, c in v]
    lines += [f"vt {a:.5f} {b:.5f}" for a, b in vt]
    lines += [f"vn {a:.5f} {b:.5f} {c:.5f}" for a, b, c in vn]
    lines += ["f " + " ".join(f"{p}/{t}/{n}" for p, t, n in f) for f in faces]
    with open(os.path.join(MESH, name + ".obj"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(TEX, exist_ok=True)
    os.makedirs(MESH, exist_ok=True)
    ground_detail()
    water_ripple()
    buildings()
    gabled("hangar", 30, 24, 7, 12)
    gabled("shed", 12, 8, 3.5, 5.5, eave=0.35)


if __name__ == "__main__":
    main()
