// Which object a press lands on. Screen pictures that take presses lie over the 3-D view, so the
// topmost visible one under the pointer wins (see ScreenPictures); otherwise a ray from the main
// camera through the pointer picks the object of the nearest collider it hits. The host engine calls
// dispatchPress in the frame the pointer went down; the pressed object's behaviours get onPressed.
#pragma once

#include "math/Vec2.h"

namespace kestrel {

struct Context;
class SceneObject;

/// The object a press at `pointerPx` (screen pixels, origin bottom-left) lands on, or null.
SceneObject* pressedObject(const Context& ctx, Vec2 pointerPx);

/// Calls onPressed on every live behaviour of the pressed object, if any.
void dispatchPress(const Context& ctx, Vec2 pointerPx);

} // namespace kestrel
