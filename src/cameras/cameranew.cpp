/*
 * Moves its object onto the "cam" anchor, turns the anchor and then aims the object at
 * "CamTarget". Each part is skipped on its own when its object is not found, so a scene without
 * the anchor still gets the aiming.
 */
#include "cameras/cameranew.h"

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

void cameranew::onStart() {
    target = context().scenes.findWithTag("Player");
}

void cameranew::onFrame() {
    SceneManager& scenes = context().scenes;
    SceneObject* cam = scenes.find("cam");
    if (cam) {
        transform().setPosition(cam->transform().position());
        // Local rotations are copied, so anchor and player match in world space only if their
        // parents are turned alike.
        if (target) cam->transform().setLocalRotation(target->transform().localRotation());
    }
    // Done after the move, because the direction to look in depends on the new position.
    if (SceneObject* look = scenes.find("CamTarget"))
        transform().lookAt(look->transform().position(), Vec3::up());
}

KESTREL_BEHAVIOUR(cameranew, "cameranew", [](auto& t) { t.field("target", &cameranew::target); });

} // namespace kestrel
