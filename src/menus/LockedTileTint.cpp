/*
 * Chooses the tile's colour again each frame from the lock picture's own active flag.
 */
#include "menus/LockedTileTint.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void LockedTileTint::onStart() {
    // The loaded colour must be saved before the onFrame call below, which may already paint the
    // locked colour over it.
    if (auto* r = object().getBehaviour<MeshRenderer>()) openColor_ = r->color;
    onFrame();
}

void LockedTileTint::onFrame() {
    if (auto* r = object().getBehaviour<MeshRenderer>())
        r->color = lockPicture && lockPicture->activeSelf() ? lockedColor : openColor_;
}

KESTREL_BEHAVIOUR(LockedTileTint, "LockedTileTint", [](auto& t) {
    t.field("lockPicture", &LockedTileTint::lockPicture);
    t.field("lockedColor", &LockedTileTint::lockedColor);
});

} // namespace kestrel
