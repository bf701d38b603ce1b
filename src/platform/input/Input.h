// The player's input, sampled once per frame: keyboard keys, the pointer (mouse button 0, or the first
// touch on a touch screen), gamepads, and the named axes and buttons of the input settings.
// Devices feed it between frames through handleEvent() (SDL events) or the inject*() calls (tests and
// tools); beginFrame() then fixes this frame's states and edges, so every read in a frame agrees.
// With a window, beginFrame() is also the one place that drains SDL's event queue (see readSdlEvents):
// the window's own events are handed on to the forwarder the window owner sets.
// On-screen controls feed named axes and buttons with setVirtualAxis()/setVirtualButton(); these
// combine with the keyboard and gamepads, so all three can fly the aeroplane at once.
#pragma once

#include "math/Vec2.h"
#include "platform/input/InputCodes.h"
#include "platform/input/InputSettings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace kestrel {

class Input {
  public:
    /// A finger on a touch screen, in screen pixels with the origin at the bottom-left.
    struct Touch {
        std::int64_t id = 0;
        Vec2 position;
    };

    /// Starts with InputSettings::defaults() and a 1280×720 screen.
    Input();
    explicit Input(InputSettings settings);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // --- Settings ----------------------------------------------------------------------------------

    /// Replaces the axes and buttons; their smoothing starts again from 0.
    void setSettings(InputSettings settings);
    const InputSettings& settings() const { return settings_; }
    /// Loads a settings file. Each fault is logged as an error naming the file and JSON path, and the
    /// faulty parts keep their defaults; returns false if there was any fault.
    bool loadSettingsFile(const std::filesystem::path& file);

    /// The screen in pixels, which turns window coordinates into pointer pixels. `pixelsPerPoint` is
    /// the drawable size over the window size (2 on a high-density display).
    void setScreenSize(int widthPx, int heightPx, float pixelsPerPoint = 1.0f);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }

    // --- Feeding -----------------------------------------------------------------------------------

    /// Takes keyboard, mouse, touch, gamepad and focus events; others are ignored. Gamepads are opened
    /// when SDL reports them added (SDL's game-controller subsystem must be initialised).
    void handleEvent(const SDL_Event& event);

    /// Makes beginFrame() drain SDL's event queue and opens gamepads (initialises SDL's game-controller
    /// subsystem; false with a log line if that fails, keys and pointer still work). The engine turns
    /// this on when it has a window; headless runs and tests leave it off and inject instead.
    bool readSdlEvents();
    bool readsSdlEvents() const { return readSdl_; }
    /// Every drained event goes to `forward` first (the window reacts to resizes and its own keys).
    void setEventForwarder(std::function<void(const SDL_Event&)> forward) { forward_ = std::move(forward); }
    /// The window was closed or the system asked the program to end (SDL_QUIT).
    bool quitRequested() const { return quitRequested_; }

    /// Starts a frame: states and edges of this frame are fixed from what arrived since the last call,
    /// and key-driven axes move by `unscaledDt` seconds (real time, so they work while paused).
    void beginFrame(float unscaledDt);

    /// Injection, for tests and tools: the same paths as device events, seen from the next beginFrame.
    void injectKey(Key key, bool down);
    /// The mouse pointer at `positionPx` (bottom-left origin), button 0 held or not.
    void injectPointer(Vec2 positionPx, bool down);
    /// The mouse moved to `positionPx`, its button unchanged.
    void injectPointerMove(Vec2 positionPx);
    /// The mouse button pressed or let go where the pointer is.
    void injectPointerButton(bool down);
    /// A finger down (or moved, when already down) at `positionPx`, or lifted.
    void injectTouch(std::int64_t fingerId, Vec2 positionPx, bool down);
    /// Mouse wheel steps (positive away from the player).
    void injectWheel(float steps);
    /// A gamepad axis (sticks −1..1, triggers 0..1) or button on pad `pad` (0 = first).
    void injectGamepadAxis(GamepadAxis axis, float value, int pad = 0);
    void injectGamepadButton(GamepadButton button, bool down, int pad = 0);
    /// Lets go of every key, button and touch (the window lost focus).
    void releaseAll();
    /// The window got (true) or lost (false) the keyboard focus; losing it also lets go of everything.
    void injectFocus(bool focused);

    // --- Window focus ------------------------------------------------------------------------------

    /// The window has the keyboard focus this frame; true from the start and whenever there is no window.
    bool focused() const { return frameFocused_; }
    /// The focus went away / came back since the previous frame (a loss and a return between two
    /// frames is neither).
    bool focusLost() const { return focusChanged_ && !frameFocused_; }
    bool focusGained() const { return focusChanged_ && frameFocused_; }

    // --- Keys --------------------------------------------------------------------------------------

    /// Held this frame (a key that went down this frame counts as held, even if it is already up).
    bool key(Key key) const;
    /// Went down / went up since the previous frame.
    bool keyDown(Key key) const;
    bool keyUp(Key key) const;
    bool anyKey() const;
    bool anyKeyDown() const;

    // --- Pointer -----------------------------------------------------------------------------------

    /// Mouse button 0 held, or the first touch on the screen (it stays the pointer until lifted).
    bool pointerHeld() const { return pointer_.frameHeld; }
    bool pointerDown() const { return pointer_.frameDown; }
    bool pointerUp() const { return pointer_.frameUp; }
    /// In screen pixels, origin at the bottom-left pixel; the last known place when nothing is held.
    Vec2 pointerPosition() const { return pointer_.framePosition; }
    /// Movement since the previous frame, pixels.
    Vec2 pointerDelta() const { return pointer_.frameDelta; }
    /// Mouse wheel steps this frame.
    float wheelDelta() const { return frameWheel_; }
    /// Every finger on the screen this frame, in the order they touched down.
    const std::vector<Touch>& touches() const { return frameTouches_; }
    /// Takes this frame's pointer away from every later reader: no press, hold, release, movement,
    /// wheel or touch is seen until the next beginFrame (the position stays). A full-screen layer
    /// over the game (an ad) calls it after reading the pointer, so nothing beneath it is pressed.
    void consumePointer();
    /// Takes this frame's presses of keys, gamepad buttons and named buttons (and axes read as
    /// buttons) away from every later reader: nothing went down or up until the next beginFrame. What
    /// is held stays held. A layer that answers keys itself (an ad card, a help card) calls it after
    /// reading them, so the same Escape does not also pause the level beneath.
    void consumeButtons();

    // --- Gamepads ----------------------------------------------------------------------------------

    int gamepadCount() const;
    /// Across all pads, the value furthest from rest, without dead zone.
    float gamepadAxis(GamepadAxis axis) const;
    bool gamepadButton(GamepadButton button) const;
    bool gamepadButtonDown(GamepadButton button) const;

    // --- Named axes and buttons ----------------------------------------------------------------------

    /// The smoothed value, in [−1, 1] for key, gamepad and virtual inputs (pointer axes are not
    /// bounded). 0 for an unknown name, which is logged once as a warning.
    float axis(std::string_view name) const;
    /// Without smoothing: −1, 0 or 1 from keys, the gamepad value past its dead zone, virtual values.
    float axisRaw(std::string_view name) const;
    /// A named button, or an axis used as a button (held while any of its inputs is deflected).
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    bool hasAxis(std::string_view name) const;
    bool hasButton(std::string_view name) const;

    /// Where a name was last found. Readers that ask for the same name every frame keep one and
    /// pass it with the name: the name is then looked up again only when it or the settings change.
    struct NameCache {
        const Input* owner = nullptr;
        unsigned version = 0;
        std::string name;
        int axis = -1;   ///< index in the axes, or -1
        int button = -1; ///< index in the buttons, or -1
    };
    /// The same readings as those above, through a cache of where the name lies.
    float axis(std::string_view name, NameCache& cache) const;
    float axisRaw(std::string_view name, NameCache& cache) const;
    bool button(std::string_view name, NameCache& cache) const;
    bool hasAxis(std::string_view name, NameCache& cache) const;
    bool hasButton(std::string_view name, NameCache& cache) const;

    /// An on-screen control's value for a named axis, in [−1, 1]; it stays until set again. It eases
    /// like a key. A name the settings lack becomes an axis of its own.
    void setVirtualAxis(std::string_view name, float value);
    /// An on-screen control's state for a named button (or an axis used as a button).
    void setVirtualButton(std::string_view name, bool held);
    void clearVirtualInputs();

  private:
    struct KeyState {
        bool live = false;        // as the device last said
        bool pendingDown = false; // went down since the last beginFrame
        bool pendingUp = false;
        bool frameHeld = false;
        bool frameDown = false;
        bool frameUp = false;
        bool queued = false; // in keysToLatch_
    };
    struct PadState {
        std::array<float, kGamepadAxisCount> axes{};
        std::array<KeyState, kGamepadButtonCount> buttons{};
        void* controller = nullptr; // SDL_GameController*, null for injected pads
    };
    struct PointerState {
        bool mouseHeld = false;
        bool live = false;
        bool pendingDown = false;
        bool pendingUp = false;
        Vec2 livePosition;
        Vec2 framePosition;
        Vec2 frameDelta;
        bool frameHeld = false;
        bool frameDown = false;
        bool frameUp = false;
    };
    struct AxisState {
        AxisSettings settings;
        float value = 0.0f;  // the eased key/button/virtual part
        float output = 0.0f; // what axis() reads
        float raw = 0.0f;
        bool held = false;
        bool heldBefore = false;
    };
    struct ButtonState {
        ButtonSettings settings;
        bool held = false;
        bool heldBefore = false;
    };

    void rebuild();
    static void setKey(KeyState& k, bool down);
    static void latch(KeyState& k);
    void setKeyboardKey(int index, bool down);
    void updatePointerLive(bool held);
    void setPointerPosition(Vec2 positionPx);
    Vec2 windowToPixels(float x, float y) const;
    Vec2 normalisedToPixels(float x, float y) const;
    void fingerEvent(std::int64_t id, Vec2 positionPx, bool down);
    PadState& pad(std::int64_t id);
    void injectGamepadAxisById(std::int64_t id, GamepadAxis axis, float value);
    void updateAxis(AxisState& a, float dt);
    const AxisState* findAxis(std::string_view name) const;
    const NameCache& resolve(std::string_view name, NameCache& cache) const;
    const ButtonState* findButton(std::string_view name) const;
    void warnUnknown(std::string_view name) const;

    void drainSdlEvents();

    InputSettings settings_;
    bool readSdl_ = false;
    bool ownsControllerSubsystem_ = false;
    bool quitRequested_ = false;
    std::function<void(const SDL_Event&)> forward_;
    int screenW_ = 1280;
    int screenH_ = 720;
    float pixelsPerPoint_ = 1.0f;

    std::array<KeyState, kKeyCount> keys_{};
    // Keys whose frame state may still change at the next latch: something arrived for them, or
    // they went down or up this frame. Every other key is at rest and keeps its state.
    std::vector<int> keysToLatch_;
    PointerState pointer_;
    std::vector<Touch> liveTouches_;
    std::vector<Touch> frameTouches_;
    bool pointerFingerActive_ = false;
    std::int64_t pointerFinger_ = 0;
    float pendingWheel_ = 0.0f;
    bool liveFocused_ = true;
    bool frameFocused_ = true;
    bool focusChanged_ = false;
    float frameWheel_ = 0.0f;
    // Keyed by SDL's joystick instance id; injected pads use negative ids.
    std::map<std::int64_t, PadState> pads_;
    std::array<float, kGamepadAxisCount> framePadAxes_{};
    std::array<bool, kGamepadButtonCount> framePadButtons_{};
    std::array<bool, kGamepadButtonCount> framePadButtonsDown_{};

    std::vector<AxisState> axes_;
    // Counts changes of the lists of axes and buttons; a NameCache from another count is stale.
    unsigned namesVersion_ = 1;
    std::vector<ButtonState> buttons_;
    std::map<std::string, float, std::less<>> virtualAxes_;
    std::map<std::string, bool, std::less<>> virtualButtons_;
    mutable std::set<std::string, std::less<>> warned_;
};

} // namespace kestrel
