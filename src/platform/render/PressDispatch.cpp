/*
 * Finds which scene object a screen press lands on and calls onPressed on that object's live
 * behaviours. Screen pictures are tried first, and only when none takes the press is a ray cast
 * into the physics world from the main camera. Picture searches cover the persistent scene and,
 * when there is one, the current scene. Two further queries tell whether some picture lies at a
 * point, without dispatching anything.
 */
#include "platform/render/PressDispatch.h"

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {

SceneObject* pictureUnder(const Context& ctx, Vec2 p) {
    SceneObject* top = nullptr;
    float topDepth = 0.0f;
    auto scan = [&](const Scene& scene) {
        for (ScreenImage* picture : scene.findBehaviours<ScreenImage>()) {
            if (!picture->takesPresses || !picture->visible() || !picture->hitTest(p)) continue;
            const float depth = picture->transform().position().z;
            // The greater depth wins, and on a tie the picture met later: with depths 2, 5, 5 the
            // third is kept. The persistent scene is scanned first, so the current scene wins a
            // tie between the two.
            if (!top || depth >= topDepth) {
                top = &picture->object();
                topDepth = depth;
            }
        }
    };
    scan(ctx.scenes.persistent());
    if (const Scene* current = ctx.scenes.current()) scan(*current);
    return top;
}

} // namespace

SceneObject* pressedObject(const Context& ctx, Vec2 p) {
    if (SceneObject* picture = pictureUnder(ctx, p)) return picture;
    const Camera* camera = Camera::main(ctx);
    if (!camera) return nullptr;
    const auto hit = ctx.physics.raycast(camera->screenPointToRay(p));
    if (!hit || !hit->collider) return nullptr;
    return &hit->collider->object();
}

namespace {

template <class Pred> bool anyPicture(const Context& ctx, Pred pred) {
    auto scan = [&](const Scene& scene) {
        for (ScreenImage* picture : scene.findBehaviours<ScreenImage>())
            if (pred(*picture)) return true;
        return false;
    };
    const Scene* current = ctx.scenes.current();
    return scan(ctx.scenes.persistent()) || (current && scan(*current));
}

} // namespace

// Asks for some colour alpha but not for takesPresses, so a purely decorative picture counts here
// while pictureUnder passes it over.
bool screenPictureAt(const Context& ctx, Vec2 p) {
    return anyPicture(ctx, [&](const ScreenImage& picture) {
        return picture.color.a > 0.0f && picture.visible() && picture.hitTest(p);
    });
}

bool pointerCovered(const Context& ctx, Vec2 p) {
    return anyPicture(ctx, [&](const ScreenImage& picture) {
        return picture.coversPointer && picture.visible() && picture.hitTest(p);
    });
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
