/*
 * Fits a scene laid out for one aspect ratio to the camera's actual one. onLoad() finds the
 * camera, records each listed object's pose and calls adapt(), which computes the shared
 * Multiplier and sends each entry through checkResolution() to the position, rotation or scale
 * correction, one axis at a time. onFrame() repeats this from the recorded poses when the aspect
 * ratio changes. adjustToScreen objects only read Multiplier, and stretch themselves again
 * whenever it differs from the value they last applied.
 */
#include "overlays/UIResolutionSet.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

namespace {

// The tolerance is relative, with a floor of eight float epsilons for small ratios. Both inputs
// are already rounded to 3 decimals, so 1.778 and 1.777 count as different while mere float noise
// does not.
bool sameRatio(float a, float b) {
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}

float& component(Vec3& v, Direction d) {
    // Returns a reference into v, so assigning to the result changes the vector. A combined
    // direction would fall through to z, which is why callers test singleAxis() first.
    return d == Direction::X ? v.x : d == Direction::Y ? v.y : v.z;
}

bool singleAxis(Direction d) {
    return d == Direction::X || d == Direction::Y || d == Direction::Z;
}

// The axes of a direction, in the order they are corrected.
std::vector<Direction> axesOf(Direction d) {
    switch (d) {
    case Direction::XY:
        return {Direction::X, Direction::Y};
    case Direction::YZ:
        return {Direction::Y, Direction::Z};
    case Direction::XZ:
        return {Direction::X, Direction::Z};
    case Direction::XYZ:
        return {Direction::X, Direction::Y, Direction::Z};
    default:
        return {d};
    }
}

} // namespace

void ObjectCustom::reflect(StructBuilder<ObjectCustom>& b) {
    b.field("MainObject", &ObjectCustom::MainObject);
    b.field("transformPropery", &ObjectCustom::transformPropery);
    b.field("direction", &ObjectCustom::direction);
    b.field("Multiply", &ObjectCustom::Multiply);
}

float UIResolutionSet::round3(float v) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(v) * 1000.0) / 1000.0);
}

// Algebraically v × (M − m), since q × u cancels M out of the second term. With v = 2, M = 1.5 and
// m = 0.5: t = 3, u = 1.5, q = -0.667, giving 3 − 1 = 2. Multiplier must not be 0, because q
// divides by it.
float UIResolutionSet::corrected(float v, float m) {
    const float M = Multiplier;
    const float t = v * M;
    const float u = m * t;
    const float q = -1.0f / M;
    return t + q * u;
}

void UIResolutionSet::onLoad() {
    // For 1280 × 720 this is 1.7777… rounded to 1.778.
    defaultAspectRatio = round3(DefaultRes.x / DefaultRes.y);
    if (!UICamera) {
        SceneObject* tagged = context().scenes.findWithTag("MainCamera");
        UICamera = tagged ? tagged->getBehaviour<Camera>() : nullptr;
    }
    if (!UICamera) {
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        log::info("No Camera found with the tag MainCamera");
        // Leaving here or at the orthographic check below skips adapt(), so adapted_ is not set
        // and onFrame() has nothing to redo.
        return;
    }
    if (!UICamera->orthographic) {
        log::info("It works for only OrthoGraphic Cameras");
        return;
    }
    loaded_.clear();
    for (const ObjectCustom& entry : UIObjects) {
        const Transform* t = entry.MainObject ? &entry.MainObject->transform() : nullptr;
        // An entry without an object still gets a default pose, so that loaded_ and UIObjects
        // share their indices.
        loaded_.push_back(t ? Pose{t->position(), t->localScale(), t->localRotation()} : Pose{});
    }
    adapted_ = adapt();
}

void UIResolutionSet::onFrame() {
    if (!adapted_ || !UICamera || !UICamera->orthographic) return;
    // An exact float comparison works because both sides come out of round3(); a change too small
    // to alter the third decimal is ignored.
    if (round3(UICamera->aspect()) == currentAspectRatio) return;
    // All poses are restored before any correction is made. One object may be listed several
    // times, say for position and for scale, and restoring it between its corrections would undo
    // the earlier one.
    for (std::size_t i = 0; i < UIObjects.size() && i < loaded_.size(); ++i) {
        if (!UIObjects[i].MainObject) continue;
        Transform& t = UIObjects[i].MainObject->transform();
        t.setPosition(loaded_[i].position);
        t.setLocalRotation(loaded_[i].rotation);
        t.setLocalScale(loaded_[i].scale);
    }
    adapt();
}

bool UIResolutionSet::adapt() {
    currentAspectRatio = round3(UICamera->aspect());
    // orthographicSize is half the visible height: a size of 5 at aspect 1.333 gives 10 by 13.33
    // world units.
    screenHeight = 2.0f * UICamera->orthographicSize;
    screenWidth = screenHeight * currentAspectRatio;
    isDefaultResolution = sameRatio(defaultAspectRatio, currentAspectRatio);
    // Set before the early return so that adjustToScreen gets its value on the default shape too,
    // where it is 1. A 4:3 screen against 16:9 gives 1.333 / 1.778, about 0.75.
    Multiplier = currentAspectRatio / defaultAspectRatio;
    // Not just a shortcut: at Multiplier 1 a correction would still yield v × (1 − m), shifting
    // any entry whose weight is not 0.
    if (isDefaultResolution) return true;
    for (const ObjectCustom& entry : UIObjects)
        checkResolution(entry);
    return true;
}

void UIResolutionSet::checkResolution(const ObjectCustom& o) {
    switch (o.transformPropery) {
    case TransformProperty::POSITION:
        checkPosition(o);
        break;
    case TransformProperty::ROTATION:
        checkRotation(o);
        break;
    case TransformProperty::SCALE:
        checkScale(o);
        break;
    }
}

// Each axis reads the transform afresh and writes it back, so the second axis of XY keeps the
// result of the first.
void UIResolutionSet::checkPosition(const ObjectCustom& o) {
    for (Direction d : axesOf(o.direction))
        checkPosition(o, d);
}
void UIResolutionSet::checkRotation(const ObjectCustom& o) {
    for (Direction d : axesOf(o.direction))
        checkRotation(o, d);
}
void UIResolutionSet::checkScale(const ObjectCustom& o) {
    for (Direction d : axesOf(o.direction))
        checkScale(o, d);
}

void UIResolutionSet::checkPosition(const ObjectCustom& o, Direction d) {
    if (!o.MainObject) return;
    // Positions are corrected in world space, whereas rotation and scale are corrected in local
    // space.
    Vec3 p = o.MainObject->transform().position();
    if (singleAxis(d)) component(p, d) = corrected(component(p, d), o.Multiply);
    o.MainObject->transform().setPosition(p);
}

void UIResolutionSet::checkRotation(const ObjectCustom& o, Direction d) {
    if (!o.MainObject) return;
    // For combined directions, the next axis starts from the angles as read back after this one
    // was written.
    Vec3 e = o.MainObject->transform().localEulerAngles();
    if (singleAxis(d)) component(e, d) = corrected(component(e, d), o.Multiply);
    o.MainObject->transform().setLocalEulerAngles(e);
}

void UIResolutionSet::checkScale(const ObjectCustom& o, Direction d) {
    if (!o.MainObject) return;
    Vec3 s = o.MainObject->transform().localScale();
    if (singleAxis(d)) component(s, d) = corrected(component(s, d), o.Multiply);
    o.MainObject->transform().setLocalScale(s);
}

// The pose has to be saved before the first stretch, as each later stretch starts from it.
void adjustToScreen::onStart() {
    startPosition_ = transform().position();
    startScale_ = transform().localScale();
    stretch();
}

void adjustToScreen::onFrame() {
    if (UIResolutionSet::Multiplier != appliedMultiplier_) stretch();
}

// Multiplying the start pose instead of the current one keeps stretches from piling up: x = 4 at
// 1.5 gives 6, and a later 0.75 gives 3, not 4.5. It also lets a stretch made while Multiplier was
// still 0 be undone.
void adjustToScreen::stretch() {
    const float M = UIResolutionSet::Multiplier;
    appliedMultiplier_ = M;
    const Vec3 p = startPosition_;
    transform().setPosition({p.x * M, p.y, p.z});
    const Vec3 s = startScale_;
    // With both flags off, this leaves the object at its start scale.
    transform().setLocalScale(s);
    // ShouldScale wins when both flags are set, so y is then left alone.
    if (ShouldScale)
        transform().setLocalScale({s.x * M, s.y, s.z});
    else if (scalexy)
        transform().setLocalScale({s.x * M, s.y * M, s.z});
}

KESTREL_ENUM(TransformProperty, {"POSITION", TransformProperty::POSITION},
             {"ROTATION", TransformProperty::ROTATION}, {"SCALE", TransformProperty::SCALE});
KESTREL_ENUM(Direction, {"X", Direction::X}, {"Y", Direction::Y}, {"Z", Direction::Z}, {"XY", Direction::XY},
             {"YZ", Direction::YZ}, {"XZ", Direction::XZ}, {"XYZ", Direction::XYZ});

// The last four fields are results: onLoad() computes defaultAspectRatio and adapt() overwrites
// the other three.
KESTREL_BEHAVIOUR(UIResolutionSet, "UIResolutionSet", [](auto& t) {
    t.field("UICamera", &UIResolutionSet::UICamera);
    t.field("DefaultRes", &UIResolutionSet::DefaultRes);
    t.field("UIObjects", &UIResolutionSet::UIObjects);
    t.field("screenHeight", &UIResolutionSet::screenHeight);
    t.field("screenWidth", &UIResolutionSet::screenWidth);
    t.field("currentAspectRatio", &UIResolutionSet::currentAspectRatio);
    t.field("defaultAspectRatio", &UIResolutionSet::defaultAspectRatio);
});

KESTREL_BEHAVIOUR(adjustToScreen, "adjustToScreen", [](auto& t) {
    t.field("ShouldScale", &adjustToScreen::ShouldScale);
    t.field("scalexy", &adjustToScreen::scalexy);
});

} // namespace kestrel
