#!/usr/bin/env python3
"""Writes the pictures of the in-game overlays and of the house ads:

assets/textures/overlays/
  pause.png, retry.png, home.png, close.png, resume.png (a play triangle), photo.png (a still camera),
  next.png, help.png: round buttons, a white symbol on a coloured disc with a light rim;
  sound-on.png, sound-off.png: the sound toggle's icons (a speaker with waves, or crossed out);
  panel-up.png, panel-down.png: the pause and photo pages' upper and lower panels (rounded, see-through
  navy with an amber rim);
  help-card.png: the level-1 help card's plain back (its text is drawn over it);
  fan.png: a three-bladed fan for the photo page;
  share.png: the photo page's share button (three linked dots);
  photo-sky.png: the photo page's drifting clouds, a band that repeats seamlessly from side to side;
  bg1.png ... bg10.png: the photo page's backgrounds, one sky and ground per level;
  banner.png: the more-games banner (five aeroplanes over a sunset under its title, in stroke letters).
assets/textures/ads/
  house-ad.png: the full-screen house ad (the trainer aeroplane over the clouds), close.png its button.

Shapes are signed distances sampled 3 x 3 per pixel. Only the standard library is used (PNG written
with zlib). Usage, from the repository root:
    python3 tools/overlay-pictures/make_pictures.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures")
SS = 3


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..1 with y up and (0, 0) at the bottom-left corner."""
    raw = bytearray()
    for row in range(height):
        raw.append(0)
        y = height - 1 - row
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = pixel(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = SS * SS
            a = acc[3] / n
            rgb = [acc[i] / acc[3] if acc[3] > 0 else 0.0 for i in range(3)]
            raw.extend(int(round(255 * min(max(v, 0.0), 1.0))) for v in rgb + [a])

    png.write_rgba(path, width, height, raw)
    print("wrote", os.path.relpath(path))


def box(x, y, hw, hh, r=0.0):
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(x, y, r):
    return math.hypot(x, y) - r


def segment(x, y, ax, ay, bx, by, w):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - w / 2


def tri(x, y, a, b, c):
    """Negative inside the triangle abc (either winding), positive outside; the supersampling smooths it."""
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    inside = (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    return -1.0 if inside else 1.0


def over(dst, src):
    a = src[3] + dst[3] * (1 - src[3])
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[i] * src[3] + dst[i] * dst[3] * (1 - src[3])) / a for i in range(3)) + (a,)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


WHITE = (1, 1, 1, 1)
NAVY = (0.08, 0.13, 0.24, 0.92)
AMBER = (0.98, 0.66, 0.15, 1)
RIM = (0.95, 0.95, 0.9, 1)


# --- Round buttons -------------------------------------------------------------------------------

def round_button(name, colour, symbol, size=96):
    h = size / 2

    def px(x, y):
        u, v = (x - h) / h, (y - h) / h  # -1..1
        c = (0, 0, 0, 0)
        if circle(u, v, 0.96) < 0:
            c = RIM
        if circle(u, v, 0.86) < 0:
            c = mix(colour, (colour[0] * 0.7, colour[1] * 0.7, colour[2] * 0.7, 1), (0.86 - v) / 1.7)
        if symbol(u, v) < 0:
            c = WHITE
        return c

    write_png(os.path.join(ROOT, "overlays", name), size, size, px)


def pause_symbol(u, v):
    return min(box(u + 0.2, v, 0.1, 0.38, 0.04), box(u - 0.2, v, 0.1, 0.38, 0.04))


def retry_symbol(u, v):
    r = math.hypot(u, v)
    ang = math.degrees(math.atan2(v, u)) % 360
    arc = abs(r - 0.4) - 0.07 if not (20 < ang < 80) else 1
    head = tri(u, v, (0.18, 0.62), (0.62, 0.5), (0.32, 0.2))
    return min(arc, head)


def home_symbol(u, v):
    roof = tri(u, v, (-0.5, 0.05), (0.5, 0.05), (0, 0.5))
    body = box(u, v + 0.22, 0.32, 0.27)
    door = box(u, v + 0.33, 0.09, 0.16)
    return min(roof, max(body, -door))


def close_symbol(u, v):
    return min(segment(u, v, -0.33, -0.33, 0.33, 0.33, 0.17), segment(u, v, -0.33, 0.33, 0.33, -0.33, 0.17))


def photo_symbol(u, v):
    body = box(u, v + 0.05, 0.48, 0.3, 0.08)
    top = box(u + 0.1, v - 0.3, 0.17, 0.08, 0.03)
    lens = abs(circle(u, v + 0.05, 0.19)) - 0.06
    return min(max(body, -(circle(u, v + 0.05, 0.25))), top, lens)


def play_symbol(u, v):
    # A play triangle, nudged right so it looks centred in the ring.
    return tri(u, v, (-0.22, 0.42), (0.46, 0), (-0.22, -0.42)) - 0.04


def next_symbol(u, v):
    return min(segment(u, v, -0.4, 0, 0.25, 0, 0.17), tri(u, v, (0.05, 0.35), (0.5, 0), (0.05, -0.35)))


def help_symbol(u, v):
    hook = abs(math.hypot(u, v - 0.2) - 0.22) - 0.07 if (v > 0.05 or u > 0) else 1
    stem = segment(u, v, 0.0, -0.02, 0.0, -0.17, 0.14)
    dot = circle(u, v + 0.4, 0.09)
    return min(hook, stem, dot)


def speaker(u, v):
    body = box(u + 0.3, v, 0.12, 0.16)
    cone = tri(u, v, (-0.25, 0.16), (0.05, 0.42), (0.05, -0.42))
    return min(body, max(cone, u - 0.05), tri(u, v, (-0.3, 0.16), (0.05, 0.42), (-0.3, -0.16)),
               tri(u, v, (-0.3, -0.16), (0.05, 0.42), (0.05, -0.42)))


def share_symbol(u, v):
    dots = min(circle(u - 0.3, v - 0.32, 0.15), circle(u - 0.3, v + 0.32, 0.15), circle(u + 0.32, v, 0.15))
    links = min(segment(u, v, -0.32, 0, 0.3, 0.32, 0.09), segment(u, v, -0.32, 0, 0.3, -0.32, 0.09))
    return min(dots, links)


def sound_on_symbol(u, v):
    waves = 1
    for r in (0.25, 0.45):
        if u > 0.12 and abs(v) < 0.7 * (u - 0.05):
            waves = min(waves, abs(math.hypot(u - 0.05, v) - r) - 0.05)
    return min(speaker(u, v), waves)


def sound_off_symbol(u, v):
    cross = min(segment(u, v, 0.2, -0.2, 0.55, 0.2, 0.11), segment(u, v, 0.2, 0.2, 0.55, -0.2, 0.11))
    return min(speaker(u, v), cross)


# --- Panels, fan, help card ---------------------------------------------------------------------------

def panel(name, w, h, stripe):
    def px(x, y):
        d = box(x - w / 2, y - h / 2, w / 2 - 2, h / 2 - 2, 22)
        if d > 0:
            return (0, 0, 0, 0)
        if d > -5:
            return AMBER
        c = mix((0.12, 0.2, 0.36, 0.9), NAVY, y / h)
        if stripe and abs(y - h * 0.86) < 3 and 40 < x < w - 40:
            c = (AMBER[0], AMBER[1], AMBER[2], 0.8)
        return c

    write_png(os.path.join(ROOT, "overlays", name), w, h, px)


def fan():
    s = 96

    def px(x, y):
        u, v = (x - s / 2) / (s / 2), (y - s / 2) / (s / 2)
        r, a = math.hypot(u, v), math.atan2(v, u)
        blade = 1
        for k in range(3):
            da = (a - k * 2 * math.pi / 3 + math.pi) % (2 * math.pi) - math.pi
            width = 0.35 * math.sin(min(r, 0.95) / 0.95 * math.pi) + 0.05
            if r < 0.95 and abs(da) < width:
                blade = -1
        if circle(u, v, 0.16) < 0:
            return AMBER
        if blade < 0:
            # Navy: pale blades were lost against the snow and cloud backgrounds.
            return mix((0.2, 0.32, 0.55, 1), (0.1, 0.17, 0.32, 1), r)
        return (0, 0, 0, 0)

    write_png(os.path.join(ROOT, "overlays", "fan.png"), s, s, px)


def photo_sky():
    """Soft white clouds on a clear band; distances wrap across the width so the band tiles."""
    w, h = 512, 128
    puffs = [(40, 52, 30), (85, 60, 38), (130, 50, 26), (205, 70, 34), (250, 58, 42), (300, 64, 30),
             (372, 48, 28), (420, 62, 40), (470, 54, 30)]

    def px(x, y):
        d = 1e9
        for cx, cy, r in puffs:
            for shift in (-w, 0, w):
                d = min(d, circle(x - cx - shift, (y - cy) * 1.6, r))
        d = max(d, 30 - y)  # flat bottoms
        if d >= 12:
            return (1, 1, 1, 0)
        a = 0.85 * min(1.0, (12 - d) / 16)
        shade = mix((0.86, 0.9, 0.96), (1, 1, 1), (y - 30) / 70)
        return shade + (a,)

    write_png(os.path.join(ROOT, "overlays", "photo-sky.png"), w, h, px)


def aeroplane(u, v, colour):
    """A side view of the trainer, nose to the right, in a frame about 2 wide and 1 high."""
    fuselage = box(u, v, 0.75, 0.09, 0.09)
    nose = circle(u - 0.72, v, 0.11)
    cabin = box(u - 0.28, v - 0.12, 0.2, 0.08, 0.07)
    tail = tri(u, v, (-0.55, 0.05), (-0.8, 0.05), (-0.82, 0.38))
    wing = box(u + 0.05, v + 0.02, 0.32, 0.035, 0.03)
    prop = box(u - 0.86, v, 0.02, 0.3, 0.02)
    body = min(fuselage, nose, tail, wing)
    if prop < 0:
        return (0.2, 0.2, 0.22, 1)
    if cabin < 0:
        return (0.55, 0.8, 0.95, 1)
    if body < 0:
        if wing < 0:
            return (colour[0] * 0.8, colour[1] * 0.8, colour[2] * 0.8, 1)
        return colour if v > -0.02 else (0.95, 0.95, 0.95, 1)
    return None


def help_card():
    w, h = 512, 288

    def px(x, y):
        d = box(x - w / 2, y - h / 2, w / 2 - 2, h / 2 - 2, 26)
        if d > 0:
            return (0, 0, 0, 0)
        if d > -6:
            return AMBER
        # Plain: the five lines of text fill the card, and a picture under them made them hard to read.
        return mix((0.1, 0.18, 0.34, 0.95), (0.06, 0.1, 0.2, 0.95), y / h)

    write_png(os.path.join(ROOT, "overlays", "help-card.png"), w, h, px)


# --- Backgrounds -------------------------------------------------------------------------------------

LEVEL_SKIES = [
    ((0.35, 0.6, 0.9), (0.85, 0.9, 0.95), (0.35, 0.6, 0.3)),
    ((0.3, 0.5, 0.85), (0.8, 0.88, 0.95), (0.55, 0.65, 0.35)),
    ((0.95, 0.55, 0.35), (0.98, 0.85, 0.6), (0.45, 0.4, 0.3)),
    ((0.2, 0.45, 0.8), (0.75, 0.85, 0.95), (0.2, 0.45, 0.65)),
    ((0.45, 0.65, 0.9), (0.9, 0.92, 0.95), (0.85, 0.75, 0.5)),
    ((0.15, 0.2, 0.45), (0.6, 0.5, 0.6), (0.25, 0.3, 0.25)),
    ((0.4, 0.7, 0.95), (0.9, 0.95, 1.0), (0.9, 0.92, 0.95)),
    ((0.55, 0.5, 0.75), (0.95, 0.75, 0.65), (0.4, 0.35, 0.45)),
    ((0.25, 0.55, 0.85), (0.8, 0.9, 0.95), (0.3, 0.5, 0.25)),
    ((0.1, 0.15, 0.35), (0.9, 0.5, 0.3), (0.2, 0.2, 0.25)),
]


def background(n, top, horizon, ground, w=320, h=180):
    def px(x, y):
        hill = 55 + 14 * math.sin(x / 37.0 + n) + 9 * math.sin(x / 13.0 + 2 * n)
        if y < hill:
            return mix(ground, tuple(c * 0.7 for c in ground), (hill - y) / 60) + (1,)
        c = mix(horizon, top, (y - hill) / (h - hill))
        sun = circle(x - (60 + 20 * n), y - 130, 14)
        if sun < 0:
            c = mix(c, (1, 0.95, 0.8), 0.8)
        return c + (1,)

    write_png(os.path.join(ROOT, "overlays", "bg%d.png" % n), w, h, px)


# Stroke letters in a unit box (x 0..1, y 0..1 up), as polylines.
LETTERS = {
    "M": [[(0, 0), (0, 1), (0.5, 0.45), (1, 1), (1, 0)]],
    "O": [[(0.5 + 0.5 * math.cos(a * math.pi / 12), 0.5 + 0.5 * math.sin(a * math.pi / 12)) for a in range(25)]],
    "R": [[(0, 0), (0, 1), (0.7, 1), (0.9, 0.88), (0.9, 0.62), (0.7, 0.5), (0, 0.5)], [(0.45, 0.5), (0.95, 0)]],
    "E": [[(0.9, 1), (0, 1), (0, 0), (0.9, 0)], [(0, 0.5), (0.7, 0.5)]],
    "G": [[(0.5 + 0.5 * math.cos(a * math.pi / 12), 0.5 + 0.5 * math.sin(a * math.pi / 12)) for a in range(2, 24)]
          + [(1, 0.45), (0.6, 0.45)]],
    "A": [[(0, 0), (0.5, 1), (1, 0)], [(0.22, 0.42), (0.78, 0.42)]],
    "S": [[(0.95, 0.85), (0.75, 1), (0.2, 1), (0, 0.82), (0.1, 0.6), (0.9, 0.4), (1, 0.18), (0.8, 0), (0.25, 0), (0, 0.15)]],
}


def lettering(x, y, words, left, bottom, height, stroke):
    """Signed distance to capital stroke letters; each letter is 0.7 of the height wide."""
    d = 1e9
    width, gap = 0.7 * height, 0.35 * height
    for i, ch in enumerate(words):
        if ch == " ":
            continue
        ox = left + i * (width + gap)
        if abs(x - ox - width / 2) > width or abs(y - bottom - height / 2) > height:
            continue
        for line in LETTERS[ch]:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                d = min(d, segment(x, y, ox + ax * width, bottom + ay * height, ox + bx * width,
                                   bottom + by * height, stroke))
    return d


def banner():
    w, h = 640, 360
    colours = [(0.9, 0.3, 0.2, 1), (0.2, 0.5, 0.9, 1), (0.95, 0.75, 0.2, 1), (0.3, 0.7, 0.35, 1), (0.7, 0.35, 0.8, 1)]

    def px(x, y):
        c = mix((0.98, 0.6, 0.35), (0.2, 0.25, 0.5), y / h) + (1,)
        for i, col in enumerate(colours):
            cx, cy = 110 + i * 105, 140 + 50 * math.sin(i * 1.3)
            p = aeroplane(-(x - cx) / 45, (y - cy) / 45, col)
            if p:
                c = p
        if abs(y - 300) < 26 and abs(x - 320) < 230:
            d = box(x - 320, y - 300, 230, 26, 24)
            if d < 0:
                c = (0.08, 0.13, 0.24, 1)
                # "MORE GAMES" centred in the strip: 10 places of 0.7 + 0.35 heights, less one gap.
                if lettering(x, y, "MORE GAMES", 320 - (10 * 1.05 - 0.35) * 24 / 2, 288, 24, 5) < 0:
                    c = AMBER
        return c

    write_png(os.path.join(ROOT, "overlays", "banner.png"), w, h, px)


def house_ad():
    w, h = 640, 360

    def px(x, y):
        c = mix((0.75, 0.88, 0.98), (0.25, 0.5, 0.85), y / h) + (1,)
        for cx, cy, r in ((120, 70, 70), (210, 60, 90), (330, 50, 60), (470, 75, 85), (560, 55, 60)):
            if circle(x - cx, y - cy, r) < 0:
                c = (0.97, 0.98, 1, 1)
        p = aeroplane(-(x - 330) / 150, (y - 200) / 150, (0.9, 0.3, 0.2, 1))
        if p:
            c = p
        return c

    write_png(os.path.join(ROOT, "ads", "house-ad.png"), w, h, px)


def ad_close():
    s = 96

    def px(x, y):
        u, v = (x - s / 2) / (s / 2), (y - s / 2) / (s / 2)
        if close_symbol(u, v) < 0:
            return WHITE
        if circle(u, v, 0.9) < 0:
            return (0.1, 0.1, 0.12, 0.85)
        return (0, 0, 0, 0)

    write_png(os.path.join(ROOT, "ads", "close.png"), s, s, px)


def main():
    round_button("pause.png", (0.2, 0.45, 0.85, 1), pause_symbol)
    round_button("retry.png", (0.25, 0.65, 0.3, 1), retry_symbol)
    round_button("home.png", (0.9, 0.55, 0.1, 1), home_symbol)
    round_button("close.png", (0.85, 0.25, 0.2, 1), close_symbol)
    round_button("resume.png", (0.2, 0.5, 0.9, 1), play_symbol)
    round_button("photo.png", (0.45, 0.3, 0.75, 1), photo_symbol)
    round_button("next.png", (0.25, 0.65, 0.3, 1), next_symbol)
    round_button("help.png", (0.25, 0.65, 0.3, 1), help_symbol)
    round_button("share.png", (0.2, 0.4, 0.75, 1), share_symbol)
    round_button("sound-on.png", (0.2, 0.6, 0.55, 1), sound_on_symbol, 128)
    round_button("sound-off.png", (0.55, 0.55, 0.58, 1), sound_off_symbol, 128)
    panel("panel-up.png", 512, 128, True)
    panel("panel-down.png", 640, 200, False)
    fan()
    photo_sky()
    help_card()
    for i, (top, horizon, ground) in enumerate(LEVEL_SKIES):
        background(i + 1, top, horizon, ground)
    banner()
    house_ad()
    ad_close()


if __name__ == "__main__":
    main()
