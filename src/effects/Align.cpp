/*
 * These operations write only transforms and do nothing when either object is null. The two
 * position-based ones first test for coincident objects, because two equal points give no
 * direction to look along, and otherwise go through lookAway. AlignDirection uses only the forward
 * axes, so distance plays no part in it.
 */
#include "effects/Align.h"

#include "platform/scene/SceneObject.h"

namespace kestrel {

namespace {
// Compared with a squared length, so it stands for a distance of 1e-5.
constexpr float kSamePlaceSq = 1e-10f;

bool samePlace(const SceneObject& a, const SceneObject& b) {
    return (a.transform().position() - b.transform().position()).sqrLength() < kSamePlaceSq;
}

void lookAway(SceneObject& dst, const SceneObject& src) {
    // Destination minus source: from (0,0,0) to (0,0,5) this gives (0,0,5), so the destination
    // looks onward, not back.
    const Vec3 along = dst.transform().position() - src.transform().position();
    dst.transform().setRotation(Quat::lookRotation(along, Vec3::up()));
}
} // namespace

void Align::AlignUsingPosition(SceneObject* _dstObject, SceneObject* _srcObject) {
    if (!_dstObject || !_srcObject) return;
    if (samePlace(*_dstObject, *_srcObject)) {
        _dstObject->transform().setRotation(_srcObject->transform().rotation());
        return;
    }
    lookAway(*_dstObject, *_srcObject);
}

void Align::AlignBothUsingPosition(SceneObject* _dstObject, SceneObject* _srcObject) {
    if (!_dstObject || !_srcObject) return;
    if (samePlace(*_dstObject, *_srcObject)) {
        _dstObject->transform().setRotation(_srcObject->transform().rotation());
        return;
    }
    lookAway(*_dstObject, *_srcObject);
    // Must follow lookAway, or the source would receive the destination's old rotation.
    _srcObject->transform().setRotation(_dstObject->transform().rotation());
}

void Align::AlignDirection(SceneObject* _dstObject, SceneObject* _srcObject) {
    if (!_dstObject || !_srcObject) return;
    // The smallest turn that brings the forward axes together keeps the destination's roll.
    Transform& dst = _dstObject->transform();
    const Quat turn = Quat::fromToRotation(dst.forward(), _srcObject->transform().forward());
    // The turn is in world space, so it multiplies from the left; normalizing stops rounding
    // errors building up over repeated calls.
    dst.setRotation((turn * dst.rotation()).normalized());
}

void Align::AlignPosition(SceneObject* _dstObject, SceneObject* _srcObject) {
    if (!_dstObject || !_srcObject) return;
    _dstObject->transform().setPosition(_srcObject->transform().position());
}

} // namespace kestrel
