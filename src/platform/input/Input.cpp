/*
 * Turns device input into a picture of keys, pointer, touches, wheel, gamepads and named axes and
 * buttons that holds still for a whole frame. SDL events and the inject calls write live state and
 * pending edges; beginFrame drains SDL, latches that state into frame fields and then works out
 * the named axes and buttons from the latched values. Reads such as key, axis and button see only
 * the result, so beginFrame has to run before them in each frame. The consume calls hide parts of
 * the current frame's picture and leave the live state alone.
 */
#include "platform/input/Input.h"

#include "math/MathUtil.h"

#include "platform/input/SdlCodes.h"
#include "platform/log/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

float clampUnit(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

// Of two contributions, the one further from 0 (the first on a tie).
float furthest(float a, float b) {
    // For example 0.3 and -0.8 give -0.8, while 0.5 and -0.5 give 0.5.
    return std::fabs(b) > std::fabs(a) ? b : a;
}

// Inside the dead zone reads 0; outside it the rest of the travel is stretched back to the full range,
// so the value does not jump when the stick leaves the dead zone.
float applyDeadZone(float v, float deadZone) {
    // With a dead zone of 0.2, a travel of -0.6 becomes (0.6 - 0.2) / 0.8 = 0.5 and comes back as
    // -0.5. A dead zone of 1 or more returns early, since the divisor below would be zero or
    // negative.
    const float mag = std::fabs(v);
    if (mag <= deadZone || deadZone >= 1.0f) return 0.0f;
    const float scaled = (mag - deadZone) / (1.0f - deadZone);
    return std::copysign(std::min(scaled, 1.0f), v);
}

} // namespace

Input::Input() : Input(InputSettings::defaults()) {}

Input::Input(InputSettings settings) : settings_(std::move(settings)) {
    rebuild();
}

// Pads fed by the inject calls have no controller and are passed over. Controllers are closed
// before their subsystem is shut down, which happens only if readSdlEvents started it.
Input::~Input() {
    for (auto& [id, p] : pads_) {
        if (p.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
    }
    if (ownsControllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Makes beginFrame drain SDL's queue from now on. The result speaks for gamepads only: after
// false, keyboard and pointer events are still read unless the event subsystem could not be
// started either. A repeated call does not start the controller subsystem twice, so the single
// quit in the destructor matches.
bool Input::readSdlEvents() {
    readSdl_ = true;
    if (ownsControllerSubsystem_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::warning(std::string("Input: gamepads are unavailable: ") + SDL_GetError());
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            log::error(std::string("Input: SDL events are unavailable: ") + SDL_GetError());
            readSdl_ = false;
        }
        return false;
    }
    ownsControllerSubsystem_ = true;
    return true;
}

void Input::drainSdlEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The forward callback gets each event before this class does, including those handleEvent
        // ignores.
        if (forward_) forward_(e);
        if (e.type == SDL_QUIT) quitRequested_ = true;
        handleEvent(e);
    }
}

void Input::setSettings(InputSettings settings) {
    settings_ = std::move(settings);
    rebuild();
}

bool Input::loadSettingsFile(const std::filesystem::path& file) {
    InputSettingsParse parsed = loadInputSettingsFile(file);
    for (const std::string& e : parsed.errors)
        log::error("Input settings: " + e);
    // Applied even when errors were logged; the result tells the caller whether the file parsed
    // cleanly.
    setSettings(std::move(parsed.settings));
    return parsed.ok();
}

// Recreates the named states from the settings, so eased values and held flags start over. The
// version goes up because an index kept in a NameCache may now belong to another entry or lie past
// the end.
void Input::rebuild() {
    ++namesVersion_;
    axes_.clear();
    buttons_.clear();
    for (const AxisSettings& a : settings_.axes)
        axes_.push_back(AxisState{a});
    for (const ButtonSettings& b : settings_.buttons)
        buttons_.push_back(ButtonState{b});
    // Virtual inputs that name nothing in the settings keep an entry of their own.
    for (const auto& [name, value] : virtualAxes_) {
        if (!findAxis(name)) {
            AxisSettings a;
            a.name = name;
            axes_.push_back(AxisState{a});
        }
    }
    // Runs after the axes, so a name used for both a virtual axis and a virtual button finds the
    // axis and gets no second entry.
    for (const auto& [name, held] : virtualButtons_) {
        if (!findButton(name) && !findAxis(name))
            buttons_.push_back(ButtonState{ButtonSettings{name, {}, {}}});
    }
}

// Sizes are kept at 1 or more so that the upper bounds in normalisedToPixels (size - 1) never fall
// below 0, as std::clamp requires.
void Input::setScreenSize(int widthPx, int heightPx, float pixelsPerPoint) {
    screenW_ = std::max(widthPx, 1);
    screenH_ = std::max(heightPx, 1);
    pixelsPerPoint_ = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
}

Vec2 Input::windowToPixels(float x, float y) const {
    // Window y runs down from the top edge; pixel rows count up from the bottom row (row 0).
    const float px = std::floor(x * pixelsPerPoint_);
    // With a height of 720 and a scale of 1, window y 0 gives row 719 and y 719 gives row 0.
    const float py = static_cast<float>(screenH_ - 1) - std::floor(y * pixelsPerPoint_);
    return Vec2{px, py};
}

Vec2 Input::normalisedToPixels(float x, float y) const {
    const float px =
        std::clamp(std::floor(x * static_cast<float>(screenW_)), 0.0f, static_cast<float>(screenW_ - 1));
    const float row =
        std::clamp(std::floor(y * static_cast<float>(screenH_)), 0.0f, static_cast<float>(screenH_ - 1));
    return Vec2{px, static_cast<float>(screenH_ - 1) - row};
}

// --- Feeding ---------------------------------------------------------------------------------------

void Input::setKey(KeyState& k, bool down) {
    // A repeat of the current state makes no edge. Edges gather until the next latch, so a press
    // and release between two frames leaves both pending flags set.
    if (down == k.live) return;
    k.live = down;
    if (down)
        k.pendingDown = true;
    else
        k.pendingUp = true;
}

// Moves the gathered edges into the frame's fields. pendingDown counts towards frameHeld so that a
// quick tap is not lost: pressed and released before the latch, a key reads down, up and held for
// one frame, and the next latch clears all three.
void Input::latch(KeyState& k) {
    k.frameDown = k.pendingDown;
    k.frameUp = k.pendingUp;
    k.frameHeld = k.live || k.pendingDown;
    k.pendingDown = false;
    k.pendingUp = false;
}

// Queues a key with a pending edge, so beginFrame latches only keys that changed instead of the
// whole table. The queued flag keeps an index from entering the list twice.
void Input::setKeyboardKey(int index, bool down) {
    KeyState& k = keys_[index];
    setKey(k, down);
    if ((k.pendingDown || k.pendingUp) && !k.queued) {
        k.queued = true;
        keysToLatch_.push_back(index);
    }
}

// Follows setKey's edge rule for the one pointer that mouse and fingers share. Callers pass the
// combined state, so the pointer is released only when neither holds it any more.
void Input::updatePointerLive(bool held) {
    if (held == pointer_.live) return;
    pointer_.live = held;
    if (held)
        pointer_.pendingDown = true;
    else
        pointer_.pendingUp = true;
}

// Only the live position changes here; several moves before the next beginFrame come out as one
// frameDelta.
void Input::setPointerPosition(Vec2 positionPx) {
    pointer_.livePosition = positionPx;
}

void Input::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Without this, a key still physically down after releaseAll would be pressed again by the
        // system's key repeat.
        if (e.key.repeat) return;
        const Key k = keyFromSdl(e.key.keysym);
        if (k != Key::Unknown) setKeyboardKey(static_cast<int>(k), e.type == SDL_KEYDOWN);
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return; // touches arrive as finger events
        setPointerPosition(windowToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL can also report a touch as a mouse event; those are dropped here so that one touch
        // is not fed twice. Other mouse buttons do not move or press the pointer.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        injectPointer(windowToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                      e.type == SDL_MOUSEBUTTONDOWN);
        return;
    case SDL_MOUSEWHEEL: {
        float steps = e.wheel.preciseY;
        // A flipped wheel reports the opposite sign, so it is turned back before the steps are
        // added up.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        pendingWheel_ += steps;
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return; // the mouse, already handled
        // Finger motion counts as down too, so only SDL_FINGERUP ends a touch.
        fingerEvent(static_cast<std::int64_t>(e.tfinger.fingerId),
                    normalisedToPixels(e.tfinger.x, e.tfinger.y), e.type != SDL_FINGERUP);
        return;
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) {
            log::warning(std::string("Input: a gamepad could not be opened: ") + SDL_GetError());
            return;
        }
        // An added event carries a device index, while removal, axis and button events carry the
        // instance id. pads_ is keyed by the instance id, so it has to be asked for here.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        PadState& p = pad(id);
        if (p.controller && p.controller != c)
            SDL_GameControllerClose(c); // already open
        else
            p.controller = c;
        const char* name = SDL_GameControllerName(c);
        log::info(std::string("Input: gamepad connected: ") + (name ? name : "unnamed"));
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return;
        if (it->second.controller)
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
        // Release what it held, so nothing sticks; the entry goes once the release is seen.
        it->second.controller = nullptr;
        it->second.axes.fill(0.0f);
        for (KeyState& b : it->second.buttons)
            setKey(b, false);
        return;
    }
    case SDL_CONTROLLERAXISMOTION:
        // The lowest reading, -32768, divides to slightly below -1; injectGamepadAxisById clamps
        // it.
        if (auto a = padAxisFromSdl(e.caxis.axis))
            injectGamepadAxisById(e.caxis.which, *a, static_cast<float>(e.caxis.value) / 32767.0f);
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto b = padButtonFromSdl(e.cbutton.button))
            setKey(pad(e.cbutton.which).buttons[static_cast<int>(*b)], e.type == SDL_CONTROLLERBUTTONDOWN);
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) injectFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) injectFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
            // Pointer pixels are drawable pixels: on a high-density screen the window's points are larger.
            if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
                int pw = 0, ph = 0, dw = 0, dh = 0;
                SDL_GetWindowSize(w, &pw, &ph);
                SDL_GL_GetDrawableSize(w, &dw, &dh);
                if (dw <= 0 || dh <= 0) SDL_GetWindowSizeInPixels(w, &dw, &dh);
                // The scale turns window points into pixels: a window 1280 points wide with 2560
                // drawable pixels gives 2. Sizes of zero are skipped, which also keeps the
                // division defined.
                if (pw > 0 && dw > 0 && dh > 0)
                    setScreenSize(dw, dh, static_cast<float>(dw) / static_cast<float>(pw));
            }
        }
        return;
    default:
        return;
    }
}

Input::PadState& Input::pad(std::int64_t id) {
    // An unknown id gets a new entry, so input can be injected for a pad that was never connected.
    return pads_[id];
}

void Input::fingerEvent(std::int64_t id, Vec2 positionPx, bool down) {
    auto it =
        std::find_if(liveTouches_.begin(), liveTouches_.end(), [&](const Touch& t) { return t.id == id; });
    if (down) {
        if (it == liveTouches_.end())
            liveTouches_.push_back(Touch{id, positionPx});
        else
            it->position = positionPx;
        // The first finger down becomes the pointer and stays it until lifted; later fingers do not
        // take over, so a second touch elsewhere does not make the pointer jump.
        if (!pointerFingerActive_ && !pointer_.mouseHeld) {
            // A held mouse button also keeps a finger from becoming the pointer; such a finger is
            // still listed among the touches.
            pointerFingerActive_ = true;
            pointerFinger_ = id;
        }
        if (pointerFingerActive_ && pointerFinger_ == id) {
            setPointerPosition(positionPx);
            updatePointerLive(true);
        }
    } else {
        if (it != liveTouches_.end()) liveTouches_.erase(it);
        if (pointerFingerActive_ && pointerFinger_ == id) {
            setPointerPosition(positionPx);
            pointerFingerActive_ = false;
            // If the mouse button went down while the finger was the pointer, the pointer stays
            // held after the finger lifts.
            updatePointerLive(pointer_.mouseHeld);
        }
    }
}

void Input::injectKey(Key key, bool down) {
    if (key == Key::Unknown || key == Key::Count) return;
    setKeyboardKey(static_cast<int>(key), down);
}

// Feeds the mouse's part of the pointer. Letting the button go does not release the pointer while
// a finger still holds it.
void Input::injectPointer(Vec2 positionPx, bool down) {
    setPointerPosition(positionPx);
    pointer_.mouseHeld = down;
    updatePointerLive(down || pointerFingerActive_);
}

void Input::injectPointerMove(Vec2 positionPx) {
    setPointerPosition(positionPx);
}

void Input::injectPointerButton(bool down) {
    injectPointer(pointer_.livePosition, down);
}

void Input::injectTouch(std::int64_t fingerId, Vec2 positionPx, bool down) {
    fingerEvent(fingerId, positionPx, down);
}

void Input::injectWheel(float steps) {
    pendingWheel_ += steps;
}

// Triggers rest at 0 and have no negative half, so their range is 0 to 1; the sticks use -1 to 1.
void Input::injectGamepadAxisById(std::int64_t id, GamepadAxis axis, float value) {
    if (axis == GamepadAxis::Count) return;
    const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    pad(id).axes[static_cast<int>(axis)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

// Injected pads use negative ids, index 0 becoming -1 and index 1 becoming -2, because SDL's
// instance ids start at 0. The sign also keeps beginFrame from dropping them for having no
// controller.
void Input::injectGamepadAxis(GamepadAxis axis, float value, int padIndex) {
    injectGamepadAxisById(-1 - static_cast<std::int64_t>(padIndex), axis, value);
}

void Input::injectGamepadButton(GamepadButton button, bool down, int padIndex) {
    if (button == GamepadButton::Count) return;
    setKey(pad(-1 - static_cast<std::int64_t>(padIndex)).buttons[static_cast<int>(button)], down);
}

// Losing focus releases everything, since the matching key-up events may go to another window.
// Regaining it presses nothing again; new events have to arrive.
void Input::injectFocus(bool focused) {
    liveFocused_ = focused;
    if (!focused) releaseAll();
}

// Goes through the usual setters, so whatever was held gets a release edge that the next
// beginFrame reports. Inputs already at rest get none. Virtual inputs are not touched;
// clearVirtualInputs does that.
void Input::releaseAll() {
    for (int i = 0; i < kKeyCount; ++i)
        setKeyboardKey(i, false);
    for (auto& [id, p] : pads_) {
        p.axes.fill(0.0f);
        for (KeyState& b : p.buttons)
            setKey(b, false);
    }
    liveTouches_.clear();
    pointerFingerActive_ = false;
    pointer_.mouseHeld = false;
    updatePointerLive(false);
}

// --- Frame -----------------------------------------------------------------------------------------

void Input::beginFrame(float unscaledDt) {
    // Draining comes first so that events waiting now count in this frame. The named axes and
    // buttons come last because they read the latched keys, pads, pointer and wheel.
    if (readSdl_) drainSdlEvents();
    const float dt = std::max(unscaledDt, 0.0f);
    // A key stays queued until a latch leaves it at rest (no edge, held as the device says).
    std::size_t kept = 0;
    // The list is compacted in place while it is walked: kept never passes the read position, so
    // no unread index is overwritten.
    for (const int i : keysToLatch_) {
        KeyState& k = keys_[i];
        latch(k);
        // A key pressed and then held stays for a second latch, which clears frameDown, and leaves
        // the list with frameHeld still true. Dropping it after the first latch would leave
        // keyDown true in later frames.
        if (k.frameDown || k.frameUp || k.frameHeld != k.live)
            keysToLatch_[kept++] = i;
        else
            k.queued = false;
    }
    keysToLatch_.resize(kept);

    const Vec2 before = pointer_.framePosition;
    pointer_.frameDown = pointer_.pendingDown;
    pointer_.frameUp = pointer_.pendingUp;
    pointer_.frameHeld = pointer_.live || pointer_.pendingDown;
    pointer_.pendingDown = pointer_.pendingUp = false;
    pointer_.framePosition = pointer_.livePosition;
    // The delta compares latched positions, so it covers the whole movement since the previous
    // frame.
    pointer_.frameDelta = Vec2{pointer_.framePosition.x - before.x, pointer_.framePosition.y - before.y};
    frameTouches_ = liveTouches_;
    frameWheel_ = pendingWheel_;
    pendingWheel_ = 0.0f;
    // Compares frame to frame: focus lost and regained between two frames is not a change, though
    // the releases made by the loss still show.
    focusChanged_ = frameFocused_ != liveFocused_;
    frameFocused_ = liveFocused_;

    framePadAxes_.fill(0.0f);
    framePadButtons_.fill(false);
    framePadButtonsDown_.fill(false);
    // All pads are merged into one: each axis takes the reading furthest from 0, and a button
    // counts as held if at least one pad holds it. Two sticks at 0.4 and -0.7 read -0.7.
    for (auto it = pads_.begin(); it != pads_.end();) {
        PadState& p = it->second;
        for (int i = 0; i < kGamepadAxisCount; ++i)
            framePadAxes_[i] = furthest(framePadAxes_[i], p.axes[i]);
        bool anyHeld = false;
        for (int i = 0; i < kGamepadButtonCount; ++i) {
            latch(p.buttons[i]);
            framePadButtons_[i] = framePadButtons_[i] || p.buttons[i].frameHeld;
            framePadButtonsDown_[i] = framePadButtonsDown_[i] || p.buttons[i].frameDown;
            anyHeld = anyHeld || p.buttons[i].live;
        }
        // A disconnected pad is forgotten once its release has been seen.
        if (!p.controller && it->first >= 0 && !anyHeld)
            it = pads_.erase(it);
        else
            ++it;
    }

    for (AxisState& a : axes_)
        updateAxis(a, dt);
    for (ButtonState& b : buttons_) {
        bool held = false;
        for (Key k : b.settings.keys)
            held = held || key(k);
        for (GamepadButton g : b.settings.gamepadButtons)
            held = held || gamepadButton(g);
        if (!virtualButtons_.empty())
            if (auto v = virtualButtons_.find(b.settings.name); v != virtualButtons_.end())
                held = held || v->second;
        // The previous state is saved just before the new one is stored; buttonDown and buttonUp
        // compare the two, so a second beginFrame in the same frame would lose the edge.
        b.heldBefore = b.held;
        b.held = held;
    }
}

// Hides the pointer from later readers in this frame. The live state stays, so a pointer that is
// still held reads as held again after the next beginFrame, but without a new down edge.
void Input::consumePointer() {
    pointer_.frameDown = pointer_.frameUp = pointer_.frameHeld = false;
    pointer_.frameDelta = Vec2{0.0f, 0.0f};
    frameTouches_.clear();
    frameWheel_ = 0.0f;
}

// Removes the edges only: what is held stays held. Setting heldBefore equal to held makes both
// buttonDown and buttonUp false for the rest of the frame.
void Input::consumeButtons() {
    for (KeyState& k : keys_)
        k.frameDown = k.frameUp = false;
    framePadButtonsDown_.fill(false);
    for (ButtonState& b : buttons_)
        b.heldBefore = b.held;
    for (AxisState& a : axes_)
        a.heldBefore = a.held;
}

// Works out one axis from three sources: a digital target that is eased, a gamepad stick and
// pointer movement. The source furthest from 0 wins; they are not added.
void Input::updateAxis(AxisState& a, float dt) {
    const AxisSettings& s = a.settings;

    // Keys, gamepad buttons and on-screen controls give a target that the value eases towards.
    float positive = 0.0f;
    float negative = 0.0f;
    for (Key k : s.positiveKeys)
        positive = key(k) ? 1.0f : positive;
    for (Key k : s.negativeKeys)
        negative = key(k) ? 1.0f : negative;
    for (GamepadButton g : s.positiveButtons)
        positive = gamepadButton(g) ? 1.0f : positive;
    for (GamepadButton g : s.negativeButtons)
        negative = gamepadButton(g) ? 1.0f : negative;
    // An on-screen control competes with the keys' sum and wins only when further from 0: keys at
    // 1 and a control at -0.5 leave 1.
    float target = positive - negative; // both held: they cancel
    bool virtualHeld = false;
    // Without on-screen controls (the usual case) there is no name to look up.
    if (!virtualAxes_.empty())
        if (auto v = virtualAxes_.find(s.name); v != virtualAxes_.end()) target = furthest(target, v->second);
    if (!virtualButtons_.empty())
        if (auto v = virtualButtons_.find(s.name); v != virtualButtons_.end()) virtualHeld = v->second;

    float value = a.value;
    if (target != 0.0f) {
        // With snap, a change of direction starts from 0 instead of easing back through the old
        // side first.
        if (s.snap && value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
        // The step is sensitivity * dt: at sensitivity 3 and 0.02 s frames that is 0.06 a frame,
        // so 0 to 1 takes 17 frames. A sensitivity of 0 or less jumps straight to the target.
        value = s.sensitivity > 0.0f ? moveTowards(value, target, s.sensitivity * dt) : target;
    } else {
        // Gravity is the same kind of rate for the way back to rest; 0 or less drops the value at
        // once.
        value = s.gravity > 0.0f ? moveTowards(value, 0.0f, s.gravity * dt) : 0.0f;
    }
    a.value = clampUnit(value);

    // A gamepad axis sets its part directly, past the dead zone.
    float pad = 0.0f;
    if (s.gamepadAxis) {
        // Uses the merged pad reading, so this has to run after beginFrame's pad loop.
        pad = applyDeadZone(framePadAxes_[static_cast<int>(*s.gamepadAxis)], s.deadZone);
        if (s.gamepadAxisInvert) pad = -pad;
    }

    float pointer = 0.0f;
    switch (s.mouseAxis) {
    case MouseAxis::X:
        pointer = pointer_.frameDelta.x;
        break;
    case MouseAxis::Y:
        pointer = pointer_.frameDelta.y;
        break;
    case MouseAxis::Wheel:
        pointer = frameWheel_;
        break;
    case MouseAxis::None:
        break;
    }

    const float sign = s.invert ? -1.0f : 1.0f;
    // Pointer axes are counted in pixels or wheel steps (times sensitivity) and are not bounded.
    const float pointerScaled = pointer * s.sensitivity;
    a.output = sign * furthest(furthest(a.value, pad), pointerScaled);
    // The raw value skips easing and sensitivity but still has the dead zone and inversion
    // applied.
    a.raw = sign * furthest(furthest(target, pad), pointer);
    a.heldBefore = a.held;
    // Pointer and wheel movement do not make an axis held, and held ends when the input does, even
    // while the eased value is still falling back to 0.
    a.held = target != 0.0f || pad != 0.0f || virtualHeld;
}

// --- Reads -----------------------------------------------------------------------------------------

bool Input::key(Key k) const {
    // Unknown and Count are not real keys and read as not pressed, here and in the two reads
    // below.
    if (k == Key::Unknown || k == Key::Count) return false;
    return keys_[static_cast<int>(k)].frameHeld;
}
bool Input::keyDown(Key k) const {
    if (k == Key::Unknown || k == Key::Count) return false;
    return keys_[static_cast<int>(k)].frameDown;
}
bool Input::keyUp(Key k) const {
    if (k == Key::Unknown || k == Key::Count) return false;
    return keys_[static_cast<int>(k)].frameUp;
}
// Looks at the keyboard table only; gamepad buttons and the pointer do not count.
bool Input::anyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.frameHeld; });
}
bool Input::anyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.frameDown; });
}

// Counts pads with an open controller, as of the last event handled, so injected pads are left
// out.
int Input::gamepadCount() const {
    return static_cast<int>(
        std::count_if(pads_.begin(), pads_.end(), [](const auto& p) { return p.second.controller; }));
}
float Input::gamepadAxis(GamepadAxis a) const {
    return a == GamepadAxis::Count ? 0.0f : framePadAxes_[static_cast<int>(a)];
}
bool Input::gamepadButton(GamepadButton b) const {
    return b != GamepadButton::Count && framePadButtons_[static_cast<int>(b)];
}
bool Input::gamepadButtonDown(GamepadButton b) const {
    return b != GamepadButton::Count && framePadButtonsDown_[static_cast<int>(b)];
}

const Input::AxisState* Input::findAxis(std::string_view name) const {
    for (const AxisState& a : axes_) {
        if (a.settings.name == name) return &a;
    }
    return nullptr;
}

const Input::ButtonState* Input::findButton(std::string_view name) const {
    for (const ButtonState& b : buttons_) {
        if (b.settings.name == name) return &b;
    }
    return nullptr;
}

// Looks a name up once and keeps its indexes in the caller's cache. They hold while the cache
// belongs to this Input, the version is unchanged and the name is the same. Indexes are kept
// rather than pointers because the vectors may move when they grow; -1 means not found, and that
// answer is cached too.
const Input::NameCache& Input::resolve(std::string_view name, NameCache& c) const {
    if (c.owner == this && c.version == namesVersion_ && c.name == name) return c;
    c.owner = this;
    c.version = namesVersion_;
    c.name = name;
    const AxisState* a = findAxis(name);
    const ButtonState* b = findButton(name);
    c.axis = a ? static_cast<int>(a - axes_.data()) : -1;
    c.button = b ? static_cast<int>(b - buttons_.data()) : -1;
    return c;
}

// Axes come first; a name that is only a button reads 1 or 0. The button reads search the other
// way round, which matters when both share a name.
float Input::axis(std::string_view name, NameCache& cache) const {
    const NameCache& c = resolve(name, cache);
    if (c.axis >= 0) return axes_[static_cast<std::size_t>(c.axis)].output;
    if (c.button >= 0) return buttons_[static_cast<std::size_t>(c.button)].held ? 1.0f : 0.0f;
    warnUnknown(name);
    return 0.0f;
}

float Input::axisRaw(std::string_view name, NameCache& cache) const {
    const NameCache& c = resolve(name, cache);
    if (c.axis >= 0) return axes_[static_cast<std::size_t>(c.axis)].raw;
    if (c.button >= 0) return buttons_[static_cast<std::size_t>(c.button)].held ? 1.0f : 0.0f;
    warnUnknown(name);
    return 0.0f;
}

bool Input::button(std::string_view name, NameCache& cache) const {
    const NameCache& c = resolve(name, cache);
    if (c.button >= 0) return buttons_[static_cast<std::size_t>(c.button)].held;
    if (c.axis >= 0) return axes_[static_cast<std::size_t>(c.axis)].held;
    warnUnknown(name);
    return false;
}

bool Input::hasAxis(std::string_view name, NameCache& cache) const {
    return resolve(name, cache).axis >= 0;
}

bool Input::hasButton(std::string_view name, NameCache& cache) const {
    const NameCache& c = resolve(name, cache);
    return c.button >= 0 || c.axis >= 0;
}

void Input::warnUnknown(std::string_view name) const {
    // insert reports true only for a new name, so a read repeated in each frame logs a single
    // warning.
    if (warned_.insert(std::string(name)).second)
        log::warning("Input: no axis or button named \"" + std::string(name) + "\" in the input settings");
}

float Input::axis(std::string_view name) const {
    if (const AxisState* a = findAxis(name)) return a->output;
    if (const ButtonState* b = findButton(name)) return b->held ? 1.0f : 0.0f;
    warnUnknown(name);
    return 0.0f;
}

float Input::axisRaw(std::string_view name) const {
    if (const AxisState* a = findAxis(name)) return a->raw;
    if (const ButtonState* b = findButton(name)) return b->held ? 1.0f : 0.0f;
    warnUnknown(name);
    return 0.0f;
}

bool Input::button(std::string_view name) const {
    if (const ButtonState* b = findButton(name)) return b->held;
    if (const AxisState* a = findAxis(name)) return a->held;
    warnUnknown(name);
    return false;
}

// True in the first frame the name is held, whichever key or pad button caused it. Pressing a
// second key of the same button while the first is down makes no new edge.
bool Input::buttonDown(std::string_view name) const {
    if (const ButtonState* b = findButton(name)) return b->held && !b->heldBefore;
    if (const AxisState* a = findAxis(name)) return a->held && !a->heldBefore;
    warnUnknown(name);
    return false;
}

bool Input::buttonUp(std::string_view name) const {
    if (const ButtonState* b = findButton(name)) return !b->held && b->heldBefore;
    if (const AxisState* a = findAxis(name)) return !a->held && a->heldBefore;
    warnUnknown(name);
    return false;
}

// Stricter than axis(), which also accepts a button's name; hasButton below accepts both kinds, as
// button() does.
bool Input::hasAxis(std::string_view name) const {
    return findAxis(name) != nullptr;
}
bool Input::hasButton(std::string_view name) const {
    return findButton(name) != nullptr || findAxis(name) != nullptr;
}

// The value acts as a target from the next beginFrame on, eased like a key press. It stays until
// it is set again or cleared.
void Input::setVirtualAxis(std::string_view name, float value) {
    auto it = virtualAxes_.find(name);
    if (it == virtualAxes_.end()) {
        virtualAxes_.emplace(std::string(name), clampUnit(value));
        if (!findAxis(name)) {
            AxisSettings a;
            a.name = std::string(name);
            // Growing the list calls for a new version, or a cache that remembers this name as
            // missing would go on doing so.
            axes_.push_back(AxisState{a});
            ++namesVersion_;
        }
    } else {
        it->second = clampUnit(value);
    }
}

// If the name belongs to an axis and no button, the flag sets that axis's held state without
// moving its value.
void Input::setVirtualButton(std::string_view name, bool held) {
    auto it = virtualButtons_.find(name);
    if (it == virtualButtons_.end()) {
        virtualButtons_.emplace(std::string(name), held);
        if (!findButton(name) && !findAxis(name)) {
            buttons_.push_back(ButtonState{ButtonSettings{std::string(name), {}, {}}});
            ++namesVersion_;
        }
    } else {
        it->second = held;
    }
}

// Values go back to rest but the names stay, so reading them later logs no warning. A virtual
// button that was held gives buttonUp in the next frame, unless something else still holds it.
void Input::clearVirtualInputs() {
    for (auto& [name, v] : virtualAxes_)
        v = 0.0f;
    for (auto& [name, v] : virtualButtons_)
        v = false;
}

} // namespace kestrel
