// Small helpers shared by the menu pages: the stored unlocked level, scrolling cloud layers, the
// pages' "from" entrance tweens and the ray through the pointer.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/time/Clock.h"

namespace kestrel {

class SceneObject;

namespace menus {

/// The stored "LevelsUnlock1" (0 when absent or without a preference store).
int storedUnlockedLevel(const Context& context);

/// Sets the main texture offset of the layer's own material to (seconds × speed, 0). `seconds` is
/// the game time since the game started, so re-entering a page does not restart the scroll.
/// A null layer or one without a mesh renderer is skipped.
void scrollCloud(SceneObject* layer, float seconds, float speed);

/// Scrolls a page's three cloud layers (`cloudes1` to `cloudes3`) at its `movementSpeed`.
template <class Page> void scrollPageClouds(const Page& page) {
    const float t = static_cast<float>(page.context().clock.time());
    scrollCloud(page.cloudes1, t, page.movementSpeed);
    scrollCloud(page.cloudes2, t, page.movementSpeed);
    scrollCloud(page.cloudes3, t, page.movementSpeed);
}

/// An entrance: the object jumps to local x = `fromX` and a flat scale (x = y = 0) and eases back
/// to where the scene placed it. `moveTime` and `scaleTime` are seconds, `delay` seconds for both;
/// a negative time leaves that half out.
void enterFrom(SceneObject* object, float fromX, float moveTime, float scaleTime, float delay);

/// The object whose collider the ray from the main camera through the pointer hits first, within
/// `maxDistance` metres; null when nothing is hit (or there is no camera or physics).
SceneObject* pickUnderPointer(const Context& context, float maxDistance);

/// Loads a scene by name (does nothing without a scene manager).
void loadScene(const Context& context, const std::string& name);

} // namespace menus
} // namespace kestrel
