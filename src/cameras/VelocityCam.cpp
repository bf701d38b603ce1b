#include "cameras/VelocityCam.h"

#include "cameras/ViewLens.h"
#include "flight/Aircraft.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel {

void VelocityCam::onStart() {
    if (Camera* own = views::ownCamera(*this)) own->setEnabled(false);
    TargetAeroplane = views::rootAircraft(*this);
}

void VelocityCam::Reposition() {
    // The aircraft's own start may activate this view before this view's start has run; the
    // target is then looked up here, so that the first placement is not lost.
    if (!TargetAeroplane) TargetAeroplane = views::rootAircraft(*this);
    if (!TargetAeroplane) return;
    CurrentPosition = TargetAeroplane->transform().position() + StartOffset;
    Vec3 v = Vec3::zero();
    if (const RigidBody* body = TargetAeroplane->body()) v = body->velocity();
    v.y = 0.0f;
    Velocity = v;
    CurrentTime = 0.0f;
}

void VelocityCam::onPhysicsStep() {
    if (!CameraActive || !TargetAeroplane) return;
    const float dt = context().clock ? context().clock->fixedDeltaTime() : 0.0f;
    // Strictly above: a camera exactly ResetTimeSeconds old stays one more step.
    if (CurrentTime > ResetTimeSeconds) Reposition();
    CurrentTime += dt;
    CurrentPosition += Velocity * dt;
    Camera* main = views::mainCamera(*this);
    if (!main) return;
    main->transform().setPosition(CurrentPosition);
    main->transform().lookAt(TargetAeroplane->transform().position(), Vec3::up());
    if (Camera* own = views::ownCamera(*this)) views::copyLens(*own, *main);
}

KESTREL_BEHAVIOUR(VelocityCam, "VelocityCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("StartOffset", &VelocityCam::StartOffset);
    t.field("ResetTimeSeconds", &VelocityCam::ResetTimeSeconds);
});

} // namespace kestrel
