#!/usr/bin/env python3
"""Writes the front-end scenes under assets/scenes/: the flat pages ("Menu", "Selectlevel",
"TruckSelection", "Settings", "Store"), the result screens ("LevelComplete", "LevelFail",
"Gamewins") and the three-dimensional menu ("Menu3D").

The pages share one look: a sky, three cloud layers, orange three-dimensional buttons with white
labels, blue boards. Layout is computed here so the scenes stay consistent; edit this file and run
it again rather than editing the JSON by hand. Usage, from the repository root:
    python3 tools/menu-scenes/make_scenes.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes")

# Faces that carry white labels are deep enough for a contrast of at least 4.5:1 with them (and the
# level tiles for their yellow caption too); texts over the open sky carry a dark shadow.
ORANGE = "#a34a09"
GREEN = "#13703a"
BLUE = "#1f5fa8"
TILE_BLUE = "#1a5296"
LOCKED_GREY = "#434d59"
GREY = "#56646f"
RED = "#c0392b"
YELLOW = "#f7d154"
WHITE = "#ffffff"
NAVY = "#16324f"

PLANES = [  # (name, body colour, wing colour) of the toy planes on the title, store and result pages
    ("SPARROW", "#e74c3c", "#f5f0e6"),
    ("SWIFT", "#2e86de", "#f5f0e6"),
    ("FALCON", "#27ae60", "#f7d154"),
    ("HARRIER", "#8e44ad", "#ecf0f1"),
    ("KESTREL", "#d35400", "#f5f0e6"),
]
# The plane pages show each aeroplane's own model, the prefab its level slot flies, and its flight-test
# figures under the flight test's name for it (plane 1 to 5 in order).
FLEET = [("Trainer", "prefabs/trainer.json"), ("Sports", "prefabs/sports.json"), ("Biplane", "prefabs/biplane.json"),
         ("Racer", "prefabs/racer.json"), ("Twin", "prefabs/twin.json")]
CARD = "#16324f"          # the figures card: white text on it reads at better than 10:1
CARD_LABEL = "#bfe3ff"
BAR_TRACK = "#0b1c2e"
BAR_FILL = "#f7d154"


def obj(name, position=(0, 0, 0), rotation=None, scale=None, behaviours=None, children=None, **extra):
    o = {"name": name, "position": list(position)}
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale) if isinstance(scale, (list, tuple)) else [scale, scale, scale]
    if behaviours:
        o["behaviours"] = behaviours
    if children:
        o["children"] = children
    o.update(extra)
    return o


def text(name, words, position, size, color=WHITE, rotation=None, scale=None, anchor="MiddleCenter",
         shadow=False, shadow_offset=0.06, shadow_behind=0.03, **extra):
    """A three-dimensional text; `shadow` (for texts over the open sky) puts a copy a little behind and
    below it, navy under light text and white under dark text, so it reads over any sky. Offsets are
    fractions of the text's size: `shadow_offset` right and down, `shadow_behind` away from the reader."""
    o = obj(name, position, rotation, scale,
            [{"type": "WorldText", "text": words, "characterSize": size, "fontSize": 72, "bold": True,
              "color": color, "anchor": anchor}], **extra)
    if shadow:
        dark = color.lower() in (NAVY.lower(),)
        o["children"] = o.get("children", []) + [obj("Shadow", (round(shadow_offset * size, 3),
                                                                round(-shadow_offset * size, 3),
                                                                round(shadow_behind * size, 3)), behaviours=[
            {"type": "WorldText", "text": words, "characterSize": size, "fontSize": 72, "bold": True,
             "color": WHITE if dark else NAVY, "anchor": anchor}])]
    return o


def button(name, label, position, color=ORANGE, size=(3.3, 0.9, 0.35), dispatch=True, rotation=None,
           label_size=0.42, extra_behaviours=None):
    o = {"prefab": "prefabs/menus/button.json", "name": name, "position": list(position)}
    if rotation is not None:
        o["rotation"] = list(rotation)
    o["overrides"] = [
        {"path": ".", "type": "MeshFilter", "fields": {"size": list(size)}},
        {"path": ".", "type": "MeshRenderer", "fields": {"color": color}},
        {"path": ".", "type": "BoxCollider", "fields": {"size": list(size)}},
        {"path": "Label", "type": "WorldText", "fields": {"text": label, "characterSize": label_size}},
    ]
    behaviours = []
    if dispatch:
        behaviours.append({"type": "Onbtnclick"})
    if extra_behaviours:
        behaviours += extra_behaviours
    if behaviours:
        o["behaviours"] = behaviours
    return o


def toy_plane(name, index, position=(0, 0, 0), rotation=None, scale=None, collider=False, children=None):
    _, body, wing = PLANES[index]
    o = {"prefab": "prefabs/menus/toy-plane.json", "name": name, "position": list(position)}
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale) if isinstance(scale, (list, tuple)) else [scale, scale, scale]
    o["overrides"] = [
        {"path": "Body", "type": "MeshRenderer", "fields": {"color": body}},
        {"path": "Fin", "type": "MeshRenderer", "fields": {"color": body}},
        {"path": "Wing", "type": "MeshRenderer", "fields": {"color": wing}},
        {"path": "Tail", "type": "MeshRenderer", "fields": {"color": wing}},
    ]
    if collider:
        o["behaviours"] = [{"type": "BoxCollider", "center": [0, 0.1, 0], "size": [3.7, 1.2, 3.4]}]
    if children:
        o["children"] = children
    return o


def showcase(name, index, position, rotation=None, scale=None, size=3.6, collider=(4.0, 1.8, 4.0), children=None):
    """The aeroplane's own model (PlaneShowcase spawns its prefab, drawn only, and turns it), with a
    collider that stays still around it for the pick."""
    _, prefab = FLEET[index]
    behaviours = [{"type": "BoxCollider", "size": list(collider)}] if collider else None
    o = obj(name, position, rotation, scale, behaviours, children=[
        obj("Model", behaviours=[{"type": "PlaneShowcase", "Prefab": prefab, "Size": size, "DegreesPerSecond": 14,
                                  "Heading": -35,
                                  # Inside the cabin (or the cockpit's own view): unseen here.
                                  "HiddenParts": ["Fast", "GlareShield", "PostLeft", "PostRight"],
                                  "LeftOutPrefabs": ["prefabs/parts/cockpit.json", "prefabs/instrument-panel.json",
                                                     "prefabs/aircraft-views.json"]}])] + (children or []))
    return o


def figures_card(index, position, width=3.6, row_gap=0.62, label_size=0.24, rotation=None, scale=None):
    """The aeroplane's flight-test figures: top speed, climb and roll rate as bars against the best of
    the five (FlightFigureBars fills them from the figures the build writes)."""
    plane, _ = FLEET[index]
    inner = width - 0.5
    rows = []
    for i, (row, label) in enumerate((("Speed", "TOP SPEED"), ("Climb", "CLIMB"), ("Roll", "ROLL RATE"))):
        y = round(row_gap * (1 - i), 3)
        rows.append(obj(row, (0, y, 0), children=[
            text("Label", label, (-inner / 2, 0.14, -0.08), label_size, CARD_LABEL, anchor="MiddleLeft"),
            text("Value", "--", (inner / 2, 0.14, -0.08), label_size, WHITE, anchor="MiddleRight"),
            obj("Track", (0, -0.12, -0.07), behaviours=[
                {"type": "MeshFilter", "shape": "Box", "size": [inner, 0.13, 0.02]},
                {"type": "MeshRenderer", "material": "materials/menus/paint.json", "color": BAR_TRACK}]),
            obj("Fill", (-inner / 2, -0.12, -0.09), children=[obj("Bar", (inner / 2, 0, 0), behaviours=[
                {"type": "MeshFilter", "shape": "Box", "size": [inner, 0.13, 0.02]},
                {"type": "MeshRenderer", "material": "materials/menus/paint.json", "color": BAR_FILL}])]),
        ]))
    height = round(row_gap * 3 + 0.1, 3)
    return obj("Figures", position, rotation, scale, [
        {"type": "MeshFilter", "shape": "Box", "size": [width, height, 0.1]},
        {"type": "MeshRenderer", "material": "materials/menus/paint.json", "color": CARD},
        {"type": "FlightFigureBars", "Plane": plane}], children=rows)


def quad(name, material, position, size, rotation=None, color=None, scale=None):
    renderer = {"type": "MeshRenderer", "material": material}
    if color:
        renderer["color"] = color
    return obj(name, position, rotation, scale,
               [{"type": "MeshFilter", "shape": "Quad", "size": [size[0], size[1], 1]}, renderer])


def locked_tint(lock_name):
    """Greys a level tile while its lock picture (at the scene path lock_name) shows."""
    if not lock_name:
        return []
    return [{"type": "LockedTileTint", "lockPicture": lock_name, "lockedColor": LOCKED_GREY}]


def lock_picture(name, position, size=0.9):
    return quad(name, "materials/menus/lock.json", position, (size, size))


def sound_setting():
    """The front end's music (it runs on from page to page) and the click of its buttons."""
    return [
        obj("Music", behaviours=[{"type": "FrontEndMusic", "clip": "sounds/menu-music.wav", "volume": 0.35}]),
        obj("Clicks", behaviours=[{"type": "UiClick", "clip": "sounds/click.wav", "volume": 0.5}]),
    ]


def flat_setting(camera_fov=50):
    """Camera at z = -10 looking along +z; the pages sit in the z = 0 plane."""
    return sound_setting() + [
        obj("Main Camera", (0, 0, -10), tag="MainCamera",
            behaviours=[{"type": "Camera", "fieldOfView": camera_fov, "nearClipPlane": 0.3, "farClipPlane": 400}]),
        obj("Sun", (0, 10, -10), rotation=(45, 25, 0),
            behaviours=[{"type": "Light", "lightType": "Directional", "intensity": 1.1}]),
        obj("Sky", behaviours=[{"type": "SceneEnvironment", "skyZenith": "#2f7fd0", "skyHorizon": "#bfe3ff",
                                "groundHaze": "#bfe3ff", "ambient": "#8090a8", "fog": False}]),
    ]


def clouds():
    # Three layers far behind the page; the page behaviours scroll their textures.
    return [
        quad("Clouds1", "materials/menus/clouds.json", (0, -6.5, 30), (90, 34)),
        quad("Clouds2", "materials/menus/clouds.json", (8, -4.0, 45), (120, 45), color="#f4f8ff"),
        quad("Clouds3", "materials/menus/clouds.json", (-12, 4.0, 70), (170, 64), color="#e8f0ff"),
    ]


CLOUD_FIELDS = {"cloudes1": "/Clouds1", "cloudes2": "/Clouds2", "cloudes3": "/Clouds3"}


def board(name, position, size):
    return quad(name, "materials/menus/board.json", position, size)


def board_behind(name, centre, depth, size, camera=(0, 0, -10)):
    """A board `depth` behind the buttons around `centre` (x, y on the page plane z = 0), placed and
    sized along the camera's rays (`camera` in the page's frame) so it shows centred on them with
    even margins; a board straight behind would look shifted toward the middle of the screen."""
    k = (depth - camera[2]) / (0 - camera[2])
    x = camera[0] + (centre[0] - camera[0]) * k
    y = camera[1] + (centre[1] - camera[1]) * k
    return board(name, (round(x, 3), round(y, 3), depth), (round(size[0] * k, 3), round(size[1] * k, 3)))


def write(name, objects):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")


# --- Flat pages ------------------------------------------------------------------------------------

def menu_scene():
    objects = flat_setting() + clouds()
    objects += [
        obj("title", (-3.4, 2.6, 0), children=[
            text("Name", "KESTREL", (0, 0.35, 0), 1.5, WHITE, shadow=True),
            text("Subtitle", "PROPELLER FLIGHT", (0, -0.85, 0), 0.55, YELLOW, shadow=True),
        ]),
        # Bobbing, when scene data starts it, swings the local y between -1 and -1.4.
        toy_plane("Aeroplane", 0, (-3.4, -1.2, 0), rotation=(-8, -58, 12), scale=1.25),
        board_behind("ButtonsBoard", (4.6, 0.15), 0.5, (5.0, 6.6)),
        button("playbtn", "PLAY", (4.6, 2.1, 0), color=GREEN),
        button("settingsbtn", "SETTINGS", (4.6, 0.8, 0)),
        button("storebtn", "STORE", (4.6, -0.5, 0)),
        # Besides the store page (Onbtnclick), the press shows the more-games banner over the page.
        button("moregamesbtn", "MORE GAMES", (4.6, -1.8, 0), color=BLUE, extra_behaviours=[
            {"type": "ScreenButton", "Target": "/MoreGamesBanner/webclose", "Operation": "enableClose"}]),
        {"prefab": "prefabs/overlays/more-games-banner.json"},
        obj("Menu", behaviours=[
            dict({"type": "Menu", "Aeroplane": "/Aeroplane", "title": "/title", "playbtn": "/playbtn",
                  "settingsbtn": "/settingsbtn", "storebtn": "/storebtn", "moregamesbtn": "/moregamesbtn"},
                 **CLOUD_FIELDS),
            {"type": "MenuPage"},
            {"type": "MenuStyleSwitch"},
        ]),
    ]
    write("Menu", objects)


def selectlevel_scene():
    objects = flat_setting() + clouds()
    tiles = []
    spacing = 2.6
    for n in range(1, 11):
        page, slot = divmod(n - 1, 5)
        x = page * 15 + (slot - 2) * spacing
        children = [text("Number", str(n), (0, 0.05, -0.17), 1.0, WHITE),
                    text("Caption", "LEVEL", (0, -0.72, -0.17), 0.26, YELLOW),
                    # The best medal and time with the selected plane (LevelMedalBadges).
                    text("Medal", "", (0, -1.38, -0.17), 0.24, WHITE)]
        if n >= 2:
            children.append(lock_picture("lock%d" % n, (0.62, 0.62, -0.3), 0.95))
        tiles.append(obj("level%d" % n, (x, 0.2, 0), behaviours=[
            {"type": "MeshFilter", "shape": "Box", "size": [2.2, 2.2, 0.3]},
            {"type": "MeshRenderer", "material": "materials/menus/paint.json", "color": TILE_BLUE},
            {"type": "BoxCollider", "size": [2.2, 2.2, 0.3]},
        ] + locked_tint("/Bikes/level%d/lock%d" % (n, n) if n >= 2 else None), children=children))
    fields = {"type": "selectlevel", "Bikes": "/Bikes", "homebtn": "/homebtn", "moregamesbtn": "/moregamesbtn",
              "board": "/board"}
    for n in range(2, 11):
        fields["lock%d" % n] = "/Bikes/level%d/lock%d" % (n, n)
    objects += [
        text("Heading", "SELECT LEVEL", (0, 3.75, 0), 0.9, WHITE, shadow=True),
        board("board", (0, 0.2, 0.6), (14.8, 3.6)),
        obj("Bikes", (0, 0, 0), children=tiles),
        button("arrowleft", "<", (-7.0, 0.2, -0.3), size=(0.9, 1.4, 0.35), label_size=0.8),
        button("arrowright", ">", (7.0, 0.2, -0.3), size=(0.9, 1.4, 0.35), label_size=0.8),
        button("homebtn", "HOME", (-4.2, -3.3, 0), color=GREY),
        button("moregamesbtn", "MORE GAMES", (4.2, -3.3, 0), color=BLUE),
        obj("Selectlevel", behaviours=[fields, {"type": "LevelMedalBadges", "Tiles": "/Bikes"}]),
    ]
    write("Selectlevel", objects)


def truckselection_scene():
    objects = flat_setting() + clouds()
    planes = []
    unlock_at = {3: 4, 4: 6, 5: 8}
    for p in range(1, 6):
        name, _, _ = PLANES[p - 1]
        y = 15 * (p - 1)
        # Shadowed: the planes slide through the board, and the names of those above it show over the sky.
        children = [text("Name", name, (-1.75, y - 1.45, -1.0), 0.55, WHITE, shadow=True),
                    # Nearer the board than the model, so it fits inside the board's frame.
                    figures_card(p - 1, (2.15, y + 0.2, 0.6), width=3.6, row_gap=0.68, label_size=0.27)]
        # Tipped towards the camera so the wings show from above as the model turns.
        plane = showcase("flightupg%d" % p, p - 1, (-1.85, y + 0.5, 0), rotation=(-24, 0, 0), size=4.2)
        holder = obj("Stand%d" % p, (0, 0, 0), children=[plane] + children)
        if p >= 3:
            holder["children"].append(lock_picture("lockTex%d" % p, (-1.75, y + 0.5, -2.4), 1.5))
            holder["children"].append(text("l%d" % p, "UNLOCK LEVEL %d" % unlock_at[p], (0, y - 2.2, -1.0), 0.38,
                                           YELLOW, shadow=True))
        planes.append(holder)
    fields = {"type": "selectedBikeData", "Bikes": "/Bikes", "homebtn": "/homebtn", "moregamesbtn": "/moregamesbtn",
              "arr1": "/arrowlefttsel", "arr2": "/arrowrighttsel"}
    for p in range(3, 6):
        fields["lockTex%d" % p] = "/Bikes/Stand%d/lockTex%d" % (p, p)
        fields["l%d" % p] = "/Bikes/Stand%d/l%d" % (p, p)
    objects += [
        text("Heading", "CHOOSE YOUR PLANE", (0, 3.75, 0), 0.8, WHITE, shadow=True),
        board("Backdrop", (0, -0.3, 2.5), (10.6, 6.9)),
        obj("Bikes", (0, 0, 0), children=planes),
        button("arrowlefttsel", "<", (-6.4, 0.3, -0.3), size=(0.9, 1.4, 0.35), label_size=0.8),
        button("arrowrighttsel", ">", (6.4, 0.3, -0.3), size=(0.9, 1.4, 0.35), label_size=0.8),
        button("homebtn", "HOME", (-4.2, -3.5, -0.5), color=GREY),
        button("moregamesbtn", "MORE GAMES", (4.2, -3.5, -0.5), color=BLUE),
        obj("TruckSelection", behaviours=[fields]),
    ]
    write("TruckSelection", objects)


def sound_button(name="soundbtn", position=(0, 1.6, 0), dispatch=True):
    """The sound toggle: a press flips the sound (mute) and the icon beside the label (mute_sprite)."""
    o = button(name, "SOUND", position, label_size=0.36, dispatch=dispatch, extra_behaviours=[{"type": "mute"}])
    o["children"] = [obj("SoundIcon", (1.05, 0, -0.2), scale=0.5, behaviours=[
        {"type": "SpriteRenderer"},
        {"type": "mute_sprite", "sprite1": "textures/overlays/sound-on.png", "sprite2": "textures/overlays/sound-off.png"}])]
    return o


def settings_scene():
    objects = flat_setting() + clouds()
    objects += [
        text("Heading", "SETTINGS", (0, 3.5, 0), 0.9, WHITE, shadow=True),
        board("SettingsBoard", (0, -0.35, 0.5), (7.2, 7.0)),
        sound_button(position=(0, 1.9, 0)),
        # Its pulse comes from the button dispatch, which has no action for this name.
        button("menustylebtn", "3D MENU: OFF", (0, 1.0, 0), color=BLUE, size=(3.6, 0.72, 0.35),
               extra_behaviours=[{"type": "MenuStyleToggle", "label": "/menustylebtn/Label"}]),
        button("easybtn", "EASY CONTROLS: OFF", (0, 0.1, 0), color=BLUE, size=(4.8, 0.72, 0.35), label_size=0.36,
               extra_behaviours=[{"type": "EasyControlsToggle", "label": "/easybtn/Label"}]),
        button("ghostsbtn", "GHOSTS: ON", (0, -0.8, 0), color=BLUE, size=(3.6, 0.72, 0.35), label_size=0.36,
               extra_behaviours=[{"type": "GhostsToggle", "label": "/ghostsbtn/Label"}]),
        button("moregamesbtn", "MORE GAMES", (0, -1.7, 0), color=BLUE, size=(3.3, 0.72, 0.35)),
        button("homebtn", "HOME", (0, -2.6, 0), color=GREY, size=(3.3, 0.72, 0.35)),
        obj("Settings", behaviours=[dict({"type": "Settings", "homebtn": "/homebtn", "soundbtn": "/soundbtn",
                                          "moregamesbtn": "/moregamesbtn"}, **CLOUD_FIELDS)]),
    ]
    write("Settings", objects)


def store_scene():
    objects = flat_setting() + clouds()
    objects += [
        text("Heading", "STORE", (0, 3.5, 0), 0.9, WHITE, shadow=True),
        board("StoreBoard", (0, 0.4, 0.5), (11, 4.6)),
        toy_plane("Showcase", 4, (-3.2, 0.5, -0.5), rotation=(-10, -40, 10), scale=0.9),
        text("Line1", "Every plane is earned in the air.", (1.6, 1.3, 0), 0.36, WHITE),
        text("Line2", "Finish levels to unlock", (1.6, 0.5, 0), 0.36, WHITE),
        text("Line3", "the Falcon, Harrier and Kestrel.", (1.6, -0.2, 0), 0.36, YELLOW),
        button("homebtn", "HOME", (0, -2.9, 0), color=GREY),
        obj("Store", behaviours=[dict({"type": "Store", "homebtn": "/homebtn"}, **CLOUD_FIELDS)]),
    ]
    write("Store", objects)


def result_scene(scene, kind, heading, heading_color, buttons, with_clouds=True, extra=None, timed=False,
                 replay=False):
    """A result screen; `timed` adds the run's time, the best time and the medal under the scores."""
    objects = flat_setting() + (clouds() if with_clouds else [])
    objects += [
        text("Heading", heading, (0, 3.4, 0), 0.95, heading_color, shadow=True),
        # Taller with the time lines, so the medal line sits on it too, and taller again with the
        # replay button, which sits inside its lower edge (the board's rim is about 0.3 thick).
        board("ScoreBoard", *{(False, False): ((0, 0.6, 0.5), (9.5, 4.2)),
                              (False, True): ((0, 0.35, 0.5), (9.5, 4.7)),
                              (True, False): ((0, 0.35, 0.5), (9.5, 5.0)),
                              (True, True): ((0, 0.065, 0.5), (9.5, 5.57))}[(timed, replay)]),
        text("LevelScoreCaption", "LEVEL SCORE", (-2.2, 1.6, 0), 0.42, YELLOW),
        text("lvlScoreTxt", "0", (-2.2, 0.2, 0), 1.3, WHITE),
        text("TotalScoreCaption", "TOTAL SCORE", (2.2, 1.6, 0), 0.42, YELLOW),
        text("totalScoreTxt", "0", (2.2, 0.2, 0), 1.3, WHITE),
    ]
    objects += extra or []
    fields = {"type": kind, "lvlScoreTxt": "/lvlScoreTxt", "totalScoreTxt": "/totalScoreTxt"}
    if timed:
        objects += [
            text("runTimeTxt", "TIME -:--.-", (-2.2, -0.55, 0), 0.4, WHITE),
            text("bestTimeTxt", "BEST -:--.-", (2.2, -0.55, 0), 0.4, WHITE),
            text("medalTxt", "", (0, -1.1, 0), 0.38, YELLOW),
        ]
        fields.update({"runTimeTxt": "/runTimeTxt", "bestTimeTxt": "/bestTimeTxt", "medalTxt": "/medalTxt"})
    if replay:
        # The run just flown, played again (ReplayButton), under the scores.
        objects.append(button("replaybtn", "REPLAY", (0, -1.79 if timed else -1.1, 0), color=BLUE,
                              size=(2.4, 0.62, 0.3),
                              label_size=0.34, dispatch=False,
                              extra_behaviours=[{"type": "ReplayButton", "ResultScene": scene}]))
    xs = [-4.2, 0, 4.2] if len(buttons) == 3 else [-3.2, 3.2]
    row = -3.3 if timed and replay else -3.0  # under the tallest board, a little lower
    for (name, label, color), x in zip(buttons, xs):
        objects.append(button(name, label, (x, row, 0), color=color))
        fields[name] = "/" + name
    if with_clouds:
        fields.update(CLOUD_FIELDS)
    objects.append(obj(scene, behaviours=[fields]))
    write(scene, objects)


# --- Three-dimensional menu ------------------------------------------------------------------------

def slide_travel(children, rate, step, budget, dt=1.0 / 60.0):
    """How far (local units) each child of a strip travels per press at 60 frames per second."""
    elapsed = 0.0
    moved = [0.0] * children
    while True:
        any_moved = False
        for i in range(children):
            if elapsed >= budget:
                continue
            moved[i] += step * min(1.0, rate * dt)
            elapsed += dt
            any_moved = True
        if not any_moved:
            return moved[0]


def menu3d_scene():
    facing_back = (0, 180, 0)  # the title is read by a camera looking along -z
    # The strips' spacings (a press moves a strip by the distance between its first two children).
    level_travel = slide_travel(10, 1.0, 1.5, 5.2)   # about 0.8 local units
    plane_travel = slide_travel(5, 5.0, 5.0, 5.6)    # about 28.3 local units
    # See-through surfaces are drawn far to near by their centres' distance from the camera, and the
    # camera sees the pages' texts from well off to the side (at the screen's edges, and gliding
    # between pages): a shadow only a little behind its text then counts as the nearer one and is
    # drawn over it. This far behind it stays the farther one anywhere on the screen.
    page_shadow = dict(shadow=True, shadow_offset=0.04, shadow_behind=0.1)

    anchors = obj("Anchors", children=[
        obj("CamView1", (7, 3, -7)),
        obj("CamView2", (0, 1.2, 13.5), rotation=facing_back),
        obj("CamViewFront", (0, 1.5, -10)),
        obj("CamViewSide", (22, 1.5, -11)),
        obj("CamViewTop", (0, 16.5, -10)),
        obj("CamViewBottom", (0, -13.5, -10)),
        obj("CamViewFor", (-22, 1.5, -10.5)),
    ])

    title = obj("MenuPage", children=[
        text("AirplaneTxt", "KESTREL", (0, 2.6, 3.818), 16.0, NAVY, rotation=facing_back, scale=0.005,
             shadow=True),
        text("SimulatorTxt", "PROPELLER  FLIGHT", (-16, -1.55, 3.8), 0.6, WHITE, rotation=facing_back,
             shadow=True),
        text("Text3d", "3D", (-4.35, -9, 4.3), 0.9, YELLOW, rotation=facing_back, shadow=True),
        text("Taptostart", "TAP START TO FLY", (-1.3, -3.0, 4.2), 2.6, NAVY, scale=(0.001, 0.001, 5), shadow=True),
        button("StartBtn", "START", (14, -3.0, 4.0), color=GREEN, dispatch=False, rotation=facing_back,
               size=(2.6, 1.0, 0.35), label_size=0.5),
    ])
    aeroplane = toy_plane("Aeroplane", 0, (-10, 8, -3), rotation=(10, 110, 25), scale=0.6)

    menu_buttons = obj("MenuPageBtns", (3.0, 1.5, -2), children=[
        text("Heading", "MAIN MENU", (0, 3.2, 0), 0.8, WHITE, **page_shadow),
        # The group sits right of the camera's line (at CamViewFront: 3 left, level, 8 in front).
        board_behind("Board", (0, -0.3), 0.4, (5.4, 5.8), camera=(-3, 0, -8)),
        button("LevelBtn", "PLAY", (0, 1.6, 0), color=GREEN, dispatch=False),
        button("StoreBtn", "STORE", (0, 0.4, 0), dispatch=False),
        button("SettingsBtn", "SETTINGS", (0, -0.8, 0), dispatch=False),
        button("Menuback", "BACK", (0, -2.2, 0), color=GREY, dispatch=False),
    ])

    tiles = []
    spacing_world = 3.0 * level_travel
    # Seven tiles show at a time, centred on the camera's line; the strip's three presses bring
    # tiles 8 to 10 in as 1 to 3 slide out, and its window hides whatever is past the seventh slot.
    shown = 7
    first_world_x = -(shown - 1) * spacing_world / 2.0
    for n in range(1, 11):
        local_x = -(first_world_x + (n - 1) * spacing_world) / 3.0  # the strip is turned to face back
        children = [text("Number", str(n), (0, 0.05, -0.17), 0.95, WHITE),
                    text("Caption", "LEVEL", (0, -0.62, -0.17), 0.22, YELLOW)]
        if n >= 2:
            children.append(lock_picture("Lock%d" % n, (0.55, 0.55, -0.3), 0.85))
        tiles.append(obj("%02d" % n, (local_x, 0, 0), rotation=facing_back, scale=1.0 / 3.0, behaviours=[
            {"type": "MeshFilter", "shape": "Box", "size": [2.0, 2.0, 0.3]},
            {"type": "MeshRenderer", "material": "materials/menus/paint.json", "color": TILE_BLUE},
            {"type": "BoxCollider", "size": [2.0, 2.0, 0.3]},
        ] + locked_tint("/SelectLevel/LevelBtns/%02d/Lock%d" % (n, n) if n >= 2 else None),
            children=children))
    levels = obj("SelectLevel", (22, 1.5, -2), children=[
        text("Heading", "SELECT LEVEL", (0, 3.2, 0), 0.8, WHITE, **page_shadow),
        obj("LevelBtns", (0, 0.5, 0), rotation=facing_back, scale=3.0, children=tiles, behaviours=[
            {"type": "StripWindow", "centre": 0,
             "halfWidth": round((shown - 1) * level_travel / 2.0 + 0.05, 3), "fade": round(level_travel * 0.6, 3)}]),
        button("PrewBtn", "<", (-1.4, -2.4, 0), size=(1.0, 1.0, 0.35), dispatch=False, label_size=0.7),
        button("NextBtn", ">", (1.4, -2.4, 0), size=(1.0, 1.0, 0.35), dispatch=False, label_size=0.7),
        button("Selectlvlback", "BACK", (-5.4, -2.4, 0), color=GREY, dispatch=False),
    ])

    planes = []
    for p in range(1, 6):
        name, _, _ = PLANES[p - 1]
        # Each plane's frame is turned back to the page's (the strip is turned a quarter about y); its
        # units are the page's too (4 x the strip's 0.25).
        # The plane's origin is the model's centre (1.05 above the strip), where a press on it lands.
        label = text("Name", name, (0, -1.25, 0), 0.5, NAVY, **page_shadow)
        card = figures_card(p - 1, (0, -2.55, -0.3), width=3.8, row_gap=0.6, label_size=0.27)
        planes.append(obj("AirPlane%d" % p, (0, 1.05 * 4.0, (p - 1) * plane_travel), rotation=(0, -90, 0), scale=4.0,
                          behaviours=[{"type": "BoxCollider", "size": [3.8, 1.8, 3.8]}],
                          children=[showcase("Showcase", p - 1, (0, 0, 0), rotation=(-24, 0, 0), size=3.6,
                                             collider=None), label, card]))
    flights = obj("SelectFlight", (-22, 1.5, -2), children=[
        text("Heading", "CHOOSE YOUR PLANE", (0, 3.2, 0), 0.75, WHITE, **page_shadow),
        obj("Airplanes", (0, 0.3, 0), rotation=(0, 90, 0), scale=0.25, children=planes),
        # Below the figures card of the plane in front.
        button("PlanePrewBtn", "<", (-1.4, -3.2, 0), size=(1.0, 1.0, 0.35), dispatch=False, label_size=0.7),
        button("PlaneNextBtn", ">", (1.4, -3.2, 0), size=(1.0, 1.0, 0.35), dispatch=False, label_size=0.7),
    ])

    store = obj("StorePage", (0, 16, -2), children=[
        text("Heading", "STORE", (0, 3.0, 0), 0.8, WHITE, **page_shadow),
        board("Board", (0, 0.85, 0.4), (9.0, 3.4)),
        text("Line1", "Every plane is earned in the air.", (0, 1.2, 0), 0.4, WHITE),
        text("Line2", "All five are yours to fly here.", (0, 0.4, 0), 0.4, YELLOW),
        button("Storeback", "BACK", (0, -1.8, 0), color=GREY, dispatch=False),
    ])
    settings = obj("SettingsPage", (0, -14, -2), children=[
        text("Heading", "SETTINGS", (0, 3.0, 0), 0.8, WHITE, **page_shadow),
        board_behind("Board", (0, -0.45), 0.4, (6.0, 6.2), camera=(0, 0.5, -8)),
        sound_button("SoundBtn", (0, 1.6, 0), dispatch=False),
        button("MenuStyleBtn", "USE FLAT MENU", (0, 0.6, 0), color=BLUE, size=(3.8, 0.8, 0.35), dispatch=False,
               label_size=0.38, extra_behaviours=[{"type": "MenuStyleToggle", "setTo": 0, "reloadMenu": True}]),
        button("EasyBtn", "EASY CONTROLS: OFF", (0, -0.4, 0), color=BLUE, size=(4.8, 0.8, 0.35), dispatch=False,
               label_size=0.34, extra_behaviours=[{"type": "EasyControlsToggle", "label": "/SettingsPage/EasyBtn/Label"}]),
        button("GhostsBtn", "GHOSTS: ON", (0, -1.4, 0), color=BLUE, size=(3.6, 0.8, 0.35), dispatch=False,
               label_size=0.34, extra_behaviours=[{"type": "GhostsToggle", "label": "/SettingsPage/GhostsBtn/Label"}]),
        button("Settingback", "BACK", (0, -2.5, 0), color=GREY, dispatch=False),
    ])

    sky_clouds = [
        quad("CloudsFar", "materials/menus/clouds-wide.json", (0, -22, 70), (600, 75)),
        quad("CloudsBehind", "materials/menus/clouds-wide.json", (0, -27, -60), (600, 75)),
    ]
    objects = [
        obj("Camera", (7, 3, -7), tag="MainCamera", behaviours=[
            {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 400},
            {"type": "CameraPositions"},
        ]),
        obj("Sun", (0, 10, 0), rotation=(45, 35, 0),
            behaviours=[{"type": "Light", "lightType": "Directional", "intensity": 1.0}]),
        # The sun lights the pages seen along +z; the title is seen along -z and gets its own lamp.
        obj("TitleLight", (-1, 5, 14), behaviours=[{"type": "Light", "lightType": "Point", "intensity": 1.3,
                                                    "range": 40}]),
        obj("Sky", behaviours=[{"type": "SceneEnvironment", "skyZenith": "#2f7fd0", "skyHorizon": "#bfe3ff",
                                "groundHaze": "#bfe3ff", "ambient": "#8090a8", "fog": False}]),
        anchors, title, aeroplane, menu_buttons, levels, flights, store, settings,
    ] + sky_clouds + sound_setting()
    write("Menu3D", objects)


def main():
    menu_scene()
    selectlevel_scene()
    truckselection_scene()
    settings_scene()
    store_scene()
    result_scene("LevelComplete", "Levelcomplete", "LEVEL COMPLETE!", YELLOW,
                 [("homebtn", "HOME", GREY), ("moregamesbtn", "MORE GAMES", BLUE), ("nextbtn", "NEXT", GREEN)], timed=True, replay=True)
    result_scene("LevelFail", "Levelfail", "LEVEL FAILED", "#ff7a6b",
                 [("homebtn", "HOME", GREY), ("retrybtn", "RETRY", GREEN), ("moregamesbtn", "MORE GAMES", BLUE)],
                 replay=True)
    result_scene("Gamewins", "Gamewin", "YOU WON THE GAME!", YELLOW,
                 [("homebtn", "HOME", GREY), ("moregamesbtn", "MORE GAMES", BLUE)], with_clouds=False,
                 extra=[toy_plane("Trophy", 4, (0, -2.75, -1.5), rotation=(-8, -58, 12), scale=0.5)], timed=True)
    menu3d_scene()


if __name__ == "__main__":
    main()
