/*
 * Turns device codes into the names that settings files use, and names back into codes. Each kind
 * of code has a table indexed by its enum value, so getting a name is a bounds-checked array read,
 * while finding a code is a linear search that ignores letter case and casts the index it finds
 * back to the enum. Keys also have a list of other spellings, which are accepted on reading but
 * never given back as a key's name.
 */
#include "platform/input/InputCodes.h"

#include <array>
#include <cctype>

#include "math/TextCase.h"

namespace kestrel {
namespace {

// Indexed by the enum's value; the order must follow the enum.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "up",
    "down",
    "left",
    "right",
    "space",
    "return",
    "escape",
    "tab",
    "backspace",
    "delete",
    "insert",
    "home",
    "end",
    "page up",
    "page down",
    "left shift",
    "right shift",
    "left ctrl",
    "right ctrl",
    "left alt",
    "right alt",
    "f1",
    "f2",
    "f3",
    "f4",
    "f5",
    "f6",
    "f7",
    "f8",
    "f9",
    "f10",
    "f11",
    "f12",
    "minus",
    "equals",
    "[",
    "]",
    ";",
    "'",
    ",",
    ".",
    "/",
    "\\",
    "`",
    "keypad 0",
    "keypad 1",
    "keypad 2",
    "keypad 3",
    "keypad 4",
    "keypad 5",
    "keypad 6",
    "keypad 7",
    "keypad 8",
    "keypad 9",
    "keypad +",
    "keypad -",
    "keypad *",
    "keypad /",
    "keypad .",
    "keypad enter",
};

// The gamepad enums have no "none" entry, so index 0 is a real code here and in the button table,
// and searches of both start at 0.
constexpr std::array<std::string_view, kGamepadAxisCount> kAxisNames = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger",
};

constexpr std::array<std::string_view, kGamepadButtonCount> kButtonNames = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
};

// MouseAxis has no Count member, so the size is written by hand and must grow with the enum.
constexpr std::array<std::string_view, 4> kMouseAxisNames = {"", "x", "y", "wheel"};

// `first` is 1 for tables whose entry 0 is blank, so that an empty name cannot match it. The index
// is the result: "B" is at 2 among the keys and gives Key::B, but at 1 among the gamepad buttons.
template <class E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N>& names, std::string_view name,
                        std::size_t first) {
    for (std::size_t i = first; i < N; ++i) {
        if (equalsIgnoringCase(names[i], name)) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Count, or a number cast from beyond the enum, gives an empty name instead of a read past the
// table.
template <std::size_t N>
std::string_view nameAt(const std::array<std::string_view, N>& names, std::size_t i) {
    return i < N ? names[i] : std::string_view{};
}

} // namespace

std::string_view keyName(Key key) {
    return nameAt(kKeyNames, static_cast<std::size_t>(key));
}
std::string_view gamepadAxisName(GamepadAxis axis) {
    return nameAt(kAxisNames, static_cast<std::size_t>(axis));
}
std::string_view gamepadButtonName(GamepadButton button) {
    return nameAt(kButtonNames, static_cast<std::size_t>(button));
}
std::string_view mouseAxisName(MouseAxis axis) {
    return nameAt(kMouseAxisNames, static_cast<std::size_t>(axis));
}

std::optional<Key> keyFromName(std::string_view name) {
    if (auto k = lookUp<Key>(kKeyNames, name, 1)) return k;
    // A few spellings players write in settings files.
    struct Alias {
        std::string_view name;
        Key key;
    };
    // "back" means Escape only as a key; the gamepad's Back button is found in its own table.
    static constexpr Alias kAliases[] = {
        {"enter", Key::Return},
        {"esc", Key::Escape},
        {"back", Key::Escape},
        {"up arrow", Key::Up},
        {"down arrow", Key::Down},
        {"left arrow", Key::Left},
        {"right arrow", Key::Right},
        {"left control", Key::LeftCtrl},
        {"right control", Key::RightCtrl},
        {"-", Key::Minus},
        {"=", Key::Equals},
    };
    for (const Alias& a : kAliases) {
        if (equalsIgnoringCase(a.name, name)) return a.key;
    }
    return std::nullopt;
}

std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name) {
    return lookUp<GamepadAxis>(kAxisNames, name, 0);
}
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name) {
    return lookUp<GamepadButton>(kButtonNames, name, 0);
}
std::optional<MouseAxis> mouseAxisFromName(std::string_view name) {
    // None is a valid answer here, distinct from the missing value that an unknown name gives.
    if (name.empty() || equalsIgnoringCase(name, "none")) return MouseAxis::None;
    return lookUp<MouseAxis>(kMouseAxisNames, name, 1);
}

} // namespace kestrel
