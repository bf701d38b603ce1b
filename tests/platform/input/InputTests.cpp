/*
 * Puts key, mouse, touch, gamepad and SDL events into an Input and checks what it answers, frame
 * by frame. Injected state reaches the queries only when beginFrame latches it, so the cases
 * inject, step a frame and then read. Axis values also depend on the time given to beginFrame,
 * which makes the expected numbers products of a rate and a step. The later cases parse settings
 * from JSON text and from files, checking the messages as well as the settings that survive a
 * fault.
 */
#include "platform/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

// With a rate of 3 per second, this step moves an axis by 0.3 a frame. A tenth has no exact binary
// form, so eased values are compared within 1e-5.
constexpr float kDt = 0.1f;

// One axis on the right/left arrows, a gamepad stick and nothing else, so each case controls every input.
InputSettings oneAxis(AxisSettings a) {
    InputSettings s;
    // The name and both key lists are overwritten whatever the caller set. Sensitivity, gravity,
    // snap, dead zone and pad fields pass through as given.
    a.name = "Test";
    a.positiveKeys = {Key::Right};
    a.negativeKeys = {Key::Left};
    s.axes.push_back(a);
    return s;
}

TEST(Input, KeyEdgesLastExactlyOneFrame) {
    Input in;
    in.injectKey(Key::J, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.key(Key::J));
    EXPECT_TRUE(in.keyDown(Key::J));
    EXPECT_FALSE(in.keyUp(Key::J));
    EXPECT_FALSE(in.key(Key::L));

    // No event arrived since the last frame, so the held state stays while the press edge goes.
    in.beginFrame(kDt);
    EXPECT_TRUE(in.key(Key::J));
    EXPECT_FALSE(in.keyDown(Key::J));

    in.injectKey(Key::J, false);
    in.beginFrame(kDt);
    EXPECT_FALSE(in.key(Key::J));
    EXPECT_TRUE(in.keyUp(Key::J));

    in.beginFrame(kDt);
    EXPECT_FALSE(in.keyUp(Key::J));
}

TEST(Input, TapBetweenTwoFramesIsSeenForOneFrame) {
    Input in;
    in.injectKey(Key::Alpha3, true);
    in.injectKey(Key::Alpha3, false);
    // Both events come before the frame and the key ends up released, yet key() must still be true
    // for this frame. A game that only polls key() would otherwise miss a quick tap.
    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyDown(Key::Alpha3));
    EXPECT_TRUE(in.key(Key::Alpha3));
    EXPECT_TRUE(in.keyUp(Key::Alpha3));
    in.beginFrame(kDt);
    EXPECT_FALSE(in.keyDown(Key::Alpha3));
    EXPECT_FALSE(in.key(Key::Alpha3));
}

// Only keys with news are latched each frame; keys that came to rest earlier must keep their state
// while others are pressed, tapped and released around them, over many frames.
TEST(Input, KeysKeepTheirStateWhileOthersChange) {
    Input in;
    in.injectKey(Key::A, true);
    // Five frames bring A to rest: held, with its press edge long gone, before other keys start
    // changing.
    for (int i = 0; i < 5; ++i)
        in.beginFrame(kDt);
    in.injectKey(Key::B, true);
    in.injectKey(Key::B, false);
    in.injectKey(Key::C, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.key(Key::A));
    EXPECT_FALSE(in.keyDown(Key::A));
    EXPECT_TRUE(in.keyDown(Key::B) && in.keyUp(Key::B));
    EXPECT_TRUE(in.keyDown(Key::C));
    // Takes effect at once, without a new frame: C loses its press edge but still counts as held.
    in.consumeButtons();
    EXPECT_FALSE(in.keyDown(Key::C));
    EXPECT_TRUE(in.key(Key::C));
    in.beginFrame(kDt);
    EXPECT_TRUE(in.key(Key::A) && in.key(Key::C));
    // The consumed press of C does not come back in the next frame, and B's tap has ended.
    EXPECT_FALSE(in.key(Key::B) || in.anyKeyDown());
    in.injectKey(Key::A, false);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyUp(Key::A));
    EXPECT_FALSE(in.key(Key::A));
    // Works like letting go of each held key: the release shows at the next beginFrame, with an up
    // edge for C. A was already up and gets none that lasts.
    in.releaseAll();
    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyUp(Key::C));
    EXPECT_FALSE(in.anyKey());
    in.beginFrame(kDt);
    EXPECT_FALSE(in.anyKey() || in.anyKeyDown() || in.keyUp(Key::A) || in.keyUp(Key::C));
}

SDL_Event keyEvent(SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat = false) {
    // Both the scancode and the keycode are filled in, because the mapping goes by one for some
    // keys and by the other for others.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(Input, DeviceKeysMapToOwnCodes) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Key expected;
        const char* label;
    };
    for (const Case& c : {
             // On a French layout the key in the Q place is labelled A, and the first digit key
             // gives an ampersand unshifted. Letters therefore go by keycode and digits by
             // scancode; using one of them for both would fail one of these two rows.
             Case{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Key::Escape, "escape"},
             Case{SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, Key::Escape, "phone back key is escape"},
             Case{SDL_SCANCODE_Q, SDLK_a, Key::A, "letters follow the layout's label"},
             Case{SDL_SCANCODE_1, SDLK_AMPERSAND, Key::Alpha1, "digit row follows the key's place"},
             Case{SDL_SCANCODE_F11, SDLK_F11, Key::F11, "function key"},
             Case{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Key::LeftShift, "shift"},
             Case{SDL_SCANCODE_UP, SDLK_UP, Key::Up, "arrow"},
         }) {
        // A fresh Input for each row: two rows map to Escape, and a key still held from the
        // earlier one would give no new press edge.
        Input in;
        in.handleEvent(keyEvent(c.sc, c.sym, true));
        in.beginFrame(kDt);
        EXPECT_TRUE(in.keyDown(c.expected)) << c.label;
    }
}

TEST(Input, KeyRepeatIsNotANewPress) {
    Input in;
    in.handleEvent(keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE, true));
    in.beginFrame(kDt);
    // The last argument marks this as a repeat the system sends for a held key. It must leave the
    // key held without a second press edge, or holding a key would fire an action again and again.
    in.handleEvent(keyEvent(SDL_SCANCODE_SPACE, SDLK_SPACE, true, true));
    in.beginFrame(kDt);
    EXPECT_TRUE(in.key(Key::Space));
    EXPECT_FALSE(in.keyDown(Key::Space));
}

TEST(Input, KeyAxisEasesInAndReturnsToCentre) {
    AxisSettings a;
    a.sensitivity = 3.0f;
    a.gravity = 2.0f;
    Input in(oneAxis(a));

    // Sensitivity 3 times 0.1 s adds 0.3 a frame. The fourth step would reach 1.2 and is held at
    // 1. The raw value skips the easing and is 1 from the first frame.
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    in.injectKey(Key::Right, true);
    for (float expected : rising) {
        in.beginFrame(kDt);
        EXPECT_NEAR(in.axis("Test"), expected, 1e-5f);
        EXPECT_EQ(in.axisRaw("Test"), 1.0f);
    }
    // With no key held, gravity sets the rate: 2 times 0.1 s takes off 0.2 a frame, and the value
    // stops at 0 instead of passing to the other side.
    const float falling[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    in.injectKey(Key::Right, false);
    for (float expected : falling) {
        in.beginFrame(kDt);
        EXPECT_NEAR(in.axis("Test"), expected, 1e-5f);
        EXPECT_EQ(in.axisRaw("Test"), 0.0f);
    }
}

TEST(Input, ReversingSnapsThroughZeroOnlyWhenAsked) {
    for (bool snap : {true, false}) {
        AxisSettings a;
        a.sensitivity = 3.0f;
        a.snap = snap;
        Input in(oneAxis(a));
        in.injectKey(Key::Right, true);
        for (int i = 0; i < 3; ++i)
            in.beginFrame(kDt); // 0.9
        // Both changes land in the same frame, so the axis never sees a frame with no key held and
        // gravity plays no part. With snap, the 0.9 drops to 0 and then moves to -0.3; without it,
        // 0.9 - 0.3 leaves 0.6.
        in.injectKey(Key::Right, false);
        in.injectKey(Key::Left, true);
        in.beginFrame(kDt);
        EXPECT_NEAR(in.axis("Test"), snap ? -0.3f : 0.6f, 1e-5f) << "snap " << snap;
    }
}

TEST(Input, OppositeKeysCancel) {
    AxisSettings a;
    // A zero rate means no easing, not an axis that never moves: the value jumps to its target in
    // one frame. The same holds for gravity on release.
    a.sensitivity = 0.0f; // at once
    a.gravity = 0.0f;
    Input in(oneAxis(a));
    in.injectKey(Key::Right, true);
    in.injectKey(Key::Left, true);
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis("Test"), 0.0f);
    // Right has been held all along, so letting go of Left is enough to bring the axis to 1 with
    // no new press.
    in.injectKey(Key::Left, false);
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis("Test"), 1.0f);
    in.injectKey(Key::Right, false);
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis("Test"), 0.0f);
}

TEST(Input, GamepadAxisDeadZoneRescalesTheRest) {
    struct Case {
        float stick;
        float expected;
    };
    for (bool inverted : {false, true}) {
        AxisSettings a;
        a.gamepadAxis = GamepadAxis::LeftY;
        a.gamepadAxisInvert = inverted;
        a.deadZone = 0.2f;
        Input in(oneAxis(a));
        // Outside the dead zone, the rest of the travel is stretched over 0 to 1: (0.6 - 0.2) / (1
        // - 0.2) = 0.5. A stick exactly at the edge still reads 0, which avoids a jump there, and
        // 3.0 is limited to 1. The sign is kept, then turned if the axis is inverted.
        for (const Case& c : {Case{0.1f, 0.0f}, Case{0.2f, 0.0f}, Case{-0.15f, 0.0f}, Case{0.6f, 0.5f},
                              Case{-0.6f, -0.5f}, Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{3.0f, 1.0f}}) {
            in.injectGamepadAxis(GamepadAxis::LeftY, c.stick);
            in.beginFrame(kDt);
            const float want = inverted ? -c.expected : c.expected;
            // One Input runs through all the rows, so going from 0.6 to -0.6 must show at once.
            // The stick is not eased as keys are, and axis and axisRaw agree.
            EXPECT_NEAR(in.axis("Test"), want, 1e-5f) << "stick " << c.stick << " inverted " << inverted;
            EXPECT_NEAR(in.axisRaw("Test"), want, 1e-5f) << "stick " << c.stick;
            // Read as a button, the axis is held as soon as the stick leaves the dead zone, in
            // either direction.
            EXPECT_EQ(in.button("Test"), c.expected != 0.0f) << "stick " << c.stick;
        }
    }
}

TEST(Input, KeyboardGamepadAndScreenFlyTogether) {
    // The default settings: "Pitch" on the arrows and the left stick, screen buttons through virtual input.
    Input in;
    ASSERT_TRUE(in.hasAxis("Pitch"));
    in.setVirtualAxis("Pitch", 1.0f);               // the on-screen up button
    in.injectGamepadAxis(GamepadAxis::LeftY, 0.6f); // stick pulled down a little: pitch −0.5
    in.beginFrame(kDt);
    // The source furthest from zero wins; the two are not added. After one frame the eased screen
    // button is still below 0.5 in size, so the stick decides.
    EXPECT_NEAR(in.axis("Pitch"), -0.5f, 1e-5f) << "the stick is further out than the eased screen button";
    for (int i = 0; i < 5; ++i)
        in.beginFrame(kDt);
    EXPECT_NEAR(in.axis("Pitch"), 1.0f, 1e-5f) << "the screen button has eased past the stick";

    // A virtual axis holds its value until it is set again, so it has to be put back to 0 before
    // the keyboard can be tested alone.
    in.setVirtualAxis("Pitch", 0.0f);
    in.injectGamepadAxis(GamepadAxis::LeftY, 0.0f);
    in.injectKey(Key::Down, true);
    // A step of a whole second gives the easing room to travel from 1 to -1 in a single frame.
    in.beginFrame(1.0f);
    EXPECT_NEAR(in.axis("Pitch"), -1.0f, 1e-5f) << "the keyboard still works";

    // A screen button feeding a named button, alongside its keys.
    in.setVirtualButton("ChangeCamera", true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.buttonDown("ChangeCamera"));
    in.injectKey(Key::C, true); // the key joins while the screen button is held: no second press
    in.beginFrame(kDt);
    EXPECT_TRUE(in.button("ChangeCamera"));
    EXPECT_FALSE(in.buttonDown("ChangeCamera"));
    // The button's edges follow its sources taken together. It goes up only because the screen
    // button and the key are both let go before this frame.
    in.setVirtualButton("ChangeCamera", false);
    in.injectKey(Key::C, false);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.buttonUp("ChangeCamera"));
    EXPECT_FALSE(in.button("ChangeCamera"));
}

TEST(Input, AxisReadAsButtonIsHeldWhileEitherDirectionIs) {
    Input in;
    in.injectKey(Key::Left, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.button("Horizontal"));
    EXPECT_TRUE(in.buttonDown("Horizontal"));
    EXPECT_LT(in.axis("Horizontal"), 0.0f);
    in.injectKey(Key::Left, false);
    // A shorter step than before leaves part of the value standing. The button goes by whether a
    // direction is held, not by the eased value, so it is already up while the axis is still below
    // zero.
    in.beginFrame(0.05f);
    EXPECT_FALSE(in.button("Horizontal"));
    EXPECT_TRUE(in.buttonUp("Horizontal"));
    EXPECT_LT(in.axis("Horizontal"), 0.0f) << "the value still eases back";
}

TEST(Input, GamepadButtonsDriveNamedButtonsAcrossPads) {
    Input in;
    // The last argument picks the pad. The same button on pad 0 later joins a press that is
    // already held, so it adds no second press edge.
    in.injectGamepadButton(GamepadButton::Start, true, 1);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.buttonDown("Pause"));
    in.injectGamepadButton(GamepadButton::Start, true, 0);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.button("Pause"));
    EXPECT_FALSE(in.buttonDown("Pause"));
}

TEST(Input, UnknownNamesReadZero) {
    Input in;
    // A name missing from the settings is no error: it reads as centred and not pressed. The price
    // is that a misspelt name goes unnoticed by its caller.
    in.beginFrame(kDt);
    EXPECT_FALSE(in.hasAxis("NoSuchAxis"));
    EXPECT_EQ(in.axis("NoSuchAxis"), 0.0f);
    EXPECT_FALSE(in.button("NoSuchAxis"));
    EXPECT_FALSE(in.buttonDown("NoSuchAxis"));
}

// A reader keeps a cache of where a name lies; it must read what the name reads even when the
// settings are replaced (the axis moves or goes), a virtual input adds the name, the reader asks
// for another name with the same cache, or the cache is handed to another Input.
TEST(Input, CachedNamesReadWhatTheNamesRead) {
    Input in;
    Input::NameCache cache, buttonCache;
    in.injectKey(Key::Right, true);
    in.beginFrame(kDt);
    // Each query is made with and without a cache and the two must agree. The hasButton call
    // reuses the cache the axis calls have just used, so a place remembered for an axis must not
    // be taken for a button's.
    auto agrees = [&](const char* name, const char* when) {
        EXPECT_EQ(in.axis(name, cache), in.axis(name)) << name << ", " << when;
        EXPECT_EQ(in.axisRaw(name, cache), in.axisRaw(name)) << name << ", " << when;
        EXPECT_EQ(in.hasAxis(name, cache), in.hasAxis(name)) << name << ", " << when;
        EXPECT_EQ(in.hasButton(name, cache), in.hasButton(name)) << name << ", " << when;
        EXPECT_EQ(in.button(name, buttonCache), in.button(name)) << name << ", " << when;
    };
    agrees("Horizontal", "built-in settings");
    // Agreement alone would also hold if both sides read 0, so this makes sure the cached path
    // finds a real value.
    EXPECT_GT(in.axisRaw("Horizontal", cache), 0.0f);
    agrees("Pause", "a button, asked with a cache that held an axis");

    // The settings replaced: "Test" sits first, "Horizontal" is gone.
    AxisSettings a;
    // Right stays held across the change of settings: "Test" reads above zero below without the
    // key being injected again.
    in.setSettings(oneAxis(a));
    in.beginFrame(kDt);
    agrees("Horizontal", "after the settings lost it");
    EXPECT_EQ(in.axisRaw("Horizontal", cache), 0.0f);
    agrees("Test", "a new axis at another index");
    EXPECT_GT(in.axisRaw("Test", cache), 0.0f);

    // An unknown name read first, then made by an on-screen control.
    agrees("Screen", "before it exists");
    // The failed lookup just cached for "Screen" must not stick once the name exists.
    in.setVirtualAxis("Screen", -1.0f);
    in.setVirtualButton("ScreenButton", true);
    in.beginFrame(kDt);
    agrees("Screen", "made by a virtual axis");
    EXPECT_LT(in.axisRaw("Screen", cache), 0.0f);
    agrees("ScreenButton", "made by a virtual button");
    EXPECT_TRUE(in.button("ScreenButton", buttonCache));

    Input other; // built-in settings, nothing held
    other.beginFrame(kDt);
    // "Test" reads above zero in the first Input but does not exist in this one, so a place found
    // there must be looked up again here.
    EXPECT_EQ(other.axisRaw("Test", cache), 0.0f) << "a cache made by another Input is not trusted";
    EXPECT_FALSE(other.hasAxis("Test", cache));
}

TEST(Input, GameNeedsTheseNames) {
    Input in;
    // Since unknown names quietly read zero, renaming one of these in the built-in settings would
    // leave a control dead without any message. This list is what notices it.
    for (const char* name :
         {"Horizontal", "Vertical", "Jump", "Pitch", "Roll", "Yaw", "Throttle", "Brake", "Zoom"})
        EXPECT_TRUE(in.hasAxis(name)) << name;
    for (const char* name : {"ChangeCamera", "Pause", "EngineStart", "Submit", "Cancel"})
        EXPECT_TRUE(in.hasButton(name)) << name;
}

// --- Pointer ---------------------------------------------------------------------------------------

TEST(Input, FirstTouchIsThePointerUntilLifted) {
    Input in;
    in.injectTouch(7, Vec2{100, 200}, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition().x, 100.0f);
    EXPECT_EQ(in.pointerPosition().y, 200.0f);

    in.injectTouch(8, Vec2{900, 50}, true); // a second finger does not take over
    in.injectTouch(7, Vec2{110, 220}, true);
    in.beginFrame(kDt);
    EXPECT_FALSE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition().x, 110.0f);
    // The delta is measured from the position in the frame before: 220 - 200 = 20. Finger 8 counts
    // among the touches but has no effect on the pointer.
    EXPECT_EQ(in.pointerDelta().y, 20.0f);
    EXPECT_EQ(in.touches().size(), 2u);

    in.injectTouch(7, Vec2{110, 220}, false);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld()) << "the second finger is still down but is not the pointer";

    // Finger 8 has been down longer but is not promoted; only a touch that begins while there is
    // no pointer takes the role.
    in.injectTouch(9, Vec2{5, 6}, true); // the next finger down becomes the pointer
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition().x, 5.0f);
}

TEST(Input, DeviceCoordinatesBecomeBottomLeftPixels) {
    Input in;
    // The height is needed to turn y over: row 0 of 720 counted from the top is row 719 counted
    // from the bottom. It has to be set before the events are handled.
    in.setScreenSize(1280, 720);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 10;
    down.button.y = 0; // the top row of the window
    in.handleEvent(down);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition().x, 10.0f);
    EXPECT_EQ(in.pointerPosition().y, 719.0f);

    // The right button is pressed while the left is down and never released. The pointer still
    // goes up with the left button, so the right one does not hold it.
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    in.handleEvent(right);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    in.handleEvent(up);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerUp());

    // A finger at the screen's bottom-right corner (normalised window coordinates, y down).
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 3;
    // The far edge, 1.0, must land on the last pixel, 1279, and not on 1280, which lies outside
    // the screen. In y, 1.0 is the bottom row and becomes 0.
    finger.tfinger.x = 1.0f;
    finger.tfinger.y = 1.0f;
    in.handleEvent(finger);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition().x, 1279.0f);
    EXPECT_EQ(in.pointerPosition().y, 0.0f);

    // Mouse events that SDL makes up from touches are not a second pointer.
    SDL_Event synthetic = up;
    // SDL gives this id to mouse events it derives from touches. The copied event is a left-button
    // release, so taking it as a real one would lift the pointer while the finger is still down.
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    in.handleEvent(synthetic);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.pointerHeld());
}

TEST(Input, LosingFocusLetsGoOfEverything) {
    Input in;
    in.injectKey(Key::W, true);
    in.injectPointer(Vec2{3, 4}, true);
    in.beginFrame(kDt);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    // The system sends later key releases to another window, so a held key would stay stuck.
    // Losing focus must release keys and pointer with normal up edges in the next frame.
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.handleEvent(focus);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyUp(Key::W));
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.key(Key::W));
}

TEST(Input, DrainsSdlsQueueOncePerFrameAndHandsEveryEventOn) {
    Input in;
    in.readSdlEvents(); // false without gamepad support; events are read either way
    ASSERT_TRUE(in.readsSdlEvents());
    std::vector<Uint32> forwarded;
    // The forwarder sees the events Input uses itself as well as the others. It holds a reference
    // to the vector, which must live as long as frames are run.
    in.setEventForwarder([&](const SDL_Event& e) { forwarded.push_back(e.type); });
    SDL_Event e = keyEvent(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    // SDL copies the event into its queue, so the local one need not outlive the call.
    SDL_PushEvent(&e);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(in.keyDown(Key::Escape)) << "nothing is read before the frame starts";

    in.beginFrame(kDt);
    EXPECT_TRUE(in.keyDown(Key::Escape));
    EXPECT_TRUE(in.quitRequested());
    // The types are searched for instead of comparing the whole list, because SDL may queue events
    // of its own, such as devices being found.
    EXPECT_NE(std::find(forwarded.begin(), forwarded.end(), Uint32(SDL_KEYDOWN)), forwarded.end());
    EXPECT_NE(std::find(forwarded.begin(), forwarded.end(), Uint32(SDL_QUIT)), forwarded.end());
    in.beginFrame(kDt);
    EXPECT_FALSE(in.keyDown(Key::Escape));
}

// --- Settings file ---------------------------------------------------------------------------------

TEST(InputSettings, CommittedFileIsCleanAndMatchesTheBuiltInSettings) {
    const auto file = std::filesystem::path(KESTREL_SOURCE_DIR) / "assets/input/input-settings.json";
    const InputSettingsParse parsed = loadInputSettingsFile(file);
    for (const std::string& e : parsed.errors)
        ADD_FAILURE() << e;
    // The shipped file and the defaults in code must say the same, so a change to either has to be
    // made in both. Otherwise a game without the file would behave differently.
    EXPECT_EQ(parsed.settings, InputSettings::defaults());
    // And the writer round-trips.
    EXPECT_EQ(parseInputSettings(inputSettingsToJson(parsed.settings), "x").settings, parsed.settings);
}

TEST(InputSettings, FaultsNameFileAndPathAndKeepTheRest) {
    struct Case {
        const char* json;
        const char* message;
        const char* label;
    };
    for (const Case& c : {
             // A message gives the file, then the path inside the JSON with indexes counted from
             // 0, then the fault. The second entry of positiveKeys is therefore
             // /axes/0/positiveKeys/1.
             Case{R"({"axes":[{"name":"P","deadZone":"big"}],"buttons":[]})",
                  "my.json: /axes/0/deadZone: expected a number from 0 up to (not including) 1, got a string",
                  "wrong type"},
             Case{R"({"axes":[{"name":"P","deadZone":1.5}],"buttons":[]})", "/axes/0/deadZone",
                  "out of range"},
             Case{R"({"axes":[{"name":"P","positiveKeys":["up","hyperspace"]}],"buttons":[]})",
                  "my.json: /axes/0/positiveKeys/1: unknown key \"hyperspace\"", "unknown key"},
             Case{R"({"axes":[{"name":"P","gamepadAxis":"leftz"}],"buttons":[]})",
                  "/axes/0/gamepadAxis: unknown gamepad axis \"leftz\"", "unknown pad axis"},
             Case{R"({"axes":[{"name":"P","snap":1}],"buttons":[]})", "/axes/0/snap: expected true or false",
                  "bool"},
             Case{R"({"axes":[{"name":"P","sensitivty":2}],"buttons":[]})",
                  "/axes/0/sensitivty: unknown field", "typo"},
             Case{R"({"axes":[{"name":"P"}],"buttons":[{"name":"B","keys":"c"}]})",
                  "/buttons/0/keys: expected an array of key names, got a string", "button keys"},
         }) {
        const InputSettingsParse p = parseInputSettings(c.json, "my.json");
        // Exactly one error: a single fault must not set off further ones. The assertion stops the
        // test here, since errors[0] is read next.
        ASSERT_EQ(p.errors.size(), 1u) << c.label;
        EXPECT_NE(p.errors[0].find(c.message), std::string::npos) << c.label << ": " << p.errors[0];
        ASSERT_EQ(p.settings.axes.size(), 1u) << c.label;
        EXPECT_EQ(p.settings.axes[0].name, "P") << c.label;
        // Holds for every row: where the dead zone was faulty the default stands in, and the other
        // rows never set it.
        EXPECT_EQ(p.settings.axes[0].deadZone, AxisSettings{}.deadZone)
            << c.label << ": bad field keeps default";
    }
    // The good parts of a faulty entry are kept.
    const InputSettingsParse p = parseInputSettings(
        R"({"axes":[{"name":"P","positiveKeys":["up","nope"],"gravity":9}],"buttons":[]})", "f");
    ASSERT_EQ(p.settings.axes.size(), 1u);
    // Only the unknown name is dropped from the list, and the fields after it are still read.
    EXPECT_EQ(p.settings.axes[0].positiveKeys, std::vector<Key>{Key::Up});
    EXPECT_EQ(p.settings.axes[0].gravity, 9.0f);
}

TEST(InputSettings, BrokenEntriesAreSkippedAndBrokenFilesFallBack) {
    struct Case {
        const char* json;
        const char* message;
        // How many axes must remain: one where only an entry is bad, the full built-in count where
        // the document as a whole cannot be used.
        std::size_t axes;
        const char* label;
    };
    // Taken from the defaults and not written as a number, so adding a built-in axis does not
    // break the rows that fall back.
    const std::size_t builtIn = InputSettings::defaults().axes.size();
    for (const Case& c : {
             Case{R"({"axes":[{"deadZone":0.1},{"name":"Q"}],"buttons":[]})",
                  "/axes/0/name: expected the axis's name", 1, "nameless entry"},
             Case{R"({"axes":[{"name":"Q"},{"name":"Q"}],"buttons":[]})",
                  "/axes/1/name: a second axis named \"Q\"", 1, "duplicate"},
             Case{R"({"axes":[3,{"name":"Q"}],"buttons":[]})",
                  "/axes/0: expected an axis (an object), got a number", 1, "not an object"},
             Case{R"({"axes":[{"name":"Q"}], "buttons":[])", "my.json: /: not valid JSON", builtIn, "syntax"},
             Case{"", "not valid JSON", builtIn, "empty file"},
             Case{"[1,2]", "/: expected an object with \"axes\" and \"buttons\", got an array", builtIn,
                  "array"},
             Case{R"({"buttons":[]})", "/axes: expected an array of axes, got nothing", builtIn, "no axes"},
         }) {
        const InputSettingsParse p = parseInputSettings(c.json, "my.json");
        ASSERT_FALSE(p.errors.empty()) << c.label;
        EXPECT_NE(p.errors[0].find(c.message), std::string::npos) << c.label << ": " << p.errors[0];
        EXPECT_EQ(p.settings.axes.size(), c.axes) << c.label;
    }
}

TEST(InputSettings, MissingFileGivesDefaultsAndKeepsInputWorking) {
    const auto file = std::filesystem::temp_directory_path() / "kestrel-no-such-input-settings.json";
    // Removes what an interrupted run may have left behind, so that the first load really finds no
    // file. Removing a file that is not there is no error.
    std::filesystem::remove(file);
    Input in;
    EXPECT_FALSE(in.loadSettingsFile(file));
    EXPECT_EQ(in.settings(), InputSettings::defaults());

    // A file with one broken field still loads the rest.
    {
        // The inner block closes the stream, which writes out its buffer before the file is
        // loaded.
        std::ofstream out(file);
        out << R"({"axes":[{"name":"Only","positiveKeys":["x"],"sensitivity":-1,"gravity":0}],"buttons":[]})";
    }
    // False means that something was wrong, not that nothing was applied: the axis from this file
    // is in use afterwards. A gravity of 0 is a valid value, unlike the negative sensitivity.
    EXPECT_FALSE(in.loadSettingsFile(file));
    std::filesystem::remove(file);
    ASSERT_TRUE(in.hasAxis("Only"));
    in.injectKey(Key::X, true);
    in.beginFrame(kDt);
    EXPECT_NEAR(in.axis("Only"), 0.3f, 1e-5f) << "the bad sensitivity kept its default of 3 per second";
}

} // namespace
} // namespace kestrel
