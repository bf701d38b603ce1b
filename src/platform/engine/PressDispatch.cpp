/*
 * Turns a pointer position into at most one scene object and passes the press to that object's
 * behaviours. A pressable picture hides the 3-D view behind it, so the ray is cast only where no
 * picture answers.
 */
#include "platform/engine/PressDispatch.h"

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenPictures.h"

namespace kestrel {

SceneObject* pressedObject(const Context& ctx, Vec2 p) {
    if (SceneObject* picture = pressablePictureAt(ctx, p)) return picture;
    const Camera* camera = Camera::main(ctx);
    // Without a main camera there is no ray to cast, so only pictures can be pressed.
    if (!camera) return nullptr;
    const auto hit = ctx.physics.raycast(camera->screenPointToRay(p));
    if (!hit || !hit->collider) return nullptr;
    return &hit->collider->object();
}

void dispatchPress(const Context& ctx, Vec2 p) {
    SceneObject* pressed = pressedObject(ctx, p);
    if (!pressed) return;
    // Copied first: a press handler may add or remove behaviours.
    std::vector<Behaviour*> targets;
    for (const auto& b : pressed->behaviours())
        if (b->isLive()) targets.push_back(b.get());
    for (Behaviour* b : targets)
        if (b->isLive()) b->onPressed();
}

} // namespace kestrel
