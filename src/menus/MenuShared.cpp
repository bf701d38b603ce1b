/*
 * Stateless helpers that work only on the Context or objects passed in, so a page can call them at
 * any point in its life.
 */
#include "menus/MenuShared.h"

#include "gamestate/GameEnums.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/tween/Tweener.h"

namespace kestrel::menus {

int storedUnlockedLevel(const Context& context) {
    return context.prefs ? context.prefs->getInt(GameEnums::TotalUnlockedLevs) : 0;
}

void scrollCloud(SceneObject* layer, float seconds, float speed) {
    if (!layer) return;
    // The offset is computed from the total time, not added up per frame, so uneven frames cause
    // no drift. At speed 0.06, 10 seconds gives 0.6.
    if (auto* renderer = layer->getBehaviour<MeshRenderer>())
        renderer->material().setTextureOffset({seconds * speed, 0.0f});
}

void enterFrom(SceneObject* object, float fromX, float moveTime, float scaleTime, float delay) {
    if (!object) return;
    if (moveTime >= 0.0f)
        Tweener::moveFrom(
            *object, {.x = fromX, .time = moveTime, .delay = delay, .ease = Ease::OutCirc, .local = true});
    // Shares the delay and easing of the move, so with equal times both halves start and finish
    // together.
    if (scaleTime >= 0.0f)
        Tweener::scaleFrom(
            *object,
            {.x = 0.0f, .y = 0.0f, .time = scaleTime, .delay = delay, .ease = Ease::OutCirc, .local = true});
}

SceneObject* pickUnderPointer(const Context& context, float maxDistance) {
    const Camera* camera = Camera::main(context);
    if (!camera) return nullptr;
    const auto hit =
        context.physics.raycast(camera->screenPointToRay(context.input.pointerPosition()), maxDistance);
    // A hit that carries no collider is treated as a miss, leaving callers one null test.
    if (!hit || !hit->collider) return nullptr;
    return &hit->collider->object();
}

void loadScene(const Context& context, const std::string& name) {
    context.scenes.load(name);
}

} // namespace kestrel::menus
