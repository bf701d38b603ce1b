#!/usr/bin/env python3
"""Writes the ten level scenes (assets/scenes/level1.json ... level10.json).

Each level is the shared level kit (runway, the five aeroplanes, HUD, counter, crash effects) plus
what makes it its own: the time of day, the ground (a LevelTerrain made from a few numbers), the
water, a route of rings and the explosive obstacles beside it. The route is given as legs from the
end of the runway (turn in degrees, right positive; length in metres; height above the water in
metres); every ring is checked for clearance above the ground, and every obstacle for its distance
from the route, so a level that would put a ring in a hill or a mast on the racing line is refused.

Run from the repository root: python3 tools/levels/make_levels.py
"""
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TARGETS = [2, 4, 6, 10, 12, 14, 13, 14, 12, 15]
WATER_Y = -10.0         # the water's surface, below the reach of the wings' ground-effect rays from the runway (top at 0)
TERRAIN_AT = (0.0, 2000.0)  # the terrain object's world x, z
TERRAIN_SIZE = 9000.0


# --- the same ground as LevelTerrain::heightAt -------------------------------------------------
def _u32(v):
    return v & 0xFFFFFFFF


def _hash(x, y, seed):
    h = _u32(_u32(x * 374761393) + _u32(y * 668265263) + _u32(seed * 2246822519))
    h = _u32((h ^ (h >> 13)) * 1274126177)
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def _noise(x, y, seed):
    fx0, fy0 = math.floor(x), math.floor(y)
    ix, iy = int(fx0), int(fy0)
    fx, fy = x - fx0, y - fy0
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = _hash(ix, iy, seed), _hash(ix + 1, iy, seed)
    c, d = _hash(ix, iy + 1, seed), _hash(ix + 1, iy + 1, seed)
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy


def _fbm(x, y, seed):
    v, amp, f = 0.0, 0.5, 1.0
    for i in range(4):
        v += amp * _noise(x * f, y * f, seed + i)
        amp *= 0.5
        f *= 2.0
    return (v / 0.9375) * 2.0 - 1.0


def _smooth(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def ground(t, wx, wz):
    """Ground height at world x, z for terrain settings t."""
    x, z = wx - TERRAIN_AT[0], wz - TERRAIN_AT[1]
    h = t["baseHeight"] + t["noiseHeight"] * _fbm(x / t["noiseScale"], z / t["noiseScale"], t["seed"])
    for hill in t.get("hills", []):
        dx, dz = x - hill["centre"][0], z - hill["centre"][1]
        h += hill["height"] * math.exp(-(dx * dx + dz * dz) / (hill["radius"] ** 2))
    sd = t.get("seaDirection", [0, 0])
    n = math.hypot(*sd)
    if n > 1e-5:
        out = ((x - t["seaPoint"][0]) * sd[0] + (z - t["seaPoint"][1]) * sd[1]) / n
        h -= t.get("seaDepth", 30) * _smooth(-0.5 * t.get("shoreWidth", 250), 0.5 * t.get("shoreWidth", 250), out)
    fc, fh = t["flatCentre"], t["flatHalfSize"]
    ox = max(abs(x - fc[0]) - fh[0], 0.0)
    oz = max(abs(z - fc[1]) - fh[1], 0.0)
    return h * _smooth(0.0, max(t["flatBlend"], 1.0), math.hypot(ox, oz))


def to_terrain(wx, wz):
    return [round(wx - TERRAIN_AT[0], 1), round(wz - TERRAIN_AT[1], 1)]


# --- routes ---------------------------------------------------------------------------------
def route(legs, start=(0.0, 1250.0), heading=0.0):
    """Ring positions and headings from legs (turn, length, height)."""
    x, z = start
    out = []
    for turn, length, height in legs:
        heading += turn
        x += length * math.sin(math.radians(heading))
        z += length * math.cos(math.radians(heading))
        out.append((x, height, z, heading))
    return out


def distance_to_route(px, pz, rings, start=(0.0, 1250.0)):
    best = 1e9
    prev = start
    for (x, _, z, _) in rings:
        ax, az = prev
        bx, bz = x, z
        vx, vz = bx - ax, bz - az
        L2 = vx * vx + vz * vz
        t = 0 if L2 == 0 else min(max(((px - ax) * vx + (pz - az) * vz) / L2, 0), 1)
        best = min(best, math.hypot(px - (ax + t * vx), pz - (az + t * vz)))
        prev = (x, z)
    return best


def beside(rings, index, side, offset, along=0.5, start=(0.0, 1250.0)):
    """A point `offset` metres to the right (side +1) or left (-1) of the leg into ring `index`."""
    ax, az = (start if index == 0 else (rings[index - 1][0], rings[index - 1][2]))
    bx, bz = rings[index][0], rings[index][2]
    px, pz = ax + (bx - ax) * along, az + (bz - az) * along
    dx, dz = bx - ax, bz - az
    n = math.hypot(dx, dz)
    rx, rz = dz / n, -dx / n
    return px + side * offset * rx, pz + side * offset * rz


# --- the ten levels -----------------------------------------------------------------------
def terrain(**kw):
    t = {
        "sandHeight": WATER_Y + 4, "size": [TERRAIN_SIZE, TERRAIN_SIZE], "samples": 181, "baseHeight": 3, "noiseHeight": 10,
        "noiseScale": 600, "seed": 1,
        "flatCentre": to_terrain(0, 600), "flatHalfSize": [90, 720], "flatBlend": 250,
    }
    t.update(kw)
    return t


LEVELS = [
    dict(  # 1: a green morning, two rings straight ahead.
        comment="Morning over green meadows with a pond: two rings straight on from the runway.",
        sky=dict(skyZenith=[0.30, 0.52, 0.85, 1], skyHorizon=[0.78, 0.86, 0.94, 1], fogColor=[0.78, 0.85, 0.93, 1],
                 fogStart=900, fogEnd=5500, ambient=[0.42, 0.45, 0.5, 1]),
        sun=dict(rotation=[35, -40, 0], color=[1.0, 0.95, 0.85, 1], intensity=1.05),
        terrain=terrain(seed=3, hills=[dict(centre=to_terrain(-900, 2600), radius=500, height=60),
                                       dict(centre=to_terrain(700, 2900), radius=260, height=-14)]),
        water=[0.25, 0.42, 0.55, 1],
        legs=[(0, 700, 45), (0, 800, 60)],
        obstacles=[("fuel-tank", "ground", (-70, 300)), ("fuel-tank", "ground", (-70, 330))],
    ),
    dict(  # 2: midday farmland, gentle turns.
        comment="Midday farmland: four rings in a gentle curve to the right and back.",
        sky=dict(skyZenith=[0.22, 0.46, 0.86, 1], skyHorizon=[0.72, 0.83, 0.95, 1], fogColor=[0.75, 0.83, 0.93, 1],
                 fogStart=1000, fogEnd=6000, ambient=[0.45, 0.47, 0.5, 1]),
        sun=dict(rotation=[62, 20, 0], color=[1, 0.98, 0.92, 1], intensity=1.1),
        terrain=terrain(seed=8, noiseHeight=14, grassColor=[0.42, 0.52, 0.22, 1],
                        hills=[dict(centre=to_terrain(1800, 2600), radius=600, height=90),
                               dict(centre=to_terrain(-400, 3600), radius=350, height=-16)]),
        water=[0.22, 0.40, 0.50, 1],
        legs=[(0, 700, 50), (25, 800, 60), (25, 800, 55), (-30, 800, 50)],
        obstacles=[("fuel-tank", "ground", (70, 250)), ("tower", "beside", (2, 1, 160))],
    ),
    dict(  # 3: the coast, a sea crossing.
        comment="A sandy coast in bright sun: six rings out over the sea and back to land.",
        sky=dict(skyZenith=[0.18, 0.45, 0.88, 1], skyHorizon=[0.80, 0.90, 0.98, 1], fogColor=[0.80, 0.88, 0.96, 1],
                 fogStart=1200, fogEnd=6500, ambient=[0.47, 0.5, 0.54, 1]),
        sun=dict(rotation=[55, 60, 0], color=[1, 0.97, 0.9, 1], intensity=1.15),
        terrain=terrain(seed=11, sandHeight=WATER_Y + 7, sandColor=[0.86, 0.80, 0.60, 1], grassColor=[0.40, 0.55, 0.25, 1],
                        seaPoint=to_terrain(0, 2300), seaDirection=[0.2, 1], seaDepth=40, shoreWidth=300),
        water=[0.10, 0.40, 0.58, 1],
        legs=[(0, 700, 45), (0, 800, 40), (30, 800, 35), (40, 800, 35), (50, 800, 40), (40, 800, 50)],
        obstacles=[("fuel-tank", "ground", (-70, 300)), ("tower", "beside", (1, -1, 150))],
    ),
    dict(  # 4: afternoon hills, masts.
        comment="Afternoon among rolling hills: ten rings winding between the valleys, radio masts beside the route.",
        sky=dict(skyZenith=[0.25, 0.45, 0.80, 1], skyHorizon=[0.85, 0.82, 0.78, 1], fogColor=[0.82, 0.80, 0.76, 1],
                 fogStart=900, fogEnd=5000, ambient=[0.42, 0.42, 0.44, 1]),
        sun=dict(rotation=[32, 120, 0], color=[1, 0.9, 0.75, 1], intensity=1.05),
        terrain=terrain(seed=21, noiseHeight=25, noiseScale=700, rockHeight=110,
                        hills=[dict(centre=to_terrain(-1300, 2500), radius=500, height=130),
                               dict(centre=to_terrain(2100, 4600), radius=600, height=150),
                               dict(centre=to_terrain(300, 5200), radius=300, height=-20)]),
        water=[0.2, 0.35, 0.45, 1],
        legs=[(0, 700, 60), (20, 700, 60), (35, 700, 55), (-45, 700, 60), (-45, 700, 65), (-30, 700, 60),
              (70, 700, 55), (80, 700, 60), (60, 700, 60), (45, 700, 55)],
        obstacles=[("tower", "beside", (3, 1, 120)), ("tower", "beside", (5, -1, 120)), ("tower", "beside", (8, 1, 120)),
                   ("fuel-tank", "ground", (75, 350))],
    ),
    dict(  # 5: golden evening, a lake and balloons.
        comment="Golden evening over a big lake: twelve rings around the water with gas balloons along the way.",
        sky=dict(skyZenith=[0.28, 0.36, 0.62, 1], skyHorizon=[0.98, 0.72, 0.45, 1], fogColor=[0.95, 0.72, 0.52, 1],
                 fogStart=800, fogEnd=4800, ambient=[0.52, 0.45, 0.42, 1]),
        sun=dict(rotation=[14, -70, 0], color=[1, 0.72, 0.45, 1], intensity=1.2),
        terrain=terrain(seed=33, noiseHeight=14, grassColor=[0.44, 0.52, 0.25, 1],
                        hills=[dict(centre=to_terrain(-600, 3200), radius=900, height=-40),
                               dict(centre=to_terrain(1600, 2000), radius=500, height=110)]),
        water=[0.18, 0.30, 0.42, 1],
        legs=[(0, 700, 50), (-30, 650, 45), (-40, 650, 40), (-50, 650, 35), (-50, 650, 35), (-45, 650, 40),
              (-40, 650, 45), (60, 650, 50), (60, 650, 50), (50, 650, 45), (45, 650, 40), (40, 650, 40)],
        obstacles=[("balloon", "beside", (2, 1, 110, 45)), ("balloon", "beside", (6, -1, 110, 40)),
                   ("balloon", "beside", (9, 1, 110, 45)), ("tower", "beside", (11, -1, 130))],
    ),
    dict(  # 6: desert canyon, low passes.
        comment="A hazy desert at noon: fourteen rings low along a dry canyon between red rock walls.",
        sky=dict(skyZenith=[0.35, 0.52, 0.78, 1], skyHorizon=[0.92, 0.84, 0.70, 1], fogColor=[0.9, 0.82, 0.68, 1],
                 fogStart=700, fogEnd=4200, ambient=[0.42, 0.4, 0.38, 1]),
        sun=dict(rotation=[70, 40, 0], color=[1, 0.93, 0.8, 1], intensity=0.95),
        terrain=terrain(seed=44, noiseHeight=18, baseHeight=4, sandHeight=60, sandColor=[0.72, 0.58, 0.42, 1],
                        grassColor=[0.64, 0.45, 0.30, 1], rockColor=[0.60, 0.32, 0.20, 1], rockHeight=70,
                        hills=[dict(centre=to_terrain(-360, 2500), radius=180, height=150),
                               dict(centre=to_terrain(360, 2700), radius=180, height=160),
                               dict(centre=to_terrain(-440, 3150), radius=170, height=130),
                               dict(centre=to_terrain(480, 3450), radius=170, height=140),
                               dict(centre=to_terrain(-700, 5600), radius=400, height=180),
                               dict(centre=to_terrain(2100, 3500), radius=450, height=150)]),
        water=[0.25, 0.35, 0.35, 1],
        legs=[(0, 650, 35), (0, 650, 30), (0, 650, 30), (15, 650, 30), (-30, 650, 32), (20, 650, 30),
              (55, 650, 35), (55, 650, 35), (55, 650, 35), (50, 650, 35), (45, 650, 32), (45, 650, 30),
              (-30, 650, 30), (-30, 650, 35)],
        obstacles=[("fuel-tank", "beside", (1, 1, 95)), ("fuel-tank", "beside", (2, -1, 95)),
                   ("tower", "beside", (5, 1, 110)), ("tower", "beside", (9, -1, 110)), ("fuel-tank", "beside", (12, 1, 95))],
    ),
    dict(  # 7: dusk over islands, the tightest turns.
        comment="Dusk over a chain of islands: thirteen rings with the tightest turns of the game, low over the sea.",
        sky=dict(skyZenith=[0.16, 0.14, 0.36, 1], skyHorizon=[0.80, 0.45, 0.50, 1], fogColor=[0.55, 0.38, 0.46, 1],
                 fogStart=700, fogEnd=4200, ambient=[0.46, 0.41, 0.5, 1]),
        sun=dict(rotation=[8, 100, 0], color=[1, 0.6, 0.5, 1], intensity=1.15),
        terrain=terrain(seed=55, noiseHeight=16, sandHeight=WATER_Y + 6, grassColor=[0.34, 0.50, 0.30, 1],
                        seaPoint=to_terrain(0, 1850), seaDirection=[0, 1], seaDepth=45, shoreWidth=200,
                        hills=[dict(centre=to_terrain(700, 3300), radius=250, height=75),
                               dict(centre=to_terrain(-500, 4300), radius=220, height=65),
                               dict(centre=to_terrain(900, 5000), radius=260, height=80)]),
        water=[0.22, 0.30, 0.50, 1],
        legs=[(0, 650, 40), (0, 600, 30), (70, 600, 28), (80, 600, 28), (-80, 600, 30), (-90, 600, 30),
              (-80, 600, 28), (85, 600, 30), (85, 600, 30), (75, 600, 28), (-70, 600, 30), (-80, 600, 32),
              (-75, 600, 35)],
        obstacles=[("balloon", "beside", (3, 1, 100, 30)), ("balloon", "beside", (6, -1, 100, 30)),
                   ("balloon", "beside", (10, 1, 100, 30))],
    ),
    dict(  # 8: alpine valleys, big height changes.
        comment="A cold clear day in the mountains: fourteen rings up and down a snowy valley with an alpine lake.",
        sky=dict(skyZenith=[0.14, 0.34, 0.78, 1], skyHorizon=[0.75, 0.85, 0.96, 1], fogColor=[0.80, 0.87, 0.95, 1],
                 fogStart=1200, fogEnd=7000, ambient=[0.45, 0.5, 0.58, 1]),
        sun=dict(rotation=[40, 160, 0], color=[0.95, 0.97, 1, 1], intensity=1.1),
        terrain=terrain(seed=66, noiseHeight=30, noiseScale=800, rockHeight=90, snowHeight=200,
                        grassColor=[0.28, 0.42, 0.26, 1],
                        hills=[dict(centre=to_terrain(-1500, 2500), radius=700, height=380),
                               dict(centre=to_terrain(1700, 3000), radius=700, height=420),
                               dict(centre=to_terrain(-1000, 5200), radius=700, height=360),
                               dict(centre=to_terrain(3100, 6200), radius=700, height=400),
                               dict(centre=to_terrain(300, 4300), radius=400, height=-35)]),
        water=[0.16, 0.36, 0.46, 1],
        legs=[(0, 650, 60), (0, 650, 90), (15, 650, 120), (15, 650, 140), (-20, 650, 120), (-20, 650, 90),
              (40, 650, 70), (60, 650, 60), (60, 650, 70), (50, 650, 100), (40, 650, 120), (-20, 650, 110),
              (-30, 650, 90), (-20, 650, 70)],
        obstacles=[("tower", "beside", (3, 1, 120)), ("tower", "beside", (8, -1, 120)), ("balloon", "beside", (11, 1, 120, 110))],
    ),
    dict(  # 9: overcast sea, low and between masts.
        comment="An overcast grey day on a windy coast: twelve rings low over the sea, between radio masts and balloons.",
        sky=dict(skyZenith=[0.45, 0.5, 0.56, 1], skyHorizon=[0.70, 0.73, 0.76, 1], fogColor=[0.66, 0.69, 0.72, 1],
                 fogStart=500, fogEnd=3600, ambient=[0.48, 0.5, 0.52, 1]),
        sun=dict(rotation=[50, -120, 0], color=[0.85, 0.87, 0.9, 1], intensity=0.8),
        terrain=terrain(seed=77, noiseHeight=12, sandHeight=WATER_Y + 7, grassColor=[0.32, 0.44, 0.30, 1], rockColor=[0.4, 0.4, 0.42, 1],
                        seaPoint=to_terrain(0, 1900), seaDirection=[-0.3, 1], seaDepth=40, shoreWidth=260,
                        hills=[dict(centre=to_terrain(1200, 3600), radius=300, height=70)]),
        water=[0.20, 0.28, 0.32, 1],
        legs=[(0, 650, 35), (0, 650, 25), (-40, 650, 22), (-50, 650, 22), (-50, 650, 24), (60, 650, 25),
              (70, 650, 25), (70, 650, 24), (60, 650, 22), (-50, 650, 25), (-60, 650, 28), (-50, 650, 30)],
        obstacles=[("tower", "beside", (2, 1, 90)), ("tower", "beside", (4, -1, 90)), ("tower", "beside", (7, 1, 90)),
                   ("balloon", "beside", (9, -1, 90, 25)), ("tower", "beside", (11, 1, 90))],
    ),
    dict(  # 10: sunset finale.
        comment="The finale at sunset: fifteen rings over the sea, between the peaks of an island and past masts and balloons.",
        sky=dict(skyZenith=[0.22, 0.24, 0.52, 1], skyHorizon=[1.0, 0.58, 0.32, 1], fogColor=[0.9, 0.55, 0.38, 1],
                 fogStart=700, fogEnd=4600, ambient=[0.5, 0.42, 0.42, 1]),
        sun=dict(rotation=[6, -100, 0], color=[1, 0.6, 0.35, 1], intensity=1.1),
        terrain=terrain(seed=99, noiseHeight=20, sandHeight=WATER_Y + 6, rockHeight=80, snowHeight=170,
                        grassColor=[0.40, 0.50, 0.26, 1],
                        seaPoint=to_terrain(0, 2000), seaDirection=[0, 1], seaDepth=45, shoreWidth=250,
                        hills=[dict(centre=to_terrain(-1750, 3500), radius=260, height=220),
                               dict(centre=to_terrain(1400, 3000), radius=250, height=90)]),
        water=[0.25, 0.32, 0.50, 1],
        legs=[(0, 650, 40), (0, 650, 30), (40, 650, 28), (50, 650, 30), (-60, 650, 35), (-70, 650, 45),
              (-60, 650, 60), (-50, 650, 60), (70, 650, 45), (80, 650, 35), (70, 650, 30), (-60, 650, 28),
              (-70, 650, 30), (-60, 650, 35), (-40, 650, 40)],
        obstacles=[("tower", "beside", (2, 1, 100)), ("balloon", "beside", (5, -1, 100, 40)),
                   ("tower", "beside", (8, 1, 100)), ("balloon", "beside", (11, -1, 100, 30)),
                   ("tower", "beside", (13, 1, 100))],
    ),
]


def r1(v):
    return round(v, 1)


def build(n, L):
    t = L["terrain"]
    rings = route(L["legs"])
    assert len(rings) >= TARGETS[n - 1], f"level {n}: {len(rings)} rings for a target of {TARGETS[n - 1]}"
    problems = []
    objs = []
    objs.append({"prefab": "prefabs/level/level-kit.json", "overrides": [
        {"path": "Objectives", "type": "LevelTargetmanager", "fields": {"LevelTarget": TARGETS[n - 1]}}]})
    # The five aeroplanes stand at the threshold as roots of the scene: the flight model looks for
    # its aircraft at the root of its tree. Only one is ever active after the first frame.
    for slot in range(1, 6):
        objs.append({"prefab": f"prefabs/level/slot{slot}.json", "position": [0, 1.6, 15]})
    objs.append({"name": "Environment", "behaviours": [dict(type="SceneEnvironment", **L["sky"])]})
    objs.append({"name": "Sun", "rotation": L["sun"]["rotation"], "behaviours": [
        {"type": "Light", "color": L["sun"]["color"], "intensity": L["sun"]["intensity"]}]})
    objs.append({"name": "Terrain", "position": [TERRAIN_AT[0], 0, TERRAIN_AT[1]],
                 "behaviours": [dict(type="LevelTerrain", water="Water", **t),
                                {"type": "MeshRenderer", "material": "materials/level/ground.json"}]})
    objs.append({"name": "Water", "tag": "WaterEffect", "position": [TERRAIN_AT[0], WATER_Y, TERRAIN_AT[1]], "behaviours": [
        {"type": "MeshFilter", "shape": "Plane", "size": [TERRAIN_SIZE * 1.6, 1, TERRAIN_SIZE * 1.6]},
        {"type": "MeshRenderer", "material": "materials/level/water.json", "color": L["water"]},
        {"type": "BoxCollider", "size": [TERRAIN_SIZE * 1.6, 20, TERRAIN_SIZE * 1.6], "center": [0, -10, 0]}]})
    ring_objs = []
    for i, (x, h, z, heading) in enumerate(rings):
        g = max(ground(t, x, z), WATER_Y)
        if h - 10 < g + 8:
            problems.append(f"ring {i + 1} at ({x:.0f}, {z:.0f}) is {h - g:.0f} m above the ground")
        # Clearance along the leg into the ring.
        px, pz = (0.0, 1250.0) if i == 0 else (rings[i - 1][0], rings[i - 1][2])
        ph = 60.0 if i == 0 else rings[i - 1][1]
        for k in range(1, 20):
            f = k / 20
            gx, gz, gh = px + (x - px) * f, pz + (z - pz) * f, ph + (h - ph) * f
            if gh < max(ground(t, gx, gz), WATER_Y) + 12:
                problems.append(f"leg into ring {i + 1} passes {gh - ground(t, gx, gz):.0f} m over the ground")
                break
        if abs(x) > TERRAIN_SIZE / 2 - 500 or abs(z - TERRAIN_AT[1]) > TERRAIN_SIZE / 2 - 500:
            problems.append(f"ring {i + 1} near the edge of the world")
        # The ring's place on the route: the target guide points along it.
        ring_objs.append({"prefab": "prefabs/level/ring.json", "name": f"Ring{i + 1:02d}",
                          "position": [r1(x), r1(h), r1(z)], "rotation": [0, r1(heading), 0],
                          "behaviours": [{"type": "RouteStop", "order": i + 1}]})
    objs.append({"name": "Route", "children": ring_objs})
    obs = []
    for k, (kind, how, args) in enumerate(L["obstacles"]):
        if how == "ground":
            x, z = args
        else:
            x, z = beside(rings, args[0], args[1], args[2])
            d = distance_to_route(x, z, rings)
            if d < 80:
                problems.append(f"{kind} {k + 1} only {d:.0f} m from the route")
        g = max(ground(t, x, z), WATER_Y)
        y = g - 0.3 if kind != "balloon" else (args[3] if len(args) > 3 else 40)
        if kind == "balloon" and y - 7 < g + 15:
            problems.append(f"balloon {k + 1} too near the ground")
        name = {"fuel-tank": "FuelTank", "tower": "Mast", "balloon": "Balloon"}[kind]
        obs.append({"prefab": f"prefabs/level/{kind}.json", "name": f"{name}{k + 1}", "position": [r1(x), r1(y), r1(z)]})
    objs.append({"name": "Obstacles", "children": obs})
    if n == 1:
        # The first level waits behind its help card until the player has read it.
        objs.append({"prefab": "prefabs/overlays/help-popup.json"})
    if problems:
        for p in problems:
            print(f"level {n}: {p}", file=sys.stderr)
    return {"_comment": f"Level {n}. {L['comment']} Written by tools/levels/make_levels.py.", "objects": objs}, problems


def dump(doc):
    # One object per line keeps the files small and readable.
    lines = ["{", f' "_comment": {json.dumps(doc["_comment"])},', ' "objects": [']
    objs = doc["objects"]
    for i, o in enumerate(objs):
        if "children" in o and o["children"]:
            head = {k: v for k, v in o.items() if k != "children"}
            s = json.dumps(head)[:-1] + ', "children": [\n'
            s += ",\n".join("   " + json.dumps(c) for c in o["children"]) + "\n  ]}"
        else:
            s = json.dumps(o)
        lines.append("  " + s + ("," if i + 1 < len(objs) else ""))
    lines += [" ]", "}"]
    return "\n".join(lines) + "\n"


def main():
    bad = False
    for n, L in enumerate(LEVELS, start=1):
        doc, problems = build(n, L)
        bad = bad or bool(problems)
        with open(os.path.join(ROOT, "assets", "scenes", f"level{n}.json"), "w") as f:
            f.write(dump(doc))
    if bad and "--force" not in sys.argv:
        sys.exit("some levels have problems (written anyway; --force silences this)")


if __name__ == "__main__":
    main()
