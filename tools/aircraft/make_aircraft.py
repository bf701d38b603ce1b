#!/usr/bin/env python3
"""Writes the aeroplane prefabs and their models:

    assets/prefabs/sports.json, biplane.json, racer.json, twin.json   the four aeroplanes built here
    assets/prefabs/trainer.json                                       gets its model, cockpit and sounds
    assets/prefabs/parts/propeller.json, wheel.json, cockpit.json     pieces the five share
    assets/meshes/aircraft/*.obj                                      generated meshes
    assets/materials/aircraft/prop-disc.json                          the fast propeller's blur

Run from the repository root: python3 tools/aircraft/make_aircraft.py
The trainer's flight figures (body, wings, engine, wheels) are left exactly as they are; only
objects and fields that draw, sound or animate are added to it.

Units: metres, kilograms, newtons, degrees. Axes: x right, y up, z forward."""

import copy
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meshes  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
MESH_DIR = "meshes/aircraft"
LAYER = 8  # the aeroplanes' layer; the ground-effect probes look only at layer 0


# ---------------------------------------------------------------------------------------------- math

# The model's one planar shadow on the level's "ShadowPlane", under its first directional light.
SHADOW_RIG = {"type": "PlanarShadowRig"}

def rot_euler(v, e):
    """Turns v by Euler angles e (degrees): roll about z, then pitch about x, then yaw about y."""
    x, y, z = v
    ax, ay, az = (math.radians(a) for a in e)
    x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    return (x, y, z)


def add(a, b):
    return tuple(p + q for p, q in zip(a, b))


def r3(v):
    return [round(c, 4) for c in v]


# ------------------------------------------------------------------------------------------- writing

def write_text(rel, text):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def dumps(v, indent=0):
    """JSON the way the prefabs are written: two spaces a level, lists of numbers (or of lists of
    numbers) on one line."""
    pad, inner = "  " * indent, "  " * (indent + 1)
    flat = lambda x: not isinstance(x, (dict, list)) or (isinstance(x, list) and all(
        not isinstance(y, (dict, list)) for y in x))
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = ",\n".join("%s%s: %s" % (inner, json.dumps(k), dumps(x, indent + 1)) for k, x in v.items())
        return "{\n%s\n%s}" % (items, pad)
    if isinstance(v, list):
        if all(flat(x) for x in v):
            return "[" + ", ".join(dumps(x) for x in v) + "]"
        return "[\n%s\n%s]" % (",\n".join(inner + dumps(x, indent + 1) for x in v), pad)
    return json.dumps(v)


def write_json(rel, doc):
    write_text(rel, dumps(doc) + "\n")


def write_mesh(name, mesh):
    write_text("%s/%s.obj" % (MESH_DIR, name), mesh.obj(name))
    return "%s/%s.obj" % (MESH_DIR, name)


# ---------------------------------------------------------------------------------- scene-data bits

def curve(points, smooth=True):
    c = {"keys": [[x, y, 0, 0] for x, y in points]}
    if smooth:
        c["smooth"] = True
    return c


LINEAR = {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}
# Soft about the centre and full at the end (about input squared): fine corrections at speed, the
# whole deflection on a button.
EXPO = {"keys": [[0, 0, 0, 0], [1, 1, 2, 2]]}


def mesh_object(name, mesh, color, position=(0, 0, 0), rotation=None, scale=None, material=None):
    o = {"name": name, "position": r3(position)}
    if rotation:
        o["rotation"] = r3(rotation)
    if scale:
        o["scale"] = r3(scale)
    renderer = {"type": "MeshRenderer", "color": color}
    if material:
        renderer["material"] = material
    o["behaviours"] = [{"type": "MeshFilter", "mesh": mesh}, renderer]
    return o


def shape_object(name, shape, color, position=(0, 0, 0), rotation=None, scale=None, **fields):
    o = {"name": name, "position": r3(position)}
    if rotation:
        o["rotation"] = r3(rotation)
    if scale:
        o["scale"] = r3(scale)
    f = {"type": "MeshFilter", "shape": shape}
    f.update({k: (r3(v) if isinstance(v, (list, tuple)) else v) for k, v in fields.items()})
    o["behaviours"] = [f, {"type": "MeshRenderer", "color": color}]
    return o


def strut(name, a, b, thickness, color):
    """A thin box from point a to point b (both in the parent's frame)."""
    d = tuple(q - p for p, q in zip(a, b))
    length = math.sqrt(sum(c * c for c in d))
    mid = tuple((p + q) / 2 for p, q in zip(a, b))
    # Turn the box's y axis onto d: pitch about x, then yaw about y.
    horiz = math.hypot(d[0], d[2])
    pitch = math.degrees(math.atan2(horiz, d[1]))
    yaw = math.degrees(math.atan2(d[0], d[2]))
    return shape_object(name, "Box", color, mid, rotation=(pitch, yaw, 0), size=(thickness, length, thickness))


# --------------------------------------------------------------------------------------- shared parts

def write_parts():
    write_mesh("prop-2blade", meshes.blades(2, 1.0))
    write_mesh("prop-3blade", meshes.blades(3, 1.0, root_chord=0.14, tip_chord=0.07))
    write_mesh("prop-disc", meshes.disc(1.0))
    # The blur disc's picture (clear hub, smeared blades, painted tip ring) is drawn by
    # tools/effect-pictures/make_particles.py; unlit, so it reads the same from in front, from behind
    # (the cockpit) and against the sun.
    write_json("materials/aircraft/prop-disc.json", {
        "shader": "Unlit", "blend": "Transparent", "doubleSided": True, "texture": "textures/aircraft/prop-disc.png"})
    write_json("materials/aircraft/canopy-glass.json", {
        "shader": "Lit", "blend": "Transparent", "doubleSided": True, "color": [0.45, 0.45, 0.47, 0.2]})

    write_json("prefabs/parts/propeller.json", {
        "_comment": "A propeller at the front of an engine: the pivot spins about its z axis (the engine "
                    "turns it); the blades show up to the engine's fast-propeller speed and the blur disc "
                    "above it. The blades reach 1 m: scale the instance to the propeller's radius. Point "
                    "the engine's AnimatedPropellerPivot, SlowPropeller and FastPropeller at Pivot, "
                    "Pivot/Slow and Pivot/Fast.",
        "root": {
            "name": "Propeller",
            "children": [{
                "name": "Pivot",
                "children": [
                    shape_object("Spinner", "Sphere", "#d8d8d8", (0, 0, 0.02), scale=(1, 1, 1.8),
                                 radius=0.1, segments=16),
                    mesh_object("Slow", "%s/prop-2blade.obj" % MESH_DIR, "#2a2a2c"),
                    mesh_object("Fast", "%s/prop-disc.obj" % MESH_DIR, [1, 1, 1, 1],
                                material="materials/aircraft/prop-disc.json"),
                ],
            }],
        },
    })

    write_json("prefabs/parts/wheel.json", {
        "_comment": "A landing-gear wheel: the suspension and tyre (WheelCollider), its rolling sound and "
                    "its brake on the Brake button. The tyre model hangs where the wheel rests on the "
                    "ground; an instance moves it (Tyre position) and sizes it (Tyre scale: diameter, "
                    "width) to match its WheelCollider settings.",
        "root": {
            "name": "Wheel",
            "layer": LAYER,
            "behaviours": [
                {"type": "WheelCollider"},
                {"type": "WheelAudio", "WheelRollClip": "sounds/wheel-roll.wav", "RPMForMaxVolume": 1200,
                 "MaxVolume": 0.3},
                {"type": "WheelBrake", "BrakeTorque": 1500, "Controller": {"ButtonName": "Brake"}},
            ],
            "children": [{
                "name": "Tyre",
                "position": [0, -0.2, 0],
                "scale": [0.5, 0.5, 0.5],
                "children": [
                    shape_object("Rubber", "Cylinder", "#1e1e1e", rotation=(0, 0, 90), radius=0.5, height=0.32,
                                 segments=20),
                    shape_object("Hub", "Cylinder", "#b8b8b8", rotation=(0, 0, 90), radius=0.26, height=0.36,
                                 segments=12),
                ],
            }],
        },
    })

    write_json("prefabs/parts/cockpit.json", {
        "_comment": "The pilot's controls, seen from a seat 0.6 m behind the panel: the control column "
                    "slides back for nose up and turns for roll, the pedals slide for yaw, the throttle "
                    "lever at the left tilts forward with power. The instance sits on the cockpit floor "
                    "below the pilot's eye (its floor plate and the firewall under the panel hide the "
                    "ground beneath the cabin); point ThrottleLever's controller at the engine's throttle "
                    "latch (Reflected ThrottleLatch: forward at full power, back at idle).",
        "root": {
            "name": "Cockpit",
            "children": [
                # The cabin's floor and the firewall under the panel: without them the runway shows
                # through the cockpit's open bottom.
                shape_object("Floor", "Box", "#2b2e33", (0, 0.0, 0.1), size=(0.86, 0.03, 1.5)),
                shape_object("Firewall", "Box", "#26292d", (0, 0.31, 0.72), size=(0.86, 0.62, 0.03)),
                shape_object("Seat", "Box", "#3b3430", (0, 0.25, -0.25), size=(0.46, 0.12, 0.46)),
                shape_object("SeatBack", "Box", "#3b3430", (0, 0.58, -0.5), rotation=(-12, 0, 0),
                             size=(0.46, 0.62, 0.1)),
                {
                    "name": "Yoke",
                    "position": [0, 0.64, 0.42],
                    "behaviours": [{
                        "type": "Yoke",
                        "MaxPitchTranslationMeters": 0.08,
                        "MaxRollDeflectionDegrees": 45,
                        "PitchAxis": [0, 0, -1],
                        "RollAxis": [0, 0, -1],
                        "PitchController": {"AxisName": "Pitch"},
                        "RollController": {"AxisName": "Roll"},
                    }],
                    "children": [
                        shape_object("Shaft", "Cylinder", "#1c1c1c", (0, 0, 0.18), rotation=(90, 0, 0),
                                     radius=0.018, height=0.36, segments=10),
                        shape_object("Hub", "Box", "#262626", (0, 0, 0), size=(0.06, 0.06, 0.04)),
                        shape_object("Bar", "Box", "#262626", (0, -0.01, 0), size=(0.26, 0.03, 0.025)),
                        shape_object("GripLeft", "Capsule", "#3a3a3a", (-0.13, 0.03, 0), radius=0.016,
                                     height=0.1, segments=10),
                        shape_object("GripRight", "Capsule", "#3a3a3a", (0.13, 0.03, 0), radius=0.016,
                                     height=0.1, segments=10),
                    ],
                },
                {
                    "name": "PedalLeft",
                    "position": [-0.13, 0.12, 0.55],
                    "behaviours": [{"type": "RudderPedal", "TranslateAxis": [0, 0, -1], "DeflectionMeters": 0.06,
                                    "Controller": {"AxisName": "Yaw"}}],
                    "children": [shape_object("Plate", "Box", "#4a4a4a", rotation=(-60, 0, 0),
                                              size=(0.09, 0.16, 0.02))],
                },
                {
                    "name": "PedalRight",
                    "position": [0.13, 0.12, 0.55],
                    "behaviours": [{"type": "RudderPedal", "TranslateAxis": [0, 0, 1], "DeflectionMeters": 0.06,
                                    "Controller": {"AxisName": "Yaw"}}],
                    "children": [shape_object("Plate", "Box", "#4a4a4a", rotation=(-60, 0, 0),
                                              size=(0.09, 0.16, 0.02))],
                },
                shape_object("Quadrant", "Box", "#2a2a2a", (-0.24, 0.6, 0.47), size=(0.08, 0.08, 0.16)),
                {
                    "name": "ThrottleLever",
                    "position": [-0.24, 0.64, 0.44],
                    "rotation": [-25, 0, 0],
                    "behaviours": [{"type": "ThrottleStick", "MaxDeflectionDegrees": 50, "ThrottleAxis": [1, 0, 0],
                                    "Controller": {"Source": "Manual"}}],
                    "children": [
                        shape_object("Rod", "Cylinder", "#9a9a9a", (0, 0.07, 0), radius=0.007, height=0.14,
                                     segments=8),
                        shape_object("Knob", "Sphere", "#111111", (0, 0.15, 0), radius=0.022, segments=12),
                    ],
                },
            ],
        },
    })


# ------------------------------------------------------------------------------------ the aeroplanes

def wing_pair(w, model, sounds_on_right=False):
    """Objects for a right and a left lifting surface from the right one's figures, and their models
    (added to model). w: name (stem: Wing, Tail, UpperWing...), pos (right-hand centre), incidence,
    dihedral, span, chord, taper, sweep, foil, sections, surface {axis, max, hinge, sections},
    wash {engine (or a per-side pair), sections}, ground, color, surfaceColor, thickness."""
    out = []
    for side in ("Right", "Left"):
        right = side == "Right"
        sx = 1 if right else -1
        pos = (w["pos"][0] * sx, w["pos"][1], w["pos"][2])
        rot = (-w["incidence"], 0, w["dihedral"] * sx)
        name = w["name"] + side
        o = {"name": name, "layer": LAYER, "position": r3(pos), "rotation": r3(rot),
             "scale": r3((w["span"] * sx, 1, w["chord"]))}
        b = [{"type": "Wing", "Aerofoil": "Foils/" + w["foil"], "SectionCount": w["sections"]}]
        if w.get("taper", 1) != 1:
            b[0]["WingTipWidthZeroToOne"] = w["taper"]
        if w.get("sweep", 0):
            b[0]["WingTipSweep"] = w["sweep"]
        b.append({"type": "BoxCollider", "size": [1, 0.1, 1]})
        s = w.get("surface")
        if s:
            n = w["sections"]
            affected = [s["from"] <= i < s["to"] for i in range(n)]
            b.append({
                "type": "ControlSurface",
                "MaxDeflectionDegrees": s["max"],
                "RootHingeDistanceFromTrailingEdge": s["hinge"],
                "TipHingeDistanceFromTrailingEdge": s["hinge"],
                "AffectedSections": affected,
                "InputCurve": EXPO if s.get("expo") else LINEAR,
                "Controller": {"Source": "InputManager", "AxisName": s["axis"],
                               "Invert": (not right) and s["axis"] == "Pitch"},
                "Model": "Model/%sHinge" % name,
                "ModelRotationAxis": [1, 0, 0] if right else [-1, 0, 0],
            })
        if w.get("ground"):
            b.append({"type": "GroundEffect",
                      "CLHeightVsChord": curve([(0, 1.25), (1, 1)], smooth=False),
                      "CDHeightVsSpan": curve([(0, 0.6), (1, 1)], smooth=False),
                      "RayCastLayers": 1, "Wingspan": round(2 * abs(w["pos"][0]) + w["span"], 2)})
        wash = w.get("wash")
        if wash:
            engine = wash["engine"] if isinstance(wash["engine"], str) else wash["engine"][0 if right else 1]
            b.append({"type": "PropWash",
                      "AffectedSections": [i in wash["sections"] for i in range(w["sections"])],
                      "PropWashSource": engine, "PropWashStrength": wash.get("strength", 0.003)})
        if not right:
            b.append({"type": "MirrorWing"})
        if right and w.get("stallHorn"):
            b.append({"type": "StallWarner", "StallWarnerClip": "sounds/stall-horn.wav",
                      "AngleOfAttackToTrigger": 12})
        o["behaviours"] = b
        out.append(o)

        # The model: the panel itself, centred like the wing (root at the fuselage side).
        stem = "%s-%s" % (w["mesh"], side.lower())
        panel = meshes.wing_panel(w["span"], w["chord"], w.get("taper", 1), w.get("sweep", 0),
                                  w.get("thickness", 0.12), w.get("camber", 0.0))
        if not right:
            panel = panel.mirrored_x()
        model.append(mesh_object(name + "Panel", write_mesh(stem, panel), w["color"], pos, rot))
        if s:
            # The moving strip: a pivot on the hinge line (the wing's own axes, unscaled) and a slab behind.
            span, chord, taper, sweep = w["span"], w["chord"], w.get("taper", 1), w.get("sweep", 0)
            f0, f1 = s["from"] / w["sections"], s["to"] / w["sections"]
            fm = (f0 + f1) / 2
            c = chord * (1 - (1 - taper) * fm)
            hinge_z = sweep * fm - c / 2 + s["hinge"] * c
            lx = (-span / 2 + fm * span) * sx
            off = rot_euler((lx, 0.0, hinge_z), rot)
            width = (f1 - f0) * span - 0.04
            depth = s["hinge"] * c
            thick = max(0.03, w.get("thickness", 0.12) * c * 0.45)
            model.append({
                "name": name + "Hinge", "position": r3(add(pos, off)), "rotation": r3(rot),
                "children": [shape_object("Strip", "Box", w.get("surfaceColor", w["color"]),
                                          (0, 0, -depth / 2), size=(width, thick, depth))],
            })
    return out


def fin_object(f, model):
    rot = (0, 0, 90)
    o = {"name": "Fin", "layer": LAYER, "position": r3(f["pos"]), "rotation": list(rot),
         "scale": r3((f["span"], 1, f["chord"]))}
    b = [{"type": "Wing", "Aerofoil": "Foils/Symmetric", "SectionCount": f["sections"]}]
    if f.get("taper", 1) != 1:
        b[0]["WingTipWidthZeroToOne"] = f["taper"]
    if f.get("sweep", 0):
        b[0]["WingTipSweep"] = f["sweep"]
    b.append({"type": "BoxCollider", "size": [1, 0.1, 1]})
    b.append({
        "type": "ControlSurface", "MaxDeflectionDegrees": f["max"],
        "RootHingeDistanceFromTrailingEdge": f["hinge"], "TipHingeDistanceFromTrailingEdge": f["hinge"],
        "AffectedSections": [True] * f["sections"], "InputCurve": LINEAR,
        "Controller": {"Source": "InputManager", "AxisName": "Yaw", "Invert": True},
        "Model": "Model/FinHinge", "ModelRotationAxis": [1, 0, 0]})
    wash = f.get("wash")
    if wash:
        b.append({"type": "PropWash", "AffectedSections": [i in wash["sections"] for i in range(f["sections"])],
                  "PropWashSource": wash["engine"], "PropWashStrength": wash.get("strength", 0.003)})
    o["behaviours"] = b
    panel = meshes.wing_panel(f["span"], f["chord"], f.get("taper", 1), f.get("sweep", 0), 0.1)
    model.append(mesh_object("FinPanel", write_mesh(f["mesh"], panel), f["color"], f["pos"], rot))
    c = f["chord"] * (1 - (1 - f.get("taper", 1)) * 0.5)
    hinge_z = f.get("sweep", 0) * 0.5 - c / 2 + f["hinge"] * c
    off = rot_euler((0, 0, hinge_z), rot)
    model.append({"name": "FinHinge", "position": r3(add(f["pos"], off)), "rotation": list(rot),
                  "children": [shape_object("Strip", "Box", f.get("surfaceColor", f["color"]),
                                            (0, 0, -f["hinge"] * c / 2),
                                            size=(f["span"] - 0.04, 0.04, f["hinge"] * c))]})
    return o


def engine_object(e):
    o = {"name": e["name"], "position": r3(e["pos"]), "behaviours": [{
        "type": "Engine",
        "ForceAtMaxRPM": e["force"],
        "IdleRPM": e.get("idle", 400),
        "MaxRPM": e.get("max", 2800),
        "RPMToUseFastProp": e.get("fastProp", 300),
        "PitchAtIdleRPM": e.get("pitchIdle", 0.5),
        "PitchAtMaxRPM": e.get("pitchMax", 1.0),
        "PercentageForceAppliedVSAirspeedKTS": curve(e["curve"]),
        "ThrottleController": {"ButtonName": "Throttle"},
        "EngineStartController": {"ButtonName": "EngineStart"},
        "EngineStartClip": "sounds/engine-start.wav",
        "EngineRunClip": "sounds/engine-run.wav",
    }]}
    add_propeller(o, e)
    return o


def add_propeller(engine_obj, e):
    name = engine_obj["name"]
    eng = engine_obj["behaviours"][0]
    eng["AnimatedPropellerPivot"] = "%s/Propeller/Pivot" % name
    eng["AnimatedPropellerPivotRotateAxis"] = [0, 0, 1]
    eng["SlowPropeller"] = "%s/Propeller/Pivot/Slow" % name
    eng["FastPropeller"] = "%s/Propeller/Pivot/Fast" % name
    inst = {"prefab": "prefabs/parts/propeller.json", "position": r3(e.get("propOffset", (0, 0, 0))),
            "scale": [e["propRadius"]] * 3}
    overrides = []
    if e.get("blades", 2) == 3:
        overrides.append({"path": "Pivot/Slow", "type": "MeshFilter",
                          "fields": {"mesh": "%s/prop-3blade.obj" % MESH_DIR}})
    if e.get("spinnerColor"):
        overrides.append({"path": "Pivot/Spinner", "type": "MeshRenderer", "fields": {"color": e["spinnerColor"]}})
    if overrides:
        inst["overrides"] = overrides
    engine_obj.setdefault("children", []).append(inst)


def wheel_instance(w, mass):
    """A wheel from parts/wheel.json; its tyre model hangs where the spring holds the wheel's share
    of the aeroplane's weight."""
    w["rest"] = max(0.03, w["travel"] - mass * 9.81 * w["share"] / w["spring"])
    inst = {"prefab": "prefabs/parts/wheel.json", "name": w["name"], "position": r3(w["pos"]),
            "overrides": [
                {"type": "WheelCollider", "fields": {
                    "radius": w["radius"], "suspensionDistance": w["travel"], "spring": w["spring"],
                    "damper": w["damper"], "mass": 15, "forwardGrip": 1.0, "sidewaysGrip": 1.2}},
                {"path": "Tyre", "position": [0, -w["rest"], 0],
                 "scale": [w.get("width", w["radius"] * 2), w["radius"] * 2, w["radius"] * 2]},
            ]}
    if w.get("steer"):
        inst["behaviours"] = [{"type": "SteerableNosewheel", "MaxDeflectionDegrees": w["steer"],
                               "Controller": {"AxisName": "Yaw"}}]
        inst["overrides"].append({"type": "WheelBrake", "fields": {"enabled": False}})
    return inst


def cockpit_children(c, engine_name):
    """The cockpit controls, the instrument panel and the four views."""
    eye = c["eye"]
    floor = (eye[0], eye[1] - 0.95, eye[2])
    return [
        {"prefab": "prefabs/parts/cockpit.json", "position": r3(floor), "overrides": [
            {"path": "ThrottleLever", "type": "ThrottleStick", "fields": {"Controller": {
                "Source": "Reflected", "ReflectedComponent": "../" + engine_name,
                "ReflectedFieldName": "ThrottleLatch"}}}]},
        {"prefab": "prefabs/instrument-panel.json", "position": r3(add(eye, (0.0, -0.17, 0.62)))},
        # The glare shield over the panel (and, in a cabin, the windscreen's posts): the cockpit
        # seen from inside.
        shape_object("GlareShield", "Box", "#1e2023", add(eye, (0.0, -0.035, 0.6)),
                     size=(c.get("width", 0.9), 0.03, 0.22)),
    ] + ([
        shape_object("PostLeft", "Box", "#2a2d31", add(eye, (-c["width"] / 2, 0.15, 0.55)), rotation=(-35, 0, 0),
                     size=(0.03, 0.38, 0.03)),
        shape_object("PostRight", "Box", "#2a2d31", add(eye, (c["width"] / 2, 0.15, 0.55)), rotation=(-35, 0, 0),
                     size=(0.03, 0.38, 0.03)),
    ] if c.get("posts") else []) + [
        {"prefab": "prefabs/aircraft-views.json", "overrides": [
            # A little nose-down, so the column and the throttle show below the panel.
            {"path": "CockpitView", "position": r3(eye), "rotation": [7, 0, 0]},
            {"path": "OrbitView", "type": "OrbitCam", "fields": {
                "CameraZOffset": c.get("orbit", 14), "CameraYOffset": c.get("orbitHeight", 3)}}]},
    ]


def aeroplane(p):
    model = []
    children = [{"name": "Foils", "children": [
        {"name": "Cambered", "behaviours": [{"type": "Aerofoil", "CL": "curves/naca2412.json#CL",
                                             "CD": "curves/naca2412.json#CD", "CM": "curves/naca2412.json#CM"}]},
        {"name": "Symmetric", "behaviours": [{"type": "Aerofoil", "CL": "curves/naca0012.json#CL",
                                              "CD": "curves/naca0012.json#CD", "CM": "curves/naca0012.json#CM"}]},
        {"name": "Airframe", "_comment": "Fuselage and gear as a drag-only surface: no lift, no moment.",
         "behaviours": [{"type": "Aerofoil", "CL": curve([(0, 0)], False), "CD": curve([(0, 1)], False),
                         "CM": curve([(0, 0)], False)}]}]}]
    for name, pos, size in p["colliders"]:
        children.append({"name": name, "layer": LAYER, "position": r3(pos),
                         "behaviours": [{"type": "BoxCollider", "size": r3(size)}]})
    children.append({"name": "CG", "position": r3(p["cg"]), "behaviours": [{"type": "CenterOfGravity"}]})
    for e in p["engines"]:
        children.append(engine_object(e))
    for w in p["wings"]:
        children.extend(wing_pair(w, model))
    children.append(fin_object(p["fin"], model))
    children.append({"name": "AirframeDrag", "position": r3(p["drag"]["pos"]),
                     "scale": r3((1, 1, p["drag"]["area"])),
                     "behaviours": [{"type": "Wing", "Aerofoil": "Foils/Airframe", "SectionCount": 1}]})
    for w in p["wheels"]:
        children.append(wheel_instance(w, p["mass"]))
    model.extend(p["model"](p))
    children.append({"name": "Model", "behaviours": [SHADOW_RIG], "children": model})
    children.extend(cockpit_children(p["cockpit"], p["engines"][0]["name"]))
    return {
        "_comment": p["comment"],
        "root": {
            "name": p["name"],
            "layer": LAYER,
            "behaviours": [
                {"type": "RigidBody", "mass": p["mass"], "drag": 0, "angularDrag": 0},
                {"type": "Aircraft", "OverrideInertiaTensor": True, "InertiaTensor": p["inertia"],
                 "RollwiseDamping": p.get("damping", 1), "ChangeCameraController": {"ButtonName": "ChangeCamera"}},
                {"type": "WindAudio", "WindClip": "sounds/wind.wav", "VelocityForMaxVolume": p.get("windSpeed", 70),
                 "MaxVolume": 0.45},
            ],
            "children": children,
        },
    }


def gear_struts(p, color):
    """Legs from the fuselage down to each tyre."""
    out = []
    for w in p["wheels"]:
        top = add(w["pos"], w.get("strutTop", (0, 0.25, 0)))
        hub = add(w["pos"], (0, -w["rest"], 0))
        out.append(strut(w["name"] + "Leg", top, add(hub, (0, w["radius"] * 0.3, 0)), 0.06, color))
    return out


# The sports plane: two seats side by side under a bubble canopy, low tapered wing with dihedral,
# quick and light on the controls.
def sports_model(p):
    body, trim = "#e9eef2", "#c0392b"
    fus = meshes.loft([
        (2.05, 0.10, 0.10, 0.10), (1.95, 0.10, 0.38, 0.36), (1.4, 0.12, 0.52, 0.48), (0.6, 0.16, 0.58, 0.56),
        (-0.4, 0.18, 0.56, 0.54), (-1.3, 0.22, 0.44, 0.42), (-2.6, 0.32, 0.26, 0.28), (-3.9, 0.42, 0.12, 0.16),
        (-4.3, 0.45, 0.05, 0.08)], seg=24)
    canopy = meshes.loft([(0.95, 0.55, 0.05, 0.03), (0.75, 0.62, 0.42, 0.3), (0.1, 0.7, 0.5, 0.42),
                          (-0.7, 0.68, 0.42, 0.34), (-1.5, 0.56, 0.15, 0.12)], seg=24)
    return [
        mesh_object("Fuselage", write_mesh("sports-fuselage", fus), body),
        mesh_object("Canopy", write_mesh("sports-canopy", canopy), "#2c4a63"),
        shape_object("Cowl", "Torus", trim, (0, 0.1, 1.9), rotation=(90, 0, 0), radius=0.34, height=0.06,
                     segments=24),
    ] + gear_struts(p, "#cfd4d8") + [
        shape_object(w["name"] + "Spat", "Sphere", trim, add(w["pos"], (0, -w["rest"] + 0.04, 0)),
                     scale=(0.45, 1.0, 1.9), radius=w["radius"] * 1.15, segments=16)
        for w in p["wheels"] if not w.get("steer")]


SPORTS = {
    "name": "Sports",
    "comment": "Sports plane: a two-seat low-wing aeroplane of 850 kg, 9.4 m span and 12.2 m2 of tapered "
               "wing, one 180 hp engine; quicker and faster than the trainer, with a higher stall speed. Its "
               "steady figures are held to the bands of a Grumman AA-5B Tiger (low wing, 180 hp): lift-off "
               "52-65 kt, ground roll 200-350 m, climb 800-1,200 fpm, top speed 130-150 kt, stall 45-56 kt, "
               "roll 50-120 deg/s. The tail is set to trim at full-power cruise with the elevator let go. "
               "Units: m, kg, N, degrees.",
    "mass": 850, "inertia": [1250, 2050, 1000],
    "colliders": [("Cabin", (0, 0.3, 0.4), (1.1, 1.1, 3.0)), ("TailBoom", (0, 0.35, -2.7), (0.5, 0.6, 3.2))],
    "cg": (0, 0.2, -0.2),
    "engines": [{"name": "Engine", "pos": (0, 0.1, 1.9), "force": 2100, "propRadius": 0.9,
                 "propOffset": (0, 0, 0.2), "pitchIdle": 0.55, "pitchMax": 1.1, "max": 2700,
                 "spinnerColor": "#c0392b",
                 "curve": [(0, 74), (60, 80), 
                           (130, 78), (175, 50), (240, 0)]}],
    "wings": [
        {"name": "Wing", "mesh": "sports-wing", "pos": (2.55, -0.12, -0.15), "incidence": 2, "dihedral": 7,
         "span": 4.2, "chord": 1.5, "taper": 0.62, "sweep": 0.15, "foil": "Cambered", "sections": 10,
         "surface": {"axis": "Roll", "from": 6, "to": 10, "max": 20, "hinge": 0.25},
         "ground": True, "stallHorn": True, "color": "#e9eef2", "surfaceColor": "#d5dade", "thickness": 0.14},
        {"name": "Tail", "mesh": "sports-tail", "pos": (0.8, 0.42, -4.0), "incidence": 2.306, "dihedral": 0,
         "span": 1.6, "chord": 0.75, "taper": 0.7, "foil": "Symmetric", "sections": 4,
         "surface": {"axis": "Pitch", "from": 0, "to": 4, "max": 14, "hinge": 0.4},
         "wash": {"engine": "Engine", "sections": [0, 1]}, "color": "#e9eef2", "surfaceColor": "#c0392b",
         "thickness": 0.1},
    ],
    "fin": {"mesh": "sports-fin", "pos": (0, 1.05, -4.1), "span": 1.2, "chord": 1.1, "taper": 0.55, "sweep": -0.35,
            "sections": 4, "max": 25, "hinge": 0.4, "color": "#e9eef2", "surfaceColor": "#c0392b",
            "wash": {"engine": "Engine", "sections": [0, 1]}},
    "drag": {"pos": (0, 0.2, 0.0), "area": 0.38},
    "wheels": [
        {"name": "NoseWheel", "pos": (0, -0.4, 1.45), "radius": 0.22, "travel": 0.22, "spring": 22000,
         "damper": 2200, "share": 0.16, "steer": 25, "strutTop": (0, 0.3, 0)},
        {"name": "MainWheelRight", "pos": (1.3, -0.4, -0.45), "radius": 0.24, "travel": 0.22, "spring": 38000,
         "damper": 3800, "share": 0.42, "strutTop": (-0.2, 0.3, 0)},
        {"name": "MainWheelLeft", "pos": (-1.3, -0.4, -0.45), "radius": 0.24, "travel": 0.22, "spring": 38000,
         "damper": 3800, "share": 0.42, "strutTop": (0.2, 0.3, 0)},
    ],
    "model": sports_model,
    "cockpit": {"eye": (-0.25, 0.62, 0.35), "orbit": 13, "orbitHeight": 2.8, "width": 0.75},
}


def tricycle(nose, main, track, height, radius, travel, spring_nose, spring_main, steer=25):
    return [
        {"name": "NoseWheel", "pos": (0, height, nose), "radius": radius * 0.9, "travel": travel,
         "spring": spring_nose, "damper": spring_nose / 10, "share": 0.16, "steer": steer,
         "strutTop": (0, 0.45, 0)},
        {"name": "MainWheelRight", "pos": (track / 2, height, main), "radius": radius, "travel": travel,
         "spring": spring_main, "damper": spring_main / 10, "share": 0.42, "strutTop": (-0.25, 0.35, 0)},
        {"name": "MainWheelLeft", "pos": (-track / 2, height, main), "radius": radius, "travel": travel,
         "spring": spring_main, "damper": spring_main / 10, "share": 0.42, "strutTop": (0.25, 0.35, 0)},
    ]


# The aerobatic biplane: one seat in an open cockpit, two short staggered wings with ailerons on all
# four panels, a big round cowl; the quickest roll of the five.
def biplane_model(p):
    red, cream, dark = "#b3202a", "#f2d04b", "#3a2a20"
    fus = meshes.loft([
        (1.95, 0.35, 0.12, 0.12), (1.85, 0.35, 0.5, 0.5), (1.3, 0.38, 0.55, 0.55), (0.6, 0.42, 0.5, 0.52),
        (-0.3, 0.45, 0.45, 0.48), (-1.4, 0.5, 0.3, 0.34), (-2.6, 0.55, 0.16, 0.2), (-3.75, 0.6, 0.06, 0.1)],
        seg=24, power=2.2)
    upper = p["wings"][0]
    out = [
        mesh_object("Fuselage", write_mesh("biplane-fuselage", fus), red),
        shape_object("Cowl", "Cylinder", "#2b2b2b", (0, 0.35, 1.6), rotation=(90, 0, 0), radius=0.56,
                     height=0.5, segments=28),
        shape_object("Coaming", "Torus", dark, (0, 0.9, -0.15), scale=(1.0, 0.6, 1.3), radius=0.3, height=0.05,
                     segments=24),
        {"name": "Windscreen", "position": [0, 0.95, 0.12], "rotation": [-30, 0, 0], "behaviours": [
            {"type": "MeshFilter", "shape": "Box", "size": [0.38, 0.16, 0.01]},
            {"type": "MeshRenderer", "color": [0.8, 0.95, 1.0, 1.0], "material": "materials/aircraft/canopy-glass.json"}]},
        # The upper wing's middle section over the cabane struts.
        shape_object("CentreSection", "Box", cream, (0, upper["pos"][1], upper["pos"][2]),
                     rotation=(-upper["incidence"], 0, 0), size=(2 * upper["pos"][0] - upper["span"] + 0.05,
                                                                     0.1, upper["chord"])),
    ]
    lower = p["wings"][1]
    for sx in (1, -1):
        for dz in (0.3, -0.3):
            top = (sx * 0.35, upper["pos"][1] - 0.05, upper["pos"][2] + dz)
            out.append(strut("Cabane%s%s" % ("R" if sx > 0 else "L", "F" if dz > 0 else "A"),
                             top, (sx * 0.3, 0.85, dz + 0.1), 0.05, dark))
            # Interplane struts, three quarters out.
            ox = sx * (upper["pos"][0] + upper["span"] * 0.3)
            out.append(strut("Interplane%s%s" % ("R" if sx > 0 else "L", "F" if dz > 0 else "A"),
                             (ox, upper["pos"][1] - 0.04, upper["pos"][2] + dz * 1.1),
                             (ox * 0.97, lower["pos"][1] + 0.04, lower["pos"][2] + dz * 1.1), 0.05, dark))
    out += gear_struts(p, dark)
    return out


BIPLANE = {
    "name": "Biplane",
    "comment": "Aerobatic biplane: one seat, 850 kg, two staggered 7.2 m wings of 12.5 m2 together on a "
               "symmetric section, ailerons on all four panels (soft about the centre, 30 degrees at full "
               "aileron), one 200 hp engine: the quickest roll of the five, and it stalls a little faster "
               "than the trainer. Its steady figures are held to the bands of a Pitts S-2A (aerobatic "
               "biplane, 200 hp): lift-off 50-65 kt, ground roll 150-350 m, climb 1,000-1,900 fpm, top "
               "speed 115-145 kt, stall 46-58 kt, roll 180-300 deg/s. The tail is set to trim at "
               "full-power cruise with the elevator let go. Units: m, kg, N, degrees.",
    "mass": 850, "inertia": [700, 1500, 900],
    "colliders": [("Cabin", (0, 0.45, 0.3), (1.0, 1.1, 3.0)), ("TailBoom", (0, 0.55, -2.6), (0.5, 0.5, 2.4))],
    "cg": (0, 0.55, 0.05),
    "engines": [{"name": "Engine", "pos": (0, 0.35, 1.95), "force": 2400, "propRadius": 0.95,
                 "propOffset": (0, 0, 0.15), "pitchIdle": 0.45, "pitchMax": 0.95, "max": 2600,
                 "spinnerColor": "#b3202a",
                 "curve": [(0, 75), (60, 80), (120, 74), (160, 45), (210, 0)]}],
    "wings": [
        {"name": "UpperWing", "mesh": "biplane-upper", "pos": (2.05, 1.65, 0.35), "incidence": 3.5,
         "dihedral": 5, "span": 3.5, "chord": 1.0, "foil": "Symmetric", "sections": 8,
         "surface": {"axis": "Roll", "from": 2, "to": 8, "max": 30, "hinge": 0.3, "expo": True},
         "ground": True, "stallHorn": True, "color": "#f2d04b", "surfaceColor": "#e2bd34", "thickness": 0.12},
        {"name": "LowerWing", "mesh": "biplane-lower", "pos": (1.9, 0.2, -0.1), "incidence": 2.5,
         "dihedral": 6, "span": 3.3, "chord": 0.9, "foil": "Symmetric", "sections": 8,
         "surface": {"axis": "Roll", "from": 2, "to": 8, "max": 30, "hinge": 0.3, "expo": True},
         "ground": True, "color": "#f2d04b", "surfaceColor": "#e2bd34", "thickness": 0.12},
        {"name": "Tail", "mesh": "biplane-tail", "pos": (0.78, 0.62, -3.55), "incidence": 2.7, "dihedral": 0,
         "span": 1.4, "chord": 0.75, "taper": 0.8, "foil": "Symmetric", "sections": 4,
         "surface": {"axis": "Pitch", "from": 0, "to": 4, "max": 14, "hinge": 0.45},
         "wash": {"engine": "Engine", "sections": [0, 1]}, "color": "#f2d04b", "surfaceColor": "#b3202a",
         "thickness": 0.1},
    ],
    "fin": {"mesh": "biplane-fin", "pos": (0, 1.15, -3.65), "span": 1.0, "chord": 0.8, "taper": 0.7, "sweep": -0.2,
            "sections": 4, "max": 28, "hinge": 0.45, "color": "#b3202a", "surfaceColor": "#f2d04b",
            "wash": {"engine": "Engine", "sections": [0, 1]}},
    "drag": {"pos": (0, 0.5, 0.0), "area": 0.5},
    "wheels": tricycle(1.35, -0.25, 2.0, -0.2, 0.26, 0.22, 20000, 36000),
    "model": biplane_model,
    "cockpit": {"eye": (0, 0.9, -0.35), "orbit": 12, "orbitHeight": 2.6, "width": 0.62},
    "windSpeed": 60,
}


# The racer: one seat far back under a teardrop canopy, a short tapered wing, a long nose and a
# three-blade propeller turned for speed; the fastest of the five and the fastest to stall.
def racer_model(p):
    gold, black = "#d9a21b", "#1b1b1d"
    fus = meshes.loft([
        (2.55, 0.15, 0.06, 0.06), (2.4, 0.15, 0.32, 0.32), (1.6, 0.15, 0.46, 0.46), (0.4, 0.17, 0.5, 0.52),
        (-0.8, 0.2, 0.44, 0.46), (-2.0, 0.27, 0.28, 0.32), (-3.3, 0.35, 0.12, 0.16), (-3.8, 0.37, 0.04, 0.06)],
        seg=24, power=2.1)
    canopy = meshes.loft([(0.1, 0.55, 0.03, 0.02), (-0.2, 0.62, 0.26, 0.22), (-0.75, 0.72, 0.3, 0.28),
                          (-1.4, 0.64, 0.2, 0.18), (-2.3, 0.5, 0.04, 0.04)], seg=20)
    return [
        mesh_object("Fuselage", write_mesh("racer-fuselage", fus), gold),
        mesh_object("Canopy", write_mesh("racer-canopy", canopy), "#1c3347"),
        shape_object("NoseRing", "Cylinder", black, (0, 0.15, 2.2), rotation=(90, 0, 0), radius=0.36, height=0.3,
                     segments=24),
    ] + gear_struts(p, black) + [
        shape_object(w["name"] + "Spat", "Sphere", gold, add(w["pos"], (0, -w["rest"] + 0.03, 0)),
                     scale=(0.42, 1.0, 2.0), radius=w["radius"] * 1.15, segments=16) for w in p["wheels"]]


RACER = {
    "name": "Racer",
    "comment": "Racer: one seat, 750 kg, a short 7.7 m tapered wing of 7.5 m2, one engine with a "
               "propeller pitched for speed (weak in the climb, its full thrust from 190 kt): the fastest of "
               "the five, with the highest stall speed. Its steady figures are held to the bands of a "
               "Lancair 360 (fast two-seat low wing): lift-off 60-75 kt, ground roll 300-500 m, climb "
               "1,000-1,500 fpm, top speed 195-230 kt, stall 52-64 kt, roll 60-150 deg/s. The tail is set "
               "to trim at full-power cruise with the elevator let go. Units: m, kg, N, degrees.",
    "mass": 750, "inertia": [650, 1500, 950],
    "colliders": [("Cabin", (0, 0.25, 0.6), (1.0, 1.0, 3.6)), ("TailBoom", (0, 0.3, -2.6), (0.5, 0.6, 2.6))],
    "cg": (0, 0.2, -0.05),
    "engines": [{"name": "Engine", "pos": (0, 0.15, 2.45), "force": 2700, "propRadius": 0.88, "blades": 3,
                 "propOffset": (0, 0, 0.18), "pitchIdle": 0.6, "pitchMax": 1.25, "max": 3000,
                 "spinnerColor": "#1b1b1d",
                 "curve": [(0, 45), (100, 46), (150, 62), (190, 86), (250, 60), (330, 0)]}],
    "wings": [
        {"name": "Wing", "mesh": "racer-wing", "pos": (2.2, -0.05, -0.05), "incidence": 1.5, "dihedral": 8,
         "span": 3.6, "chord": 1.35, "taper": 0.55, "sweep": 0.2, "foil": "Cambered", "sections": 10,
         "surface": {"axis": "Roll", "from": 5, "to": 10, "max": 13, "hinge": 0.25},
         "ground": True, "stallHorn": True, "color": "#d9a21b", "surfaceColor": "#1b1b1d", "thickness": 0.12},
        {"name": "Tail", "mesh": "racer-tail", "pos": (0.72, 0.38, -3.5), "incidence": 2.235, "dihedral": 0,
         "span": 1.3, "chord": 0.7, "taper": 0.6, "sweep": -0.1, "foil": "Symmetric", "sections": 4,
         "surface": {"axis": "Pitch", "from": 0, "to": 4, "max": 14, "hinge": 0.4, "expo": True},
         "wash": {"engine": "Engine", "sections": [0, 1]}, "color": "#d9a21b", "surfaceColor": "#1b1b1d",
         "thickness": 0.1},
    ],
    "fin": {"mesh": "racer-fin", "pos": (0, 0.95, -3.55), "span": 1.0, "chord": 0.95, "taper": 0.5, "sweep": -0.4,
            "sections": 4, "max": 20, "hinge": 0.4, "color": "#d9a21b", "surfaceColor": "#1b1b1d",
            "wash": {"engine": "Engine", "sections": [0, 1]}},
    "drag": {"pos": (0, 0.2, 0.0), "area": 0.22},
    "wheels": tricycle(1.6, -0.35, 2.2, -0.35, 0.22, 0.2, 20000, 34000, steer=20),
    "model": racer_model,
    "cockpit": {"eye": (0, 0.56, -0.8), "orbit": 13, "orbitHeight": 2.6, "width": 0.62},
    "windSpeed": 90,
}


# The light twin: four seats, two engines on the wing, each washing the wing sections behind it;
# heavier and roomier, and the best climber of the five.
def twin_model(p):
    grey, blue = "#d7dce0", "#1f3f73"
    fus = meshes.loft([
        (2.7, 0.25, 0.06, 0.06), (2.55, 0.25, 0.32, 0.3), (2.0, 0.28, 0.56, 0.5), (1.0, 0.33, 0.66, 0.64),
        (-0.6, 0.36, 0.66, 0.66), (-1.8, 0.42, 0.48, 0.5), (-3.4, 0.52, 0.24, 0.3), (-4.9, 0.62, 0.1, 0.14),
        (-5.3, 0.64, 0.04, 0.06)], seg=24, power=2.4)
    glass = meshes.loft([(1.55, 0.75, 0.05, 0.03), (1.35, 0.82, 0.52, 0.2), (0.6, 0.92, 0.6, 0.26),
                         (-0.6, 0.9, 0.58, 0.24), (-1.2, 0.82, 0.4, 0.14)], seg=24)
    nacelle = meshes.loft([(0.3, 0.0, 0.06, 0.06), (0.2, 0.0, 0.3, 0.3), (-0.3, 0.0, 0.36, 0.36),
                           (-1.3, 0.02, 0.32, 0.3), (-2.3, 0.06, 0.12, 0.1)], seg=20)
    nmesh = write_mesh("twin-nacelle", nacelle)
    out = [
        mesh_object("Fuselage", write_mesh("twin-fuselage", fus), grey),
        mesh_object("Glass", write_mesh("twin-glass", glass), "#27425a"),
    ]
    for e in p["engines"]:
        out.append(mesh_object(e["name"] + "Nacelle", nmesh, grey, e["pos"]))
    out += gear_struts(p, "#9aa0a6")
    return out


TWIN = {
    "name": "Twin",
    "comment": "Light twin: four seats, 1,500 kg, 13 m span and 17.3 m2 of tapered wing, two 180 hp engines "
               "out on the wing, each washing its own side's wing sections: the best climb of the five. Its "
               "steady figures are held to the bands of a Piper PA-44 Seminole (light twin, 2 x 180 hp): "
               "lift-off 55-70 kt, ground roll 180-350 m, climb 1,200-1,600 fpm, top speed 145-175 kt, "
               "stall 50-60 kt, roll 30-90 deg/s. The tail is set to trim at full-power cruise with the "
               "elevator let go. Units: m, kg, N, degrees.",
    "mass": 1500, "inertia": [2900, 4200, 2500],
    "colliders": [("Cabin", (0, 0.4, 0.6), (1.3, 1.3, 4.0)), ("TailBoom", (0, 0.5, -3.4), (0.6, 0.7, 3.6))],
    "cg": (0, 0.35, -0.25),
    "engines": [
        {"name": "EngineRight", "pos": (2.35, 0.12, 1.1), "force": 2300, "propRadius": 0.85, "propOffset": (0, 0, 0.12),
         "pitchIdle": 0.52, "pitchMax": 1.05, "max": 2700, "spinnerColor": "#1f3f73",
         "curve": [(0, 100), (60, 82), (90, 71), (120, 62), (165, 44), (220, 0)]},
        {"name": "EngineLeft", "pos": (-2.35, 0.12, 1.1), "force": 2300, "propRadius": 0.85, "propOffset": (0, 0, 0.12),
         "pitchIdle": 0.5, "pitchMax": 1.02, "max": 2700, "spinnerColor": "#1f3f73",
         "curve": [(0, 100), (60, 82), (90, 71), (120, 62), (165, 44), (220, 0)]},
    ],
    "wings": [
        {"name": "Wing", "mesh": "twin-wing", "pos": (3.55, 0.0, -0.25), "incidence": 2, "dihedral": 7,
         "span": 6.3, "chord": 1.75, "taper": 0.6, "sweep": 0.2, "foil": "Cambered", "sections": 10,
         "surface": {"axis": "Roll", "from": 6, "to": 10, "max": 20, "hinge": 0.25},
         "wash": {"engine": ["EngineRight", "EngineLeft"], "sections": [2, 3, 4], "strength": 0.003},
         "ground": True, "stallHorn": True, "color": "#d7dce0", "surfaceColor": "#c3c9ce", "thickness": 0.14},
        {"name": "Tail", "mesh": "twin-tail", "pos": (1.05, 0.62, -4.9), "incidence": 2.52, "dihedral": 0,
         "span": 2.1, "chord": 0.95, "taper": 0.65, "foil": "Symmetric", "sections": 4,
         "surface": {"axis": "Pitch", "from": 0, "to": 4, "max": 15, "hinge": 0.4, "expo": True},
         "color": "#d7dce0", "surfaceColor": "#1f3f73", "thickness": 0.1},
    ],
    "fin": {"mesh": "twin-fin", "pos": (0, 1.45, -5.0), "span": 1.6, "chord": 1.4, "taper": 0.5, "sweep": -0.5,
            "sections": 4, "max": 25, "hinge": 0.4, "color": "#d7dce0", "surfaceColor": "#1f3f73"},
    "drag": {"pos": (0, 0.3, 0.0), "area": 0.42},
    "wheels": tricycle(1.9, -0.45, 4.7, -0.4, 0.28, 0.25, 30000, 60000),
    "model": twin_model,
    "cockpit": {"eye": (-0.3, 0.85, 0.9), "orbit": 17, "orbitHeight": 3.4, "width": 0.8},
}

AEROPLANES = {"sports": SPORTS, "biplane": BIPLANE, "racer": RACER, "twin": TWIN}


# ------------------------------------------------------------------------------------------ trainer

def find(children, name):
    for c in children:
        if c.get("name") == name:
            return c
    raise KeyError(name)


def behaviour(obj, kind):
    for b in obj.get("behaviours", []):
        if b["type"] == kind:
            return b
    return None


def put_behaviour(obj, b):
    """Adds b, or replaces the one of its type: the patch can run again."""
    bs = obj.setdefault("behaviours", [])
    for i, old in enumerate(bs):
        if old["type"] == b["type"]:
            bs[i] = b
            return
    bs.append(b)


def put_child(obj, child):
    cs = obj.setdefault("children", [])
    key = child.get("name") or child.get("prefab")
    for i, old in enumerate(cs):
        if (old.get("name") or old.get("prefab")) == key:
            cs[i] = child
            return
    cs.append(child)


def surface_model(o, model, color, surface_color, mesh, thickness=0.12):
    """The panel and moving strip of an existing wing object (its figures read, not changed)."""
    wing = behaviour(o, "Wing")
    sx_signed, _, chord = o["scale"]
    span = abs(sx_signed)
    right = sx_signed > 0
    pos, rot = tuple(o["position"]), tuple(o.get("rotation", (0, 0, 0)))
    taper = wing.get("WingTipWidthZeroToOne", 1)
    sweep = wing.get("WingTipSweep", 0)
    panel = meshes.wing_panel(span, chord, taper, sweep, thickness)
    if not right:
        panel = panel.mirrored_x()
    model.append(mesh_object(o["name"] + "Panel", write_mesh(mesh, panel), color, pos, rot))
    cs = behaviour(o, "ControlSurface")
    if not cs:
        return
    affected = [i for i, a in enumerate(cs["AffectedSections"]) if a]
    n = wing["SectionCount"]
    f0, f1 = affected[0] / n, (affected[-1] + 1) / n
    fm = (f0 + f1) / 2
    hinge = cs["RootHingeDistanceFromTrailingEdge"]
    c = chord * (1 - (1 - taper) * fm)
    sx = 1 if right else -1
    off = rot_euler(((-span / 2 + fm * span) * sx, 0.0, sweep * fm - c / 2 + hinge * c), rot)
    model.append({
        "name": o["name"] + "Hinge", "position": r3(add(pos, off)), "rotation": r3(rot),
        "children": [shape_object("Strip", "Box", surface_color, (0, 0, -hinge * c / 2),
                                  size=((f1 - f0) * span - 0.04, max(0.03, thickness * c * 0.45), hinge * c))]})
    cs["Model"] = "Model/%sHinge" % o["name"]
    # The fin turns about its own x (up the fin); the left-hand surfaces are mirrored.
    cs["ModelRotationAxis"] = [1, 0, 0] if right else [-1, 0, 0]


def trainer_model(children):
    white, blue, dark = "#f4f4f0", "#1d4e89", "#30343a"
    model = []
    fus = meshes.loft([
        (2.35, 0.3, 0.1, 0.1), (2.25, 0.3, 0.4, 0.36), (1.7, 0.28, 0.56, 0.5), (1.1, 0.3, 0.6, 0.62),
        (0.2, 0.4, 0.6, 0.78), (-0.8, 0.45, 0.56, 0.72), (-1.6, 0.45, 0.42, 0.5), (-3.2, 0.42, 0.24, 0.28),
        (-4.6, 0.42, 0.1, 0.14), (-5.05, 0.44, 0.04, 0.06)], seg=24, power=2.8)
    glass = meshes.loft([(1.25, 0.82, 0.04, 0.03), (1.05, 0.95, 0.55, 0.22), (0.5, 1.05, 0.62, 0.22),
                         (-0.55, 1.05, 0.6, 0.2), (-0.9, 0.98, 0.45, 0.14)], seg=24, power=3)
    model.append(mesh_object("Fuselage", write_mesh("trainer-fuselage", fus), white))
    model.append(mesh_object("Windows", write_mesh("trainer-windows", glass), "#2a4862"))
    for name, mesh in (("WingRight", "trainer-wing-right"), ("WingLeft", "trainer-wing-left")):
        surface_model(find(children, name), model, white, "#e4e4df", mesh, 0.14)
    for name, mesh in (("TailRight", "trainer-tail-right"), ("TailLeft", "trainer-tail-left")):
        surface_model(find(children, name), model, white, blue, mesh, 0.1)
    surface_model(find(children, "Fin"), model, white, blue, "trainer-fin", 0.1)
    # Wing struts from the lower fuselage to the wing, two thirds out.
    for sx in (1, -1):
        model.append(strut("WingStrut" + ("Right" if sx > 0 else "Left"), (sx * 0.55, -0.05, -0.1),
                           (sx * 3.5, 1.36, -0.1), 0.07, white))
    wheels = []
    for name in ("NoseWheel", "MainWheelRight", "MainWheelLeft"):
        o = find(children, name)
        wc = behaviour(o, "WheelCollider")
        share = 0.16 if name == "NoseWheel" else 0.42
        rest = max(0.03, wc["suspensionDistance"] - 1000 * 9.81 * share / wc["spring"])
        wheels.append({"name": name, "pos": tuple(o["position"]), "radius": wc["radius"], "rest": rest,
                       "strutTop": (0, 0.5, 0) if name == "NoseWheel" else (-0.6 if "Right" in name else 0.6, 0.1, 0)})
        put_behaviour(o, {"type": "WheelAudio", "WheelRollClip": "sounds/wheel-roll.wav", "RPMForMaxVolume": 1200,
                          "MaxVolume": 0.3})
        if name == "NoseWheel":
            put_behaviour(o, {"type": "SteerableNosewheel", "MaxDeflectionDegrees": 25,
                              "Controller": {"AxisName": "Yaw"}})
        else:
            put_behaviour(o, {"type": "WheelBrake", "BrakeTorque": 1500, "Controller": {"ButtonName": "Brake"}})
        r = wc["radius"]
        put_child(o, {"name": "Tyre", "position": [0, round(-rest, 4), 0], "scale": r3((r * 1.6, r * 2, r * 2)),
                      "children": [
                          shape_object("Rubber", "Cylinder", "#1e1e1e", rotation=(0, 0, 90), radius=0.5, height=0.32,
                                       segments=20),
                          shape_object("Hub", "Cylinder", "#b8b8b8", rotation=(0, 0, 90), radius=0.26, height=0.36,
                                       segments=12)]})
    model += gear_struts({"wheels": wheels}, "#b0b4b8")
    return model


def patch_trainer():
    path = os.path.join(ASSETS, "prefabs/trainer.json")
    with open(path) as f:
        doc = json.load(f)
    root = doc["root"]
    children = root["children"]
    put_behaviour(root, {"type": "WindAudio", "WindClip": "sounds/wind.wav", "VelocityForMaxVolume": 65,
                         "MaxVolume": 0.45})
    engine = find(children, "Engine")
    add_propeller_once(engine, {"propRadius": 0.95, "propOffset": (0, 0, 0.28), "spinnerColor": "#1d4e89"})
    put_behaviour(find(children, "WingRight"), {"type": "StallWarner", "StallWarnerClip": "sounds/stall-horn.wav",
                                                "AngleOfAttackToTrigger": 12})
    put_child(root, {"name": "Model", "behaviours": [SHADOW_RIG], "children": trainer_model(children)})
    for child in cockpit_children({"eye": (-0.25, 0.95, 0.55), "orbit": 14, "orbitHeight": 3, "width": 0.95,
                                    "posts": True}, "Engine"):
        put_child(root, child)
    with open(path, "w") as f:
        f.write(dumps(doc) + "\n")


def add_propeller_once(engine_obj, e):
    engine_obj["children"] = [c for c in engine_obj.get("children", []) if c.get("prefab") != "prefabs/parts/propeller.json"]
    add_propeller(engine_obj, e)


def main():
    write_parts()
    patch_trainer()
    print("prefabs/trainer.json (model, cockpit and sounds)")
    names = sys.argv[1:] or sorted(AEROPLANES)
    for key in names:
        write_json("prefabs/%s.json" % key, aeroplane(AEROPLANES[key]))
        print("prefabs/%s.json" % key)


if __name__ == "__main__":
    main()
