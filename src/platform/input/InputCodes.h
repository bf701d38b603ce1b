// The device codes that input settings and game code name: keyboard keys, gamepad axes and buttons,
// and pointer axes. Keys are our own codes so that game code and data never see SDL's; their names
// ("a", "1", "up", "left shift", "escape", "f1") are the ones the input-settings file uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel {

enum class Key : std::uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    // The top row of the main keyboard (not the keypad).
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Semicolon,
    Quote,
    Comma,
    Period,
    Slash,
    Backslash,
    Backquote,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPlus,
    KeypadMinus,
    KeypadMultiply,
    KeypadDivide,
    KeypadPeriod,
    KeypadEnter,
    Count
};

/// Analogue controls of a gamepad in the common layout. Sticks read −1..1 (x right, y down as the
/// device reports it); triggers read 0..1.
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// Buttons of a gamepad in the common layout (A at the bottom of the face buttons).
enum class GamepadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

/// Pointer movements an axis can follow: pixels moved this frame, or wheel steps this frame.
enum class MouseAxis : std::uint8_t { None, X, Y, Wheel };

inline constexpr int kKeyCount = static_cast<int>(Key::Count);
inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);
inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

/// The settings-file name of a code ("left shift", "dpup", "lefttrigger", "wheel"); "" for Unknown/None.
std::string_view keyName(Key key);
std::string_view gamepadAxisName(GamepadAxis axis);
std::string_view gamepadButtonName(GamepadButton button);
std::string_view mouseAxisName(MouseAxis axis);

/// Looks a name up, ignoring letter case; no value for an unknown name.
std::optional<Key> keyFromName(std::string_view name);
std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name);
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name);
std::optional<MouseAxis> mouseAxisFromName(std::string_view name);

} // namespace kestrel
