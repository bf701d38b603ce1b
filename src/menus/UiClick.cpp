/*
 * Turns a pointer press into a one-shot sound when the press lands on a button. Start finds or
 * makes the voice that pages share by name; each frame then tests the press against the listed
 * pictures first and the scene's colliders second. One hit is enough, so overlapping buttons still
 * give a single click.
 */
#include "menus/UiClick.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

namespace {
constexpr const char* kVoiceName = "UiClickVoice";
} // namespace

void UiClick::onStart() {
    // The click plays from an object kept across loads: a press that leaves the page (a level tile,
    // a back button) would otherwise cut its own click off with the page.
    SceneManager& scenes = context().scenes;
    // Looked up by name first, so a later page reuses the voice an earlier one made and does not
    // add another to the persistent scene.
    SceneObject* voice = scenes.find(kVoiceName);
    if (!voice) {
        voice = &scenes.persistent().createObject(kVoiceName);
        AudioSource& s = voice->addBehaviour<AudioSource>();
        s.dopplerLevel = 0.0f;
    }
    source_ = voice->getBehaviour<AudioSource>();
}

bool UiClick::pressLandsOnAButton() const {
    const Context& ctx = context();
    const Vec2 at = ctx.input.pointerPosition();
    // Null entries are skipped, as are pictures that are inactive or not visible, so a hidden
    // page's buttons make no sound.
    for (const SceneObject* o : pictureButtons) {
        if (!o || !o->activeInHierarchy()) continue;
        if (const auto* picture = o->getBehaviour<ScreenImage>();
            picture && picture->visible() && picture->hitTest(at))
            return true;
    }
    if (sceneButtons)
        if (const Camera* camera = Camera::main(ctx)) {
            // The ray tells only that some collider was hit, not whether that object reacts to the
            // press.
            const auto hit = ctx.physics.raycast(camera->screenPointToRay(at));
            if (hit && hit->collider) return true;
        }
    return false;
}

void UiClick::onFrame() {
    // The cheap tests come first, so the picture tests and the raycast run only when there is a
    // press and something to play.
    if (!source_ || !clip || !context().input.pointerDown()) return;
    if (!pressLandsOnAButton()) return;
    source_->playOneShot(clip, volume);
    ++clicks_;
}

KESTREL_BEHAVIOUR(UiClick, "UiClick", [](auto& t) {
    t.field("clip", &UiClick::clip);
    t.field("volume", &UiClick::volume);
    t.field("sceneButtons", &UiClick::sceneButtons);
    t.field("pictureButtons", &UiClick::pictureButtons);
});

} // namespace kestrel
