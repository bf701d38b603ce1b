// Questions about the screen pictures under the pointer, across the kept scene and the current one.
// Screen pictures lie over the 3-D view, so they are asked first: the host engine's press dispatch
// gives a press to the topmost picture that takes presses, and behaviours ask whether the pointer is
// on an on-screen control rather than the view.
#pragma once

#include "math/Vec2.h"

namespace kestrel {

struct Context;
class SceneObject;

/// The topmost visible picture that takes presses under `pointerPx` (screen pixels, origin
/// bottom-left), or null. Drawing order decides: higher z on top, later on top among equals, the
/// kept scene before the current one.
SceneObject* pressablePictureAt(const Context& ctx, Vec2 pointerPx);

/// Whether a visible, not fully transparent screen picture lies under the point: an on-screen control
/// or page rather than the 3-D view.
bool screenPictureAt(const Context& ctx, Vec2 pointerPx);

/// Whether a visible picture that covers the pointer (ScreenImage::coversPointer) lies under it.
bool pointerCovered(const Context& ctx, Vec2 pointerPx);

} // namespace kestrel
