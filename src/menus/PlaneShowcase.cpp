/*
 * Builds a display copy of a prefab and spins it. onStart creates a turntable under this object,
 * spawns the model below it, then scales and offsets the model to fit. onFrame turns only the
 * turntable, so the fit is worked out once and the spin never disturbs it.
 */
#include "menus/PlaneShowcase.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/log/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {

void eachObject(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
    fn(o);
    for (SceneObject* c : o.children())
        eachObject(*c, fn);
}

/// The box around every mesh drawn under `root`, in root's own frame; false when nothing is drawn.
bool drawnBounds(SceneObject& root, MeshBounds& out) {
    const Mat4 toRoot = root.transform().worldToLocal();
    // The box starts inside out so that the first corner replaces both ends. If nothing is drawn
    // it stays that way, so callers must check the result before using it.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    eachObject(root, [&](SceneObject& o) {
        const auto* filter = o.getBehaviour<MeshFilter>();
        const auto mesh = filter && o.getBehaviour<MeshRenderer>() ? filter->drawnMesh() : nullptr;
        if (!mesh || !o.activeInHierarchy()) return;
        const MeshBounds b = mesh->bounds();
        // Goes from the part's frame to the world and back into root's, which cancels whatever
        // pose root and its parents have.
        const Mat4 m = toRoot * o.transform().localToWorld();
        // The three bits of i choose min or max on x, y and z: i = 5 gives max x, min y, max z.
        // All eight corners are needed because a rotated part can have any of them furthest out.
        for (int i = 0; i < 8; ++i) {
            const Vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
            const Vec3 p = m.multiplyPoint3x4(c);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        any = true;
    });
    out = {lo, hi};
    return any;
}

} // namespace

void PlaneShowcase::onStart() {
    const Context& ctx = context();
    heading_ = Heading;
    if (Prefab.empty()) return;
    turntable_ = &object().scene()->createObject("Turntable", &object());
    turntable_->transform().setLocalRotation(Quat::angleAxis(heading_, Vec3::up()));
    SceneLoader::SpawnFilter drawnOnly;
    drawnOnly.keepBehaviour = [](std::string_view type) {
        return type == "MeshFilter" || type == "MeshRenderer";
    };
    drawnOnly.keepPrefab = [this](std::string_view prefab) {
        return std::find(LeftOutPrefabs.begin(), LeftOutPrefabs.end(), prefab) == LeftOutPrefabs.end();
    };
    const auto model =
        SceneLoader::instantiatePrefab(*object().scene(), Prefab, turntable_, ctx.assets, drawnOnly);
    if (!model) {
        // The turntable already exists here and stays, turning with nothing on it, while model()
        // returns null.
        model_ = nullptr;
        log::error("PlaneShowcase on \"" + object().name() + "\": " + model.error());
        return;
    }
    model_ = model.value();
    // Parts are switched off before the fit because drawnBounds skips inactive objects; otherwise
    // a hidden part could still enlarge the box.
    eachObject(*model_, [&](SceneObject& o) {
        if (std::find(HiddenParts.begin(), HiddenParts.end(), o.name()) != HiddenParts.end())
            o.setActive(false);
    });
    // Fitted in the model's own frame, before it is scaled or moved, so the turntable's pose and the
    // page's scale do not change the fit.
    Transform& t = model_->transform();
    t.setLocalPosition({});
    t.setLocalRotation(Quat::identity());
    t.setLocalScale({1, 1, 1});
    MeshBounds b;
    if (!drawnBounds(*model_, b)) return;
    // Height plays no part, so a tall model may rise above Size. With Size 3.6 and a box 9 wide
    // and 6 long, k is 0.4. An extent near zero keeps scale 1 instead of dividing by it.
    const float extent = std::max(b.size().x, b.size().z);
    const float k = extent > 1e-4f ? Size / extent : 1.0f;
    t.setLocalScale({k, k, k});
    // The offset applies after scaling, so the centre is scaled too: a centre at x = 2 with k =
    // 0.4 needs a shift of -0.8.
    t.setLocalPosition(b.center() * -k);
}

void PlaneShowcase::onFrame() {
    if (!turntable_) return;
    // Wrapping keeps the angle small, so float precision holds however long the page stays open.
    // fmod keeps the sign, so a start at -35 simply counts up through zero.
    heading_ = std::fmod(heading_ + DegreesPerSecond * context().clock.deltaTime(), 360.0f);
    turntable_->transform().setLocalRotation(Quat::angleAxis(heading_, Vec3::up()));
}

KESTREL_BEHAVIOUR(PlaneShowcase, "PlaneShowcase", [](auto& t) {
    t.field("Prefab", &PlaneShowcase::Prefab);
    t.field("Size", &PlaneShowcase::Size);
    t.field("DegreesPerSecond", &PlaneShowcase::DegreesPerSecond);
    t.field("Heading", &PlaneShowcase::Heading);
    t.field("HiddenParts", &PlaneShowcase::HiddenParts);
    t.field("LeftOutPrefabs", &PlaneShowcase::LeftOutPrefabs);
});

} // namespace kestrel
