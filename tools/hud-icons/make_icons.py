#!/usr/bin/env python3
"""Writes the pictures of the level HUD under assets/textures/hud/:

- throttle.png (engine on/off: a three-bladed propeller), up.png, down.png, left.png, right.png
  (pitch and roll arrows), brake.png (a drilled brake disc between two pads), camera.png (change view:
  an eye, unlike the photo button's still camera):
  square buttons, a white symbol on a dark see-through rounded tile with a light rim, so they read
  over sky, sea and runway alike;
- gearknob.png: the throttle lever's knob, an amber grip (drawn about 32 x 18 px on a 1280 px screen);
- gearrod.png: the lever's slot, a dark track with ticks from idle (bottom) to full power (top);
- guide.png: the target guide's arrow, amber with a dark rim, pointing up (the guide turns it).

Shapes are signed distances, sampled 4 x 4 per pixel for smooth edges. Only the standard library is
used (PNG written with zlib). Usage, from the repository root:
    python3 tools/hud-icons/make_icons.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import png  # noqa: E402  (tools/pylib)

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "textures", "hud")
SS = 4  # samples per pixel along each axis


def write_png(path, width, height, rows):
    """rows: height lists of width (r, g, b, a) floats in 0..1, top row first."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw.extend(int(round(255 * min(max(c, 0.0), 1.0))) for c in (r, g, b, a))

    png.write_rgba(path, width, height, raw)


# --- Signed distances (negative inside), in a frame with y up and the picture's centre at 0 ---------

def box(x, y, hw, hh, r=0.0):
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(x, y, r):
    return math.hypot(x, y) - r


def ring(x, y, r, w):
    return abs(math.hypot(x, y) - r) - w / 2


def segment(x, y, ax, ay, bx, by, w):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - w / 2


def triangle(x, y, a, b, c):
    # Exact distance to a triangle (after Inigo Quilez's sdTriangle).
    def sub(p, q):
        return (p[0] - q[0], p[1] - q[1])

    def dot(p, q):
        return p[0] * q[0] + p[1] * q[1]

    p = (x, y)
    e = [sub(b, a), sub(c, b), sub(a, c)]
    v = [sub(p, a), sub(p, b), sub(p, c)]
    best = 1e9
    for ei, vi in zip(e, v):
        t = max(0.0, min(1.0, dot(vi, ei) / dot(ei, ei)))
        best = min(best, dot(sub(vi, (ei[0] * t, ei[1] * t)), sub(vi, (ei[0] * t, ei[1] * t))))
    s = e[0][0] * e[2][1] - e[0][1] * e[2][0]
    inside = all((s * (vi[0] * ei[1] - vi[1] * ei[0])) > 0 for ei, vi in zip(e, v))
    return -math.sqrt(best) if inside else math.sqrt(best)


def rotate(x, y, deg):
    a = math.radians(deg)
    return x * math.cos(a) + y * math.sin(a), -x * math.sin(a) + y * math.cos(a)


def arc(x, y, r, w, centre_deg, half_span_deg):
    a = math.degrees(math.atan2(y, x))
    d = (a - centre_deg + 180) % 360 - 180
    if abs(d) <= half_span_deg:
        return abs(math.hypot(x, y) - r) - w / 2
    ends = [math.radians(centre_deg + s * half_span_deg) for s in (-1, 1)]
    return min(math.hypot(x - r * math.cos(e), y - r * math.sin(e)) for e in ends) - w / 2


# --- Pictures -------------------------------------------------------------------------------------

WHITE = (1.0, 1.0, 1.0)
TILE = (0.07, 0.10, 0.15)
RIM = (0.92, 0.95, 1.0)
AMBER = (1.0, 0.72, 0.18)


def over(dst, colour, alpha):
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


def render(width, height, layers):
    """layers: list of (distance(x, y), colour, alpha), bottom first; x, y in pixels from the centre."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS - width / 2
                    y = height / 2 - (py + (sy + 0.5) / SS)
                    c = (0.0, 0.0, 0.0, 0.0)
                    for dist, colour, alpha in layers:
                        if dist(x, y) <= 0:
                            c = over(c, colour, alpha)
                    # Premultiplied accumulation keeps edges free of dark fringes.
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            n = SS * SS
            a = acc[3] / n
            row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a) if acc[3] > 0 else (0, 0, 0, 0))
        rows.append(row)
    return rows


def button(symbol):
    s = 128
    return render(s, s, [
        (lambda x, y: box(x, y, 61, 61, 22), RIM, 0.9),
        (lambda x, y: box(x, y, 56, 56, 18), TILE, 0.8),
        (symbol, WHITE, 1.0),
    ])


def arrow(deg):
    # Points up before turning (counter-clockwise by deg): a wide head over a short thick shaft.
    def d(x, y):
        x, y = rotate(x, y, deg)
        head = triangle(x, y, (0, 38), (-34, -2), (34, -2))
        shaft = box(x, y + 20, 13, 20, 3)
        return min(head, shaft)
    return d


def propeller(x, y):
    d = circle(x, y, 11)
    for k in range(3):
        bx, by = rotate(x, y, 90 + k * 120)
        # A blade: an ellipse along its own x axis, out from the hub.
        ex, ey = (bx - 22) / 24, by / 9.5
        d = min(d, (math.hypot(ex, ey) - 1) * 9.5)
    return min(d, ring(x, y, 44, 5))


def brake(x, y):
    # A drilled brake disc with a thick pad pressed on each side of its rim.
    disc = circle(x, y, 29)
    for k in range(6):
        hx, hy = rotate(x, y, k * 60)
        disc = max(disc, -circle(hx - 18, hy, 4.5))
    disc = max(disc, -circle(x, y, 8))
    pads = min(arc(x, y, 41, 7, 0, 38), arc(x, y, 41, 7, 180, 38))
    return min(disc, pads)


def eye(x, y):
    # The change-view button: an eye, an almond outline (two crossing circles) round an iris.
    almond = max(circle(x, y - 30, 54), circle(x, y + 30, 54))
    iris = max(circle(x, y, 17), -circle(x, y, 7))
    return min(abs(almond) - 4.5, iris)


def knob():
    w, h = 128, 72
    layers = [
        (lambda x, y: box(x, y, 62, 34, 16), (0.25, 0.16, 0.02), 1.0),
        (lambda x, y: box(x, y, 58, 30, 13), AMBER, 1.0),
    ]
    for gx in (-24, -8, 8, 24):
        layers.append((lambda x, y, gx=gx: box(x - gx, y, 3, 20, 2), (0.45, 0.28, 0.03), 1.0))
    return render(w, h, layers)


def rod():
    w, h = 40, 200
    layers = [
        (lambda x, y: box(x, y, 19, 99, 9), (0.85, 0.88, 0.92), 0.85),
        (lambda x, y: box(x, y, 15, 95, 7), TILE, 0.85),
        (lambda x, y: box(x, y, 3, 84, 3), (0.02, 0.02, 0.03), 1.0),
    ]
    for k in range(7):
        ty = -78 + k * 26
        layers.append((lambda x, y, ty=ty: min(box(x - 10, y - ty, 3, 1.5), box(x + 10, y - ty, 3, 1.5)), WHITE, 0.8))
    # Full power at the top: a small plus; idle at the bottom: a small minus.
    layers.append((lambda x, y: min(box(x, y - 90, 5, 1.5), box(x, y - 90, 1.5, 5)), AMBER, 1.0))
    layers.append((lambda x, y: box(x, y + 90, 5, 1.5), AMBER, 1.0))
    return render(w, h, layers)


def guide():
    s = 64

    def head(x, y, grow=0.0):
        tip = triangle(x, y, (0, 28 + grow), (-24 - grow, -10 - grow * 0.5), (24 + grow, -10 - grow * 0.5))
        tail = box(x, y + 16, 8 + grow, 10 + grow, 2)
        return min(tip, tail)
    return render(s, s, [
        (lambda x, y: head(x, y, 3.0), (0.12, 0.08, 0.02), 0.9),
        (lambda x, y: head(x, y), AMBER, 1.0),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "throttle.png": button(propeller),
        "up.png": button(arrow(0)),
        "down.png": button(arrow(180)),
        "left.png": button(arrow(90)),
        "right.png": button(arrow(-90)),
        "brake.png": button(brake),
        "camera.png": button(eye),
        "gearknob.png": knob(),
        "gearrod.png": rod(),
        "guide.png": guide(),
    }
    for name, rows in pictures.items():
        write_png(os.path.join(OUT, name), len(rows[0]), len(rows), rows)
        print("wrote", os.path.normpath(os.path.join(OUT, name)))


if __name__ == "__main__":
    main()
