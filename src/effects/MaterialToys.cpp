/*
 * These behaviours keep no state between frames beyond their scene fields: each onFrame works from
 * the clock, the keys and the values already held by the material or transform. Material changes
 * go through ownMaterial, whose null result, for an object without a renderer, skips the material
 * work.
 */
#include "effects/MaterialToys.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {
Material* ownMaterial(const Behaviour& b) {
    MeshRenderer* r = b.object().getBehaviour<MeshRenderer>();
    return r ? &r->material() : nullptr;
}

bool held(const Behaviour& b, Key key) {
    const Input& input = b.context().input;
    return input.key(key);
}
} // namespace

// The offset is computed from total time instead of being accumulated, so frame rate does not
// affect it: at speed 0.2, 10 seconds gives u = 2. The v offset is rewritten as 0 each frame.
void materialmove::onFrame() {
    // Game time since the start of the run, not since this object appeared.
    if (Material* m = ownMaterial(*this))
        m->setTextureOffset(Material::kMainTex, {context().clock.time() * scrollSpeed, 0.0f});
}

void Vosk_LightingMaterialController::onFrame() {
    const Input& input = context().input;
    Material* m = ownMaterial(*this);
    if (!m) return;
    struct Switch {
        Key key;
        const char* name;
        float value;
    };
    // Table order is priority order.
    static constexpr Switch kSwitches[] = {
        {Key::Z, "g_diffuseMethod", 0},  {Key::X, "g_diffuseMethod", 2},  {Key::C, "g_specularMethod", 3},
        {Key::V, "g_specularMethod", 4}, {Key::B, "g_specularMethod", 5},
    };
    for (const Switch& s : kSwitches) {
        if (input.keyDown(s.key)) {
            m->setFloat(s.name, s.value);
            // One switch per frame: pressing Z and C together changes only the diffuse method.
            return;
        }
    }
}

void Vosk_ShadowOpacityController::onFrame() {
    const float dt = context().clock.deltaTime();
    Material* m = ownMaterial(*this);
    // Unset reads as fully opaque, as the renderer draws it.
    float o = m ? m->getFloat("_Opacity", 1.0f) : 1.0f;
    // N is tested first, so holding both keys fades out. At 0.5 per second, a 0.02 s frame changes
    // opacity by 0.01 and a full fade takes 2 seconds.
    if (held(*this, Key::N))
        o += dt * -kFadeRate;
    else if (held(*this, Key::M))
        o += dt * kFadeRate;
    // Independent of the material, so the light can be moved even when this object has no
    // renderer.
    if (_movableLight) {
        Transform& light = _movableLight->transform();
        float dx = 0.0f;
        if (held(*this, Key::V))
            dx = dt * -kLightSpeed;
        else if (held(*this, Key::B))
            dx = dt * kLightSpeed;
        // Without a key held, the light's position is not written at all.
        if (dx != 0.0f) light.setPosition(light.position() + Vec3{dx, 0, 0});
    }
    // Written every frame, even with no key held, so an unset opacity becomes an explicit 1 and an
    // out-of-range one is pulled back.
    if (m) m->setFloat("_Opacity", std::clamp(o, 0.0f, 1.0f));
}

void DebugLineBetwenObjects::onFrame() {
    Renderer& r = context().renderer;
    if (!_objectA || !_objectB) return;
    // Positions are read anew each frame, so the line follows both objects.
    r.debugLine(_objectA->transform().position(), _objectB->transform().position());
}

KESTREL_BEHAVIOUR(materialmove, "materialmove",
                  [](auto& t) { t.field("scrollSpeed", &materialmove::scrollSpeed); });
KESTREL_BEHAVIOUR(Vosk_LightingMaterialController, "Vosk_LightingMaterialController", [](auto&) {});
KESTREL_BEHAVIOUR(Vosk_ShadowOpacityController, "Vosk_ShadowOpacityController",
                  [](auto& t) { t.field("_movableLight", &Vosk_ShadowOpacityController::_movableLight); });
KESTREL_BEHAVIOUR(DebugLineBetwenObjects, "DebugLineBetwenObjects", [](auto& t) {
    t.field("_objectA", &DebugLineBetwenObjects::_objectA);
    t.field("_objectB", &DebugLineBetwenObjects::_objectB);
});

} // namespace kestrel
