#include "effects/PlanarShadowRig.h"

#include <memory>

#include "effects/PlanarShadow.h"
#include "platform/log/Log.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

namespace {
constexpr const char* kDefaultMaterial = "materials/effects/planar-shadow.json";

Light* firstDirectionalLight(const Scene& scene) {
    for (Light* l : scene.findBehaviours<Light>())
        if (l->type == LightType::Directional && l->isLive()) return l;
    return nullptr;
}
} // namespace

void PlanarShadowRig::onStart() {
    Scene* scene = object().scene();
    if (!_receiverPlaneObject) _receiverPlaneObject = context().scenes.find("ShadowPlane");
    if (!_lightSource) _lightSource = firstDirectionalLight(*scene);
    if (!_shadowMaterial) {
        auto material = context().assets.load<Material>(kDefaultMaterial);
        if (material)
            _shadowMaterial = material.value();
        else
            log::warning("PlanarShadowRig on \"" + object().name() + "\": " + material.error());
    }
    // Prefabs also load into scenes with no ground (tests, tools): said once, quietly.
    if (!_receiverPlaneObject || !_lightSource) {
        log::info("PlanarShadowRig on \"" + object().name() + "\": no " +
                  (_receiverPlaneObject ? "directional light" : "object named \"ShadowPlane\"") +
                  " to cast onto; no shadow");
        return;
    }

    // One hull in the model's own frame from every drawn part (moving parts cast their start pose).
    auto hull = std::make_shared<Mesh>();
    hull->setName(object().name() + " shadow hull");
    const Mat4 toModel = transform().worldToLocal();
    for (MeshRenderer* r : object().getBehavioursInChildren<MeshRenderer>()) {
        const MeshFilter* f = r->object().getBehaviour<MeshFilter>();
        const auto mesh = f ? f->drawnMesh() : nullptr;
        if (!r->enabled() || !mesh) continue;
        hull->append(*mesh, toModel * r->transform().localToWorld());
    }
    if (hull->vertexCount() == 0) {
        log::info("PlanarShadowRig on \"" + object().name() + "\": no drawn meshes below it; no shadow");
        return;
    }

    SceneObject& occluder = scene->createObject("ShadowHull", &object());
    occluder.addBehaviour<MeshFilter>().setSharedMesh(hull);
    occluder.addBehaviour<MeshRenderer>().setEnabled(false); // carries the matrix, draws nothing

    // At the root: its transform becomes the world frame.
    shadow_ = &scene->createObject(object().name() + " Shadow");
    shadow_->addBehaviour<MeshFilter>().setSharedMesh(hull);
    shadow_->addBehaviour<MeshRenderer>().setSharedMaterial(_shadowMaterial);

    caster_ = &object().addBehaviour<PlanarShadow>();
    caster_->_occluderObject = &occluder;
    caster_->_shadowObject = shadow_;
    caster_->_receiverPlaneObject = _receiverPlaneObject;
    caster_->_lightSource = _lightSource;
    caster_->_shadowBias = _shadowBias;
}

void PlanarShadowRig::onEnable() {
    if (shadow_) shadow_->setActive(true);
}

void PlanarShadowRig::onDisable() {
    // An inactive (or destroyed) model casts nothing; the shadow object lives at the root, so hide it
    // too. It was created after the model's objects, so it is still there when they go.
    if (shadow_) shadow_->setActive(false);
}

KESTREL_BEHAVIOUR(PlanarShadowRig, "PlanarShadowRig", [](auto& t) {
    t.field("_receiverPlaneObject", &PlanarShadowRig::_receiverPlaneObject);
    t.field("_lightSource", &PlanarShadowRig::_lightSource);
    t.field("_shadowMaterial", &PlanarShadowRig::_shadowMaterial);
    t.field("_shadowBias", &PlanarShadowRig::_shadowBias);
});

} // namespace kestrel
