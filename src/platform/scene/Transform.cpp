#include "platform/scene/Transform.h"

#include "platform/scene/SceneObject.h"

namespace kestrel {

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    localStamp_ = ++localClock_;
    markWorldDirty();
}

void Transform::setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    localStamp_ = ++localClock_;
    markWorldDirty();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    localStamp_ = ++localClock_;
    markWorldDirty();
}

void Transform::markWorldDirty() const {
    ++version_;
    ++globalVersion_;
    // A clean child always has a clean parent, so a parent that is already dirty has only dirty children.
    if (worldDirty_) return;
    worldDirty_ = true;
    for (SceneObject* child : owner_.children())
        child->transform().markWorldDirty();
}

void Transform::updateWorld() const {
    if (!worldDirty_) return;
    const SceneObject* parent = owner_.parent();
    const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    if (parent) {
        const Transform& pt = parent->transform();
        localToWorld_ = pt.localToWorld() * local;
        worldRotation_ = (pt.rotation() * localRotation_).normalized();
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    worldPosition_ = localToWorld_.multiplyPoint3x4(Vec3{0, 0, 0});
    worldDirty_ = false;
}

const Mat4& Transform::localToWorld() const {
    updateWorld();
    return localToWorld_;
}

Vec3 Transform::position() const {
    updateWorld();
    return worldPosition_;
}

Quat Transform::rotation() const {
    updateWorld();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    const SceneObject* parent = owner_.parent();
    if (!parent) return localScale_;
    return Vec3::scale(parent->transform().lossyScale(), localScale_);
}

void Transform::setPosition(Vec3 p) {
    const SceneObject* parent = owner_.parent();
    setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
    const SceneObject* parent = owner_.parent();
    setLocalRotation(parent ? parent->transform().rotation().inverse() * q : q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
    const Quat delta = Quat::euler(eulerDegrees);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * delta);
    else
        setRotation(delta * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    const Quat delta = Quat::angleAxis(degrees, axis.normalized());
    if (space == Space::Self)
        setLocalRotation(localRotation_ * delta);
    else
        setRotation(delta * rotation());
}

void Transform::translate(Vec3 delta, Space space) {
    if (space == Space::Self)
        setPosition(position() + rotation() * delta);
    else
        setPosition(position() + delta);
}

void Transform::lookAt(Vec3 worldTarget, Vec3 up) {
    const Vec3 dir = worldTarget - position();
    if (dir.sqrLength() <= 0.0f) return;
    setRotation(Quat::lookRotation(dir, up));
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    return localToWorld().inverse().multiplyPoint3x4(world);
}

Vec3 Transform::inverseTransformVector(Vec3 world) const {
    return localToWorld().inverse().multiplyVector(world);
}

} // namespace kestrel
