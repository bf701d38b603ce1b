/*
 * Carries a behaviour's requests to its scene and scheduler, and turns changes of the enabled flag
 * into lifecycle hooks. Scheduling goes through the object's context, so the behaviour must be
 * attached first.
 */
#include "platform/scene/Behaviour.h"

#include "platform/log/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Scheduler.h"

namespace kestrel {

Behaviour::~Behaviour() {
    if (object_ && object_->scene()) object_->scene()->context().scheduler.forget(*this);
}

Transform& Behaviour::transform() const {
    return object_->transform();
}

Context& Behaviour::context() const {
    return object_->context();
}

// An override must not call this base version, because that marks the hook as missing and has the
// scene drop it.
void Behaviour::onFrame() {
    noSuchHook(kFrameHook);
}
void Behaviour::onPhysicsStep() {
    noSuchHook(kPhysicsHook);
}
void Behaviour::onGui() {
    noSuchHook(kGuiHook);
}

void Behaviour::noSuchHook(HookBit hook) {
    if (missingHooks_ & hook) return;
    missingHooks_ |= hook;
    if (object_ && object_->scene()) object_->scene()->dropHook(*this, hook);
}

void Behaviour::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // Liveness is compared before and after, so enabling a behaviour under an inactive object
    // changes the flag but calls no hook.
    const bool wasLive = isLive();
    enabled_ = enabled;
    if (!object_ || !object_->scene()) return;
    if (!wasLive && isLive()) {
        if (!loaded_)
            object_->scene()->onActiveChanged(*object_);
        else
            onEnable();
    } else if (wasLive && !isLive() && loaded_) {
        onDisable();
    }
    // The scene is checked again because the hook just called may have taken the object out of it.
    if (object_->scene()) object_->scene()->liveChanged(*this);
}

void Behaviour::invoke(std::string_view operation, float delaySeconds) {
    context().scheduler.invoke(*this, std::string(operation), delaySeconds);
}

void Behaviour::cancelInvoke() {
    context().scheduler.cancelInvokes(*this);
}

void Behaviour::startSequence(Sequence sequence) {
    context().scheduler.start(*this, std::move(sequence));
}

void Behaviour::stopSequences() {
    context().scheduler.stopSequences(*this);
}

} // namespace kestrel
