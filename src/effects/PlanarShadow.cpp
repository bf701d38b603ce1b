#include "effects/PlanarShadow.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {
Mesh* meshOf(SceneObject* o) {
    MeshFilter* f = o ? o->getBehaviour<MeshFilter>() : nullptr;
    return f ? &f->mesh() : nullptr;
}
} // namespace

void PlanarShadow::onStart() {
    m_originalMesh = meshOf(_occluderObject);
    m_shadowMesh = meshOf(_shadowObject);
    if (!m_originalMesh || !m_shadowMesh || !_receiverPlaneObject || !_lightSource) {
        // Not a case the design names; reported once instead of failing every frame.
        log::error(
            "PlanarShadow on \"" + object().name() +
            "\": needs an occluder and a shadow object with meshes, a receiver plane object and a light");
        return;
    }
    if (m_originalMesh->vertexCount() != m_shadowMesh->vertexCount()) {
        log::error("Shadow mesh needs to be the same size as the original mesh!");
        return;
    }
    m_nVertex = m_shadowMesh->vertexCount();
    m_shadowVerts.assign(static_cast<size_t>(m_nVertex), Vec3{});

    // The flattening runs when the shadow mesh is read (drawn, mostly), with the matrix of the last
    // frame that cast the shadow: headless nothing reads it. The writer holds what it needs, so it
    // outlives this behaviour and the occluder safely.
    deferred_ = std::make_shared<Deferred>();
    deferred_->occluder = _occluderObject->getBehaviour<MeshFilter>()->drawnMesh();
    m_shadowMesh->setPositionWriter([d = deferred_](Vec3* out, size_t count) {
        const std::vector<Vec3>& in = d->occluder->positions();
        flattenWith(d->final, d->lift, in.data(), out, std::min(count, in.size()));
    });

    const Transform& receiver = _receiverPlaneObject->transform();
    setReceiverPlane(receiver.up(), receiver.position());

    // The shadow mesh's coordinates become world coordinates.
    Transform& shadow = _shadowObject->transform();
    shadow.setLocalScale({1, 1, 1});
    shadow.setLocalRotation(Quat::identity());
    shadow.setRotation(Quat::identity());
    shadow.setLocalPosition({0, 0, 0});
    shadow.setPosition({0, 0, 0});
    m_distToIntersection = 0.0f;
    active_ = true;
}

void PlanarShadow::onFrame() {
    if (!active_) return;
    m_isUsingLightPositionForShadowMatrix = _lightSource->type == LightType::Point;

    const Transform& receiver = _receiverPlaneObject->transform();
    setReceiverPlane(receiver.up(), receiver.position());
    _shadowObject->setActive(true);

    ShadowLight light;
    light.point = m_isUsingLightPositionForShadowMatrix;
    light.position = _lightSource->transform().position();
    light.forward = _lightSource->transform().forward();
    light.range = _lightSource->range;
    const Vec3 occluderPosition = _occluderObject->transform().position();
    if (!light.point && !planeTest(occluderPosition, light.forward)) {
        // The plane is not ahead of the occluder along the light: no shadow this frame.
        _shadowObject->setActive(false);
        return;
    }
    if (!buildShadowMatrix(lightVector(light, transform().position()))) {
        // A point light at or below the receiver's level lights the plane from behind or edge-on.
        _shadowObject->setActive(false);
        return;
    }

    float s = 1.0f;
    if (light.point) s = fadeScale((light.position - occluderPosition).sqrLength(), light.range);
    const MeshRenderer* renderer = _occluderObject->getBehaviour<MeshRenderer>();
    buildFinal(renderer ? renderer->localToWorldMatrix() : _occluderObject->transform().localToWorld(),
               light.point, s, occluderPosition);

    m_originalVerts = &m_originalMesh->positions();
    // The occluder is expected to keep its vertex count; if it shrinks, only what is there is read.
    const size_t n = std::min(m_shadowVerts.size(), m_originalVerts->size());
    if (m_shadowMesh->vertexCount() == m_nVertex && deferred_->occluder.get() == m_originalMesh) {
        // Written straight into the shadow mesh when it is next read: one pass, no allocation, no copy.
        deferred_->final = m_final;
        deferred_->lift = m_receiverPlane.normal * _shadowBias;
        m_shadowMesh->requestPositions();
    } else {
        flatten(m_originalVerts->data(), m_shadowVerts.data(), n, _shadowBias);
        m_shadowMesh->setPositions(m_shadowVerts);
    }

    m_shadowMeshBounds.min = _shadowMeshAABBMin;
    m_shadowMeshBounds.max = _shadowMeshAABBMax;
    m_shadowMesh->setBounds(m_shadowMeshBounds);
}

KESTREL_BEHAVIOUR(PlanarShadow, "PlanarShadow", [](auto& t) {
    t.field("_occluderObject", &PlanarShadow::_occluderObject);
    t.field("_shadowObject", &PlanarShadow::_shadowObject);
    t.field("_receiverPlaneObject", &PlanarShadow::_receiverPlaneObject);
    t.field("_lightSource", &PlanarShadow::_lightSource);
    t.field("_shadowBias", &PlanarShadow::_shadowBias);
    t.field("_shadowMeshAABBMin", &PlanarShadow::_shadowMeshAABBMin);
    t.field("_shadowMeshAABBMax", &PlanarShadow::_shadowMeshAABBMax);
});

} // namespace kestrel
