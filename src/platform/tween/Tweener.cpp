/*
 * Forwards the static tween calls to the TweenSystem in the object's context. The issuing calls
 * all pass through issue, which hands on the kind and the from flag and drops the request when the
 * object has no scene. Nothing moves at the call except the immediate jump of a from tween, made
 * inside add.
 */
#include "platform/tween/Tweener.h"

#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenSystem.h"

namespace kestrel {

namespace {

// The context is asked for only when the object has a scene; null tells the caller to do nothing.
TweenSystem* systemOf(const SceneObject& object) {
    TweenSystem* s = object.scene() ? &object.context().tweens : nullptr;
    if (!s) log::error("Tweener: object \"" + object.name() + "\" is not in a running engine; tween ignored");
    return s;
}

void issue(SceneObject& object, TweenKind kind, bool from, const TweenArgs& args) {
    if (TweenSystem* s = systemOf(object)) s->add(object, kind, from, args);
}

} // namespace

void Tweener::moveTo(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Move, false, a);
}
// The vector overrides every axis already set in the arguments: v of (1, 2, 3) with .x = 5 still
// targets x = 1.
void Tweener::moveTo(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Move, false, a.withAll(v));
}
void Tweener::moveFrom(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Move, true, a);
}
void Tweener::moveFrom(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Move, true, a.withAll(v));
}
void Tweener::rotateTo(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Rotate, false, a);
}
void Tweener::rotateTo(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Rotate, false, a.withAll(v));
}
void Tweener::rotateFrom(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Rotate, true, a);
}
void Tweener::rotateFrom(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Rotate, true, a.withAll(v));
}
void Tweener::scaleTo(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Scale, false, a);
}
void Tweener::scaleTo(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Scale, false, a.withAll(v));
}
void Tweener::scaleFrom(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::Scale, true, a);
}
void Tweener::scaleFrom(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::Scale, true, a.withAll(v));
}
void Tweener::punchScale(SceneObject& o, const TweenArgs& a) {
    issue(o, TweenKind::PunchScale, false, a);
}
void Tweener::punchScale(SceneObject& o, Vec3 v, const TweenArgs& a) {
    issue(o, TweenKind::PunchScale, false, a.withAll(v));
}

// An object outside a scene gets the same logged error as an issued tween.
void Tweener::stop(SceneObject& o) {
    if (TweenSystem* s = systemOf(o)) s->stop(o);
}

// Avoids systemOf so that asking about an object outside a scene gives 0 without logging an error.
int Tweener::count(const SceneObject& o) {
    TweenSystem* s = o.scene() ? &o.context().tweens : nullptr;
    return s ? s->count(o) : 0;
}

} // namespace kestrel
