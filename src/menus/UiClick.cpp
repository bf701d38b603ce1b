#include "menus/UiClick.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

void UiClick::onStart() {
    AudioSource& s = object().addBehaviour<AudioSource>();
    s.clip = clip;
    s.volume = volume;
    s.dopplerLevel = 0.0f;
    source_ = &s;
}

bool UiClick::pressLandsOnAButton() const {
    const Context& ctx = context();
    const Vec2 at = ctx.input->pointerPosition();
    for (const SceneObject* o : pictureButtons) {
        if (!o || !o->activeInHierarchy()) continue;
        if (const auto* picture = o->getBehaviour<ScreenImage>(); picture && picture->visible() && picture->hitTest(at))
            return true;
    }
    if (sceneButtons && ctx.physics)
        if (const Camera* camera = Camera::main(ctx)) {
            const auto hit = ctx.physics->raycast(camera->screenPointToRay(at));
            if (hit && hit->collider) return true;
        }
    return false;
}

void UiClick::onFrame() {
    if (!source_ || !clip || !context().input || !context().input->pointerDown()) return;
    if (!pressLandsOnAButton()) return;
    source_->playOneShot(clip);
    ++clicks_;
}

KESTREL_BEHAVIOUR(UiClick, "UiClick", [](auto& t) {
    t.field("clip", &UiClick::clip);
    t.field("volume", &UiClick::volume);
    t.field("sceneButtons", &UiClick::sceneButtons);
    t.field("pictureButtons", &UiClick::pictureButtons);
});

} // namespace kestrel
