/*
 * Treats the local pose as the source and derives the world pose from it on demand. Local setters
 * only mark caches stale; the first read of a stale world value calls updateWorld, which asks the
 * parent for its matrix and so refreshes the chain above first. World setters convert into the
 * parent's frame and go through the local setters. Throughout, a stale transform has only stale
 * descendants, which lets markWorldDirty stop early.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/SceneObject.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel {

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    // The shared clock is raised before use, so the first stamp is 1 and 0 stays free for a pose
    // never set.
    localStamp_ = ++localClock_;
    localDirty_ = true;
    markWorldDirty();
}

void Transform::setLocalRotation(Quat q) {
    // Kept at unit length so that rotation products and the matrix built from it gain no stray
    // scale.
    localRotation_ = q.normalized();
    localStamp_ = ++localClock_;
    localDirty_ = true;
    markWorldDirty();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    localStamp_ = ++localClock_;
    localDirty_ = true;
    markWorldDirty();
}

void Transform::markWorldDirty() const {
    // Counted even when already stale. Descendants are then not counted again, which is enough:
    // reading their cached world pose would have cleaned this transform too.
    ++version_;
    ++globalVersion_;
    if (mirrored_) ++mirroredVersion_;
    // A clean child always has a clean parent, so a parent that is already dirty has only dirty children.
    if (worldDirty_) return;
    worldDirty_ = true;
    for (SceneObject* child : owner_.children())
        child->transform().markWorldDirty();
}

namespace {

/// parent * local for two matrices, the same sums in the same order as Mat4's product (each entry
/// starts at zero and adds its four products from the first), four rows at a time.
Mat4 multiply(const Mat4& a, const Mat4& b) {
#if defined(__SSE2__)
    // Each group of four floats is one column. The unaligned loads put no alignment demand on
    // Mat4.
    const __m128 a0 = _mm_loadu_ps(a.m), a1 = _mm_loadu_ps(a.m + 4), a2 = _mm_loadu_ps(a.m + 8),
                 a3 = _mm_loadu_ps(a.m + 12);
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        // Column c of the result is the columns of a weighted by column c of b; for c = 3 the
        // weights are b.m[12] to b.m[15].
        const float* bc = b.m + 4 * c;
        __m128 sum = _mm_setzero_ps();
        sum = _mm_add_ps(sum, _mm_mul_ps(a0, _mm_set1_ps(bc[0])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(bc[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(bc[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(bc[3])));
        _mm_storeu_ps(r.m + 4 * c, sum);
    }
    return r;
#else
    return a * b;
#endif
}

} // namespace

void Transform::updateWorld() const {
    const SceneObject* parent = owner_.parent();
    if (localDirty_) {
        localMatrix_ = Mat4::trs(localPosition_, localRotation_, localScale_);
        localDirty_ = false;
    }
    if (parent) {
        const Transform& pt = parent->transform();
        // Asking the parent for its matrix cleans it before this transform is marked clean, which
        // upholds the rule markWorldDirty relies on.
        localToWorld_ = multiply(pt.localToWorld(), localMatrix_);
        // Composed from rotations rather than taken from the matrix, which also holds scale.
        // Normalizing stops rounding errors from building up down the chain.
        worldRotation_ = (pt.rotation() * localRotation_).normalized();
    } else {
        localToWorld_ = localMatrix_;
        worldRotation_ = localRotation_;
    }
    worldPosition_ = localToWorld_.multiplyPoint3x4(Vec3{0, 0, 0});
    worldDirty_ = false;
    inverseValid_ = false;
}

const Mat4& Transform::worldToLocal() const {
    // Must come before the test of inverseValid_, because refreshing the world matrix clears that
    // flag.
    const Mat4& toWorld = localToWorld();
    if (!inverseValid_) {
        worldToLocal_ = toWorld.inverse();
        inverseValid_ = true;
    }
    return worldToLocal_;
}

// Multiplied axis by axis up the chain on each call, without a cache: factors 2 and 3 give 6.
Vec3 Transform::lossyScale() const {
    const SceneObject* parent = owner_.parent();
    if (!parent) return localScale_;
    return Vec3::scale(parent->transform().lossyScale(), localScale_);
}

void Transform::setPosition(Vec3 p) {
    const SceneObject* parent = owner_.parent();
    // Under an unrotated, unscaled parent at (10, 0, 0), world point (12, 0, 0) becomes local (2,
    // 0, 0).
    setLocalPosition(parent ? parent->transform().inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
    const SceneObject* parent = owner_.parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(parent ? parent->transform().rotation().inverse() * q : q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
    const Quat delta = Quat::euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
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
    // The offset is rotated but not scaled, so an object of scale 2 still moves 1 unit for a delta
    // of 1.
    if (space == Space::Self)
        setPosition(position() + rotation() * delta);
    else
        setPosition(position() + delta);
}

void Transform::lookAt(Vec3 worldTarget, Vec3 up) {
    const Vec3 dir = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (dir.sqrLength() <= 0.0f) return;
    setRotation(Quat::lookRotation(dir, up));
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    return worldToLocal().multiplyPoint3x4(world);
}

Vec3 Transform::inverseTransformVector(Vec3 world) const {
    return worldToLocal().multiplyVector(world);
}

} // namespace kestrel
