// Translates SDL's key, gamepad-axis and gamepad-button codes into our own (InputCodes.h).
// Internal to the input module.
#pragma once

#include "platform/input/InputCodes.h"

#include <SDL.h>

#include <optional>

namespace kestrel {

Key keyFromSdl(const SDL_Keysym& sym);
std::optional<GamepadAxis> padAxisFromSdl(int axis);
std::optional<GamepadButton> padButtonFromSdl(int button);

} // namespace kestrel
