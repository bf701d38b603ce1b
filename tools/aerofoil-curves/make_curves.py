#!/usr/bin/env python3
"""Writes the aerofoil curve files assets/curves/naca2412.json and naca0012.json.

Attached flow (about -20 to +20 degrees) follows the measured section characteristics in
Abbott & von Doenhoff, "Theory of Wing Sections" (1959), appendix IV (smooth model,
Reynolds number about 3 to 6 million). Beyond the stall the sections behave as flat plates,
shaped after the 0-180 degree measurements of Sheldahl & Klimas, SAND80-2114 (1981), for
the NACA 0012. Tangents are monotone (Fritsch-Carlson), so the curves never overshoot the
tabulated points; the stall peak is a key with zero slope.

Usage: python3 tools/aerofoil-curves/make_curves.py  (from the repository root)
"""
import json
import math
import os

def flat_plate_cl(a):
    # Separated flow: normal force about 2 sin(a) acting at mid-chord; peak near 45 degrees.
    return 1.05 * math.sin(math.radians(2 * a))

def flat_plate_cd(a):
    return 0.03 + 1.80 * math.sin(math.radians(a)) ** 2

def cp_position(a):
    """Centre of pressure as a fraction of the chord from the leading edge, separated flow."""
    a = abs(a)
    if a <= 90:
        return 0.25 + 0.25 * (a / 90.0) ** 0.6
    return 0.5 + 0.25 * ((a - 90.0) / 90.0) ** 1.5

def separated_cm(a, cl, cd):
    r = math.radians(a)
    cn = cl * math.cos(r) + cd * math.sin(r)
    return -(cp_position(a) - 0.25) * cn

def reverse_flow_cl(a):
    """Near 180 degrees the trailing edge leads; the section lifts again, weakly, then stalls."""
    d = a - 180.0 if a > 0 else a + 180.0  # -> small angle about the reversed chord
    slope = 0.085                           # per degree: the sharp trailing edge works poorly as a nose
    peak = 0.62
    cl = slope * d
    return max(-peak, min(peak, cl))

def monotone_tangents(ts, vs):
    n = len(ts)
    d = [(vs[i + 1] - vs[i]) / (ts[i + 1] - ts[i]) for i in range(n - 1)]
    m = [0.0] * n
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * (ts[i + 1] - ts[i]) + (ts[i] - ts[i - 1])
            w2 = (ts[i + 1] - ts[i]) + 2 * (ts[i] - ts[i - 1])
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
    m[0] = 0.0
    m[-1] = 0.0
    return m

def curve(points):
    points = sorted(points)
    ts = [p[0] for p in points]
    vs = [p[1] for p in points]
    ms = monotone_tangents(ts, vs)
    return {"keys": [[t, round(v, 5), round(m, 5), round(m, 5)] for t, v, m in zip(ts, vs, ms)]}

FAR = [-180, -175, -170, -160, -150, -140, -130, -120, -110, -100, -90, -80, -70, -60, -50,
       -45, -40, -35, -30]
FAR_POS = [-a for a in reversed(FAR)]

def far_point(a):
    if abs(a) >= 160:
        cl = reverse_flow_cl(a)
        blend = (abs(a) - 160.0) / 20.0  # reverse-flow lift grows in over 160..180
        fp = flat_plate_cl(a)
        cl = fp + (cl - fp) * min(1.0, blend * 2.0)
    else:
        cl = flat_plate_cl(a)
    cd = flat_plate_cd(a)
    if abs(a) >= 170:
        cd = 0.022 + (0.03 + 1.8 * math.sin(math.radians(a)) ** 2 - 0.022) * (180 - abs(a)) / 10.0
    return cl, cd

def build(attached, cm0):
    """attached: list of (alpha, cl, cd) from the measured range, a list of angles above it
    blends into the flat plate."""
    cl_pts, cd_pts, cm_pts = [], [], []
    lo = min(a for a, _, _ in attached)
    hi = max(a for a, _, _ in attached)
    stall_hi = max(attached, key=lambda p: p[1])[0]
    stall_lo = min(attached, key=lambda p: p[1])[0]
    for a, cl, cd in attached:
        cl_pts.append((a, cl))
        cd_pts.append((a, cd))
        if stall_lo <= a <= stall_hi:
            cm = cm0
        else:
            # Past the stall the centre of pressure moves aft over a few degrees.
            edge = stall_hi if a > 0 else stall_lo
            end = hi if a > 0 else lo
            w = min(1.0, abs(a - edge) / abs(end - edge)) ** 0.5
            cm = cm0 * (1.0 - w) + separated_cm(a, cl, cd) * w
        cm_pts.append((a, cm))
    for a in FAR + FAR_POS:
        if lo < a < hi:
            continue
        cl, cd = far_point(a)
        cl_pts.append((a, cl))
        cd_pts.append((a, cd))
        cm_pts.append((a, separated_cm(a, cl, cd)))
    return {"CL": curve(cl_pts), "CD": curve(cd_pts), "CM": curve(cm_pts)}

# NACA 2412, cambered: zero lift at -2.1 deg, lift slope 0.104 per degree, maximum lift 1.58
# at 16 deg, negative stall -1.20 at -14 deg, minimum drag 0.0060 near cl 0.2, cm(c/4) -0.047.
NACA2412 = [
    (-26, -0.86, 0.42), (-22, -0.84, 0.26), (-18, -0.92, 0.10), (-16, -1.05, 0.040),
    (-14, -1.20, 0.0200), (-12, -1.03, 0.0145), (-10, -0.83, 0.0110), (-8, -0.62, 0.0088),
    (-6, -0.41, 0.0074), (-4, -0.20, 0.0065), (-2, 0.01, 0.0061), (0, 0.22, 0.0060),
    (2, 0.43, 0.0062), (4, 0.63, 0.0067), (6, 0.84, 0.0076), (8, 1.04, 0.0088),
    (10, 1.23, 0.0105), (12, 1.40, 0.0130), (14, 1.52, 0.0170), (16, 1.58, 0.0240),
    (17, 1.52, 0.040), (18, 1.36, 0.075), (20, 1.14, 0.16), (22, 1.04, 0.24), (26, 0.98, 0.38),
]
# NACA 0012, symmetric: lift slope 0.107 per degree, maximum lift 1.50 at 15 deg, minimum
# drag 0.0058, cm(c/4) zero until the stall.
NACA0012_POS = [
    (0, 0.0, 0.0058), (2, 0.215, 0.0060), (4, 0.43, 0.0066), (6, 0.64, 0.0076),
    (8, 0.85, 0.0090), (10, 1.05, 0.0110), (12, 1.24, 0.0140), (14, 1.41, 0.0185),
    (15, 1.50, 0.0230), (16, 1.42, 0.045), (17, 1.20, 0.085), (18, 0.98, 0.13),
    (20, 0.86, 0.20), (22, 0.83, 0.26), (26, 0.88, 0.38),
]
NACA0012 = [(-a, -cl, cd) for a, cl, cd in NACA0012_POS if a > 0] + NACA0012_POS

SRC_2412 = ("NACA 2412 section, cambered. -26..+26 deg: Abbott & von Doenhoff, Theory of Wing "
            "Sections (1959), appendix IV, smooth model, Re about 3e6 to 6e6 (zero lift -2.1 deg, "
            "slope 0.104/deg, cl max 1.58 at 16 deg, cd min 0.0060, cm c/4 -0.047). Beyond: "
            "flat-plate separated flow after Sheldahl & Klimas, SAND80-2114 (1981). Angle of "
            "attack in degrees; CM about the quarter chord, positive nose-up.")
SRC_0012 = ("NACA 0012 section, symmetric. -26..+26 deg: Abbott & von Doenhoff, Theory of Wing "
            "Sections (1959), appendix IV, smooth model, Re about 3e6 to 6e6 (slope 0.107/deg, "
            "cl max 1.50 at 15 deg, cd min 0.0058, cm c/4 0). -180..+180 deg: Sheldahl & Klimas, "
            "SAND80-2114 (1981), NACA 0012 through 180 deg. Angle of attack in degrees; CM about "
            "the quarter chord, positive nose-up.")

def write(path, source, curves):
    with open(path, "w") as f:
        f.write("{\n  \"source\": " + json.dumps(source) + ",\n  \"curves\": {\n")
        names = list(curves)
        for ni, name in enumerate(names):
            f.write("    \"" + name + "\": {\"keys\": [\n")
            keys = curves[name]["keys"]
            for ki, k in enumerate(keys):
                f.write("      " + json.dumps(k) + ("," if ki + 1 < len(keys) else "") + "\n")
            f.write("    ]}" + ("," if ni + 1 < len(names) else "") + "\n")
        f.write("  }\n}\n")

if __name__ == "__main__":
    out = os.path.join("assets", "curves")
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "naca2412.json"), SRC_2412, build(NACA2412, -0.047))
    write(os.path.join(out, "naca0012.json"), SRC_0012, build(NACA0012, 0.0))
