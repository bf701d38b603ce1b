/*
 * Finds the screen pictures under a point by testing ScreenImage behaviours in the persistent
 * scene first and then in the current one, if there is one. The press query has to visit every
 * picture, since a higher one may still follow, while the two yes/no queries share a helper that
 * skips the current scene once the persistent one has matched.
 */
#include "platform/ui/ScreenPictures.h"

#include "platform/scene/Context.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

SceneObject* pressablePictureAt(const Context& ctx, Vec2 p) {
    SceneObject* top = nullptr;
    float topDepth = 0.0f;
    auto scan = [&](const Scene& scene) {
        scene.forEachBehaviour<ScreenImage>([&](ScreenImage& picture) {
            if (!picture.takesPresses || !picture.visible() || !picture.hitTest(p)) return;
            const float depth = picture.transform().position().z;
            // The `>=` lets the later of two equal depths win: with z values 1, 3 and 3 in scan
            // order, the third picture is returned.
            if (!top || depth >= topDepth) {
                top = &picture.object();
                topDepth = depth;
            }
        });
    };
    scan(ctx.scenes.persistent());
    if (const Scene* current = ctx.scenes.current()) scan(*current);
    return top;
}

namespace {

template <class Pred> bool anyPicture(const Context& ctx, Pred pred) {
    auto scan = [&](const Scene& scene) { return scene.anyBehaviour<ScreenImage>(pred); };
    const Scene* current = ctx.scenes.current();
    return scan(ctx.scenes.persistent()) || (current && scan(*current));
}

} // namespace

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

} // namespace kestrel
