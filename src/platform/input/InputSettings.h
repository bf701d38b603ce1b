// The named axes and buttons players configure (assets/input/input-settings.json): which keys, gamepad
// controls and pointer movements drive each one, and how key-driven axes ease in and return to centre.
// parseInputSettings never throws and never gives up: faults are listed with the file and JSON path,
// and the faulty part falls back to its default, so a broken file still leaves a playable game.
#pragma once

#include "platform/input/InputCodes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

/// One named axis. Its value is in [−1, 1] (pointer-driven axes excepted): keys and gamepad buttons
/// push it towards ±1 at `sensitivity` per second, it falls back at `gravity` per second, and a gamepad
/// axis sets it directly. Several devices combine: the one deflected furthest wins.
struct AxisSettings {
    std::string name;
    std::vector<Key> positiveKeys;
    std::vector<Key> negativeKeys;
    std::vector<GamepadButton> positiveButtons;
    std::vector<GamepadButton> negativeButtons;
    std::optional<GamepadAxis> gamepadAxis;
    /// Negates the gamepad axis only (sticks report y downwards; "up" should read positive).
    bool gamepadAxisInvert = false;
    MouseAxis mouseAxis = MouseAxis::None;
    /// Fraction of a gamepad axis's travel around its rest position that reads 0; the rest is rescaled
    /// to the full range.
    float deadZone = 0.2f;
    /// Keys, buttons and on-screen controls: units per second towards ±1 (0 = at once). Pointer axes:
    /// units per pixel (or per wheel step). Gamepad axes are not scaled.
    float sensitivity = 3.0f;
    /// Units per second back towards 0 once nothing is held (0 = at once).
    float gravity = 3.0f;
    /// Pressing the opposite direction jumps to 0 first instead of sliding through it.
    bool snap = true;
    /// Negates the whole axis.
    bool invert = false;

    bool operator==(const AxisSettings&) const = default;
};

/// One named button: held while any of its keys or gamepad buttons is held.
struct ButtonSettings {
    std::string name;
    std::vector<Key> keys;
    std::vector<GamepadButton> gamepadButtons;

    bool operator==(const ButtonSettings&) const = default;
};

struct InputSettings {
    std::vector<AxisSettings> axes;
    std::vector<ButtonSettings> buttons;

    /// The settings the game ships with: assets/input/input-settings.json as the build compiles it in, so
    /// a missing or broken file on disk still leaves them (the file is their only source).
    static InputSettings defaults();

    const AxisSettings* findAxis(std::string_view name) const;
    const ButtonSettings* findButton(std::string_view name) const;

    bool operator==(const InputSettings&) const = default;
};

struct InputSettingsParse {
    InputSettings settings;
    /// One line per fault: "<file>: <JSON path>: <what was expected>".
    std::vector<std::string> errors;

    bool ok() const { return errors.empty(); }
};

/// Parses the text of an input-settings file. `fileName` only labels the messages. Any input is safe,
/// which makes this the entry point for fuzzing.
InputSettingsParse parseInputSettings(std::string_view jsonText, std::string_view fileName);

/// Reads and parses a file; a missing or unreadable file gives the defaults and one error.
InputSettingsParse loadInputSettingsFile(const std::filesystem::path& file);

/// The settings as a settings file (parsing it gives them back exactly).
std::string inputSettingsToJson(const InputSettings& settings);

} // namespace kestrel
