#!/usr/bin/env python3
"""Writes the overlay prefabs under assets/prefabs/overlays/:

- pause-page.json: the level's pause, photo and sound buttons and pause page (upper panel with the title,
  lower panel with retry, home and close), with the four height markers of the panels, and the
  "Stuck? RETRY" prompt;
- photo-page.json: the photo page (the level's background with drifting clouds, the two panels, the
  fans, the share and next buttons), spawned by the photo button;
- help-popup.json: the level-1 help card that holds the level until its button is pressed;
- more-games-banner.json: the full-screen more-games banner and its close button.

Positions are anchors in screen fractions (x, y) and drawing order (z); pictures are authored in pixels
of a 1280-pixel-wide screen and the pages size them for the screen at start.
Usage, from the repository root:
    python3 tools/overlay-prefabs/make_prefabs.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "prefabs", "overlays")
TEX = "textures/overlays/"

# Panel heights (screen fractions): hidden outside the screen, shown on it.
UP_HIDDEN, UP_SHOWN = 1.3, 0.7
DOWN_HIDDEN, DOWN_SHOWN = -0.3, 0.33


def picture(name, position, texture, w, h, tag=None, behaviours=(), children=None, active=True, inset=None):
    """A screen picture authored w x h; pages centre it on its anchor, others take `inset` (x, y, w, h)."""
    x, y, w, h = inset if inset else (0, 0, w, h)
    o = {"name": name, "position": list(position),
         "behaviours": [{"type": "ScreenImage", "texture": TEX + texture if texture else None,
                         "pixelInset": {"x": x, "y": y, "width": w, "height": h}}] + list(behaviours)}
    if texture is None:
        del o["behaviours"][0]["texture"]
    if tag:
        o["tag"] = tag
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def label(name, position, words, size, color=(1, 1, 1, 1), bold=True):
    return {"name": name, "position": list(position),
            "behaviours": [{"type": "ScreenText", "text": words, "fontSize": size, "bold": bold,
                            "color": list(color), "anchor": "MiddleCenter"}]}


def markers():
    return [{"name": "pagedowndownposs", "position": [0.5, DOWN_HIDDEN, 0]},
            {"name": "pagedownmainposs", "position": [0.5, DOWN_SHOWN, 0]},
            {"name": "pageupupposs", "position": [0.5, UP_HIDDEN, 0]},
            {"name": "pageupmainposs", "position": [0.5, UP_SHOWN, 0]}]


def sound_toggle(position):
    """The sound toggle of the level's top bar: a picture that takes presses (mute) and shows the
    saved choice (mute_sprite puts the sprite's texture on it)."""
    o = picture("SoundBtn", position, "sound-on.png", 72, 72, behaviours=[
        {"type": "mute"},
        {"type": "mute_sprite", "sprite1": TEX + "sound-on.png", "sprite2": TEX + "sound-off.png"}])
    o["behaviours"][0]["takesPresses"] = True
    return o


def clicks(*buttons):
    """The click of the page's picture buttons (paths from the page's root)."""
    return {"type": "UiClick", "clip": "sounds/click.wav", "volume": 0.5, "sceneButtons": False,
            "pictureButtons": list(buttons)}


def veil(name, panel, hidden_at, shown_at):
    """A full-screen dark veil drawn over the HUD and under the panels, darkening as the panel slides in."""
    o = picture(name, (0.5, 0.5, 25), None, 1280, 720, tag="bg", behaviours=[
        {"type": "PanelVeil", "panel": panel, "hiddenAt": hidden_at, "shownAt": shown_at, "maxAlpha": 0.6}])
    o["behaviours"][0]["color"] = [0.02, 0.05, 0.1, 0.0]
    return o


def pause_page():
    return {"_comment": "The level's pause page: the pause, photo and sound buttons at the top right; the panels wait outside the screen and slide in on a pause press. Written by tools/overlay-prefabs/make_prefabs.py.",
            "root": {"name": "PausePage",
                     "behaviours": [{"type": "PausePages", "pauseup": "pauseup", "pausedown": "pausedown"},
                                    clicks("PausePageBtn", "PhotoBtn", "SoundBtn", "pausedown/RetryBtn",
                                           "pausedown/HomeBtn", "pausedown/CloseBtn")],
                     "children": markers() + [
                         picture("PausePageBtn", (0.955, 0.91, 20), "pause.png", 72, 72),
                         picture("PhotoBtn", (0.885, 0.91, 20), "photo.png", 72, 72,
                                 behaviours=[{"type": "PhotoPageOpener"}]),
                         sound_toggle((0.815, 0.91, 20)),
                         stuck_prompt(),
                         veil("PauseVeil", "pausedown", "pagedowndownposs", "pagedownmainposs"),
                         picture("pauseup", (0.5, UP_HIDDEN, 30), "panel-up.png", 512, 128, children=[
                             label("PauseTitle", (0, 0.01, 1), "PAUSED", 44)]),
                         picture("pausedown", (0.5, DOWN_HIDDEN, 30), "panel-down.png", 640, 200, children=[
                             picture("RetryBtn", (-0.14, 0.02, 1), "retry.png", 110, 110),
                             picture("HomeBtn", (0, 0.02, 1), "home.png", 110, 110),
                             picture("CloseBtn", (0.14, 0.02, 1), "resume.png", 110, 110),
                             label("RetryLabel", (-0.14, -0.09, 1), "RETRY", 18),
                             label("HomeLabel", (0, -0.09, 1), "HOME", 18),
                             label("CloseLabel", (0.14, -0.09, 1), "RESUME", 18),
                         ]),
                     ]}}


def stuck_prompt():
    """The "Stuck? RETRY" button that StuckPrompt shows when the aeroplane is stuck on the ground."""
    o = picture("StuckPrompt", (0.5, 0.76, 25), None, 300, 64, behaviours=[{"type": "StuckPrompt"}],
                children=[label("StuckLabel", (0, 0, 1), "Stuck? RETRY", 30, color=(1, 0.85, 0.2, 1))])
    o["behaviours"][0]["color"] = [0.08, 0.1, 0.16, 0.85]
    return o


def photo_cover():
    """A clear picture over the whole level (a background, so the page stretches it to the screen):
    it covers the pointer, so presses on the page reach only the page's own buttons."""
    o = picture("PhotoCover", (0.5, 0.5, 39), None, 320, 180, tag="bg")
    o["behaviours"][0].update({"color": [0, 0, 0, 0], "takesPresses": True, "coversPointer": True})
    return o


def page_button(o, action):
    """A photo-page button: its picture takes the press, PhotoPageButton hands it to the opener."""
    o["behaviours"][0]["takesPresses"] = True
    o["behaviours"].append({"type": "PhotoPageButton", "Action": action})
    return o


def photo_page():
    bgs = [picture("MainBg%d" % n, (0.5, 0.5, 40), "bg%d.png" % n, 320, 180, tag="bg") for n in range(1, 11)]
    return {"_comment": "The photo page: the level's background under drifting clouds, panels sliding in, spinning fans; the screen is captured 1.3 s after it opens. The photo button spawns it; its share button (Fb) saves a copy to share, its next button closes it. Written by tools/overlay-prefabs/make_prefabs.py.",
            "root": {"name": "PhotoPage",
                     # The sky band moves a twenty-fifth of its width per second.
                     "behaviours": [{"type": "SceneShotPage", "menuup": "menuup", "menudown": "menudown",
                                     "movementSpeed": 0.04}, clicks("menudown/Fb", "menudown/NextBtn")],
                     "children": markers() + [photo_cover()] + bgs + [
                         picture("Plane", (0.5, 0.62, 41), "photo-sky.png", 1280, 320),
                         picture("menuup", (0.5, UP_HIDDEN, 45), "panel-up.png", 512, 128, children=[
                             label("PhotoTitle", (0, 0.01, 1), "SNAPSHOT!", 44)]),
                         picture("menudown", (0.5, DOWN_HIDDEN, 45), "panel-down.png", 640, 200, children=[
                             label("PhotoNote", (-0.09, 0.02, 1), "Saved to your game folder", 22, bold=False),
                             page_button(picture("Fb", (0.1, 0.02, 1), "share.png", 100, 100), "share"),
                             page_button(picture("NextBtn", (0.18, 0.02, 1), "next.png", 100, 100), "close"),
                         ]),
                         picture("LeftFan", (0.1, 0.5, 46), "fan.png", 130, 130),
                         picture("RightFan", (0.9, 0.5, 46), "fan.png", 130, 130),
                     ]}}


def easy_toggle():
    # A plain blue bar on the card; EasyControlsToggle writes its label from the saved setting.
    bar = picture("EasyToggle", (0, -0.2, 1), None, 340, 46, inset=(-170, -23, 340, 46),
                  behaviours=[{"type": "ScreenButton", "Operation": "Toggle"},
                              {"type": "EasyControlsToggle", "screenLabel": "HelpCard/EasyToggle/EasyLabel"}],
                  children=[label("EasyLabel", (0, 0, 1), "EASY CONTROLS: OFF", 20)])
    bar["behaviours"][0]["color"] = [0.13, 0.36, 0.72, 0.95]
    return bar


def help_popup():
    lines = ["HOW TO FLY",
             "Tap the propeller button to start the engine.",
             "Hold UP to lift off and climb, DOWN to dive.",
             "LEFT and RIGHT bank and turn the aeroplane.",
             "Fly through every ring to finish the level!"]
    texts = [label("HelpLine%d" % i, (0, 0.14 - 0.065 * i, 1), t, 30 if i == 0 else 20, bold=(i == 0))
             for i, t in enumerate(lines)]
    return {"_comment": "The level-1 help popup: the level waits (time scale 0) until its OK button is pressed. Written by tools/overlay-prefabs/make_prefabs.py.",
            "root": {"name": "HelpPopup", "behaviours": [{"type": "helpnew", "helppopup": "."}, clicks("HelpOk")],
                     "children": [
                         {"name": "HelpShade", "position": [0, 0, 60], "behaviours": [
                             {"type": "ScreenImage", "color": [0, 0, 0, 0.45],
                              "pixelInset": {"x": 0, "y": 0, "width": 4000, "height": 4000}}]},
                         picture("HelpCard", (0.5, 0.55, 61), "help-card.png", 720, 405,
                                 children=texts + [easy_toggle()], inset=(-360, -202, 720, 405)),
                         picture("HelpOk", (0.5, 0.19, 62), "next.png", 96, 96, inset=(-48, -48, 96, 96),
                                 behaviours=[{"type": "ScreenButton", "Target": ".", "Operation": "Helpbtn"}]),
                     ]}}


def more_games_banner():
    # Both take presses, so while shown no press reaches the page's 3-D buttons behind them.
    close = picture("webclose", (0.95, 0.93, 71), "close.png", 72, 72, behaviours=[{"type": "closemoregames"}])
    close["behaviours"][0]["takesPresses"] = True
    return {"_comment": "The full-screen more-games banner and its close button, hidden at start; closemoregames fits them to the screen and enableClose shows them (the title page's more-games button calls it). Written by tools/overlay-prefabs/make_prefabs.py.",
            "root": {"name": "MoreGamesBanner", "children": [
                {"name": "banner", "position": [0, 0, 70], "behaviours": [
                    {"type": "ScreenImage", "texture": TEX + "banner.png", "takesPresses": True,
                     "pixelInset": {"x": 0, "y": 0, "width": 1280, "height": 720}}]},
                close,
            ]}}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, doc in (("pause-page", pause_page()), ("photo-page", photo_page()), ("help-popup", help_popup()),
                      ("more-games-banner", more_games_banner())):
        path = os.path.join(OUT, name + ".json")
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
