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
    Vec3 v = Vec3::zero();
    if (const RigidBody* body = TargetAeroplane->body()) v = body->velocity();
    v.y = 0.0f;
    Vec3 offset = StartOffset;
    if (AlongFlight) {
        // The level path: the velocity's, or the nose's when slow (on the runway).
        Vec3 ahead = v.length() > 5.0f ? v : TargetAeroplane->transform().forward();
        ahead.y = 0.0f;
        ahead = ahead.length() > 1e-4f ? ahead.normalized() : Vec3{0, 0, 1};
        const Vec3 right = Vec3::cross(Vec3::up(), ahead).normalized();
        offset = right * StartOffset.x + Vec3::up() * StartOffset.y + ahead * StartOffset.z;
    }
    CurrentPosition = TargetAeroplane->transform().position() + offset;
    Velocity = v * DriftShare;
    CurrentTime = 0.0f;
}

void VelocityCam::onPhysicsStep() {
    if (!CameraActive || !TargetAeroplane) return;
    const float dt = context().clock.fixedDeltaTime();
    // Strictly above: a camera exactly ResetTimeSeconds old stays one more step.
    if (CurrentTime > ResetTimeSeconds || hasGonePast()) Reposition();
    CurrentTime += dt;
    CurrentPosition += Velocity * dt;
    Camera* main = views::mainCamera(*this);
    if (!main) return;
    main->transform().setPosition(CurrentPosition);
    main->transform().lookAt(TargetAeroplane->transform().position(), Vec3::up());
    if (Camera* own = views::ownCamera(*this)) views::copyLens(*own, *main);
}

bool VelocityCam::hasGonePast() const {
    if (ResetDistance <= 0.0f || !TargetAeroplane) return false;
    const Vec3 away = TargetAeroplane->transform().position() - CurrentPosition;
    Vec3 v = Vec3::zero();
    if (const RigidBody* body = TargetAeroplane->body()) v = body->velocity();
    return away.length() > ResetDistance && Vec3::dot(away, v - Velocity) > 0.0f;
}

KESTREL_BEHAVIOUR(VelocityCam, "VelocityCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("StartOffset", &VelocityCam::StartOffset);
    t.field("ResetTimeSeconds", &VelocityCam::ResetTimeSeconds);
    t.field("AlongFlight", &VelocityCam::AlongFlight);
    t.field("DriftShare", &VelocityCam::DriftShare);
    t.field("ResetDistance", &VelocityCam::ResetDistance);
});

} // namespace kestrel
