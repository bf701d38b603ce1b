// Wheels: a ray down each suspension, a spring and damper that carry the body, and tyre forces
// along and across the wheel. Our own ray-cast suspension rather than Bullet's vehicle: the wheels
// hang from scene objects anywhere below the body (a nose wheel turned by code steers), the centre
// of mass can move under them every frame, and the three wheels of an aeroplane need no chassis
// set-up of their own.
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskField.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

WheelCollider::~WheelCollider() {
    if (world_) world_->remove(*this);
}

void WheelCollider::onEnable() {
    if (PhysicsWorld* w = context().physics) w->add(*this);
}

void WheelCollider::onDisable() {
    if (world_) world_->remove(*this);
}

void WheelCollider::onDestroy() {
    if (world_) world_->remove(*this);
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

float WheelCollider::rpm() const {
    return spin_ * 60.0f / (2.0f * kPi);
}

Vec3 WheelCollider::wheelCenter() const {
    const Transform& t = transform();
    const float hang = std::max(0.0f, suspensionDistance - compression_);
    return t.transformPoint(center) - t.up() * hang;
}

namespace {

bool wheelSettingsValid(const WheelCollider& w) {
    auto ok = [](float v, bool positive) { return std::isfinite(v) && (positive ? v > 0.0f : v >= 0.0f); };
    return ok(w.radius, true) && ok(w.suspensionDistance, false) && ok(w.spring, false) &&
           ok(w.damper, false) && ok(w.mass, true) && ok(w.forwardGrip, false) && ok(w.sidewaysGrip, false) &&
           ok(w.brakeTorque, false) && std::isfinite(w.motorTorque) && finite(w.center);
}

struct WheelContact {
    WheelCollider* wheel;
    RaycastHit hit;
    float compression;
};

} // namespace

void PhysicsWorld::stepWheels(float dt) {
    if (wheels_.empty()) return;
    if (aabbsStale_) {
        impl_->world.updateAabbs();
        aabbsStale_ = false;
    }
    // Cast every suspension first: the grip of each wheel is shared among the wheels of its body
    // that touch the ground.
    std::vector<WheelContact> contacts;
    for (WheelCollider* w : wheels_) {
        w->grounded_ = false;
        if (!wheelSettingsValid(*w)) {
            if (!w->reported_) {
                log::warning("Physics: wheel on \"" + w->object().name() +
                             "\" has a setting that is negative, zero or not finite; it does nothing");
                w->reported_ = true;
            }
            w->compression_ = 0.0f;
            continue;
        }
        const Transform& t = w->object().transform();
        const Vec3 up = t.up();
        const Vec3 top = t.transformPoint(w->center);
        RayQuery q;
        q.length = w->suspensionDistance + w->radius;
        q.from = toBt(top);
        q.to = toBt(top - up * q.length);
        q.layers = w->groundLayers;
        q.hitTriggers = false;
        q.exclude = w->body_ ? w->body_->slot_ : nullptr;
        std::vector<RaycastHit> hit = runRay(q);
        if (hit.empty()) {
            w->compression_ = 0.0f;
            // Off the ground the wheel spins up under its motor and down under its brake.
            const float inertia = 0.5f * w->mass * w->radius * w->radius;
            float spin = w->spin_ + w->motorTorque / inertia * dt;
            const float brakeStep = w->brakeTorque / inertia * dt;
            spin = std::fabs(spin) <= brakeStep ? 0.0f : spin - std::copysign(brakeStep, spin);
            w->spin_ = spin;
            continue;
        }
        contacts.push_back(
            {w, hit.front(), std::clamp(q.length - hit.front().distance, 0.0f, w->suspensionDistance)});
    }

    for (const WheelContact& c : contacts) {
        WheelCollider& w = *c.wheel;
        w.grounded_ = true;
        w.compression_ = c.compression;
        const Transform& t = w.object().transform();
        const Vec3 up = t.up();
        const Vec3 normal = c.hit.normal;
        Vec3 forward = Vec3::projectOnPlane(t.forward(), normal).normalized();
        if (forward == Vec3{0, 0, 0}) forward = t.forward();
        const Vec3 sideways = Vec3::cross(normal, forward).normalized();

        RigidBody* rb = w.body_;
        BodySlot* b = rb ? rb->slot_ : nullptr;
        // Velocity of the tyre's contact point over the ground (which may be a moving body).
        Vec3 v{0, 0, 0};
        if (b) v = rb->getPointVelocity(c.hit.point);
        if (RigidBody* ground = c.hit.collider->attachedRigidBody())
            v -= ground->getPointVelocity(c.hit.point);
        const float forwardSpeed = Vec3::dot(v, forward);
        const float sidewaysSpeed = Vec3::dot(v, sideways);
        w.spin_ = forwardSpeed / w.radius;

        WheelHit& h = w.hit_;
        h.point = c.hit.point;
        h.normal = normal;
        h.collider = c.hit.collider;
        h.forwardDir = forward;
        h.sidewaysDir = sideways;
        h.forwardSlip = forwardSpeed;
        h.sidewaysSlip = sidewaysSpeed;
        h.force = 0.0f;
        if (!b || !b->dynamic() || !b->inWorld) continue;

        // Suspension: spring on the compression, damper on its rate.
        const float compressionSpeed = -Vec3::dot(v, up);
        const float load = std::max(0.0f, w.spring * c.compression + w.damper * compressionSpeed);
        h.force = load;
        const Vec3 wheelCentre = t.transformPoint(w.center) - up * (w.suspensionDistance - c.compression);
        rb->addForceAtPosition(up * load, wheelCentre);

        // Tyre: the force that would stop the contact point's slip in this step, shared among the
        // grounded wheels of the body; the motor drives and the brake holds within their torques,
        // and grip caps both by the load.
        int grounded = 0;
        for (const WheelContact& o : contacts)
            if (o.wheel->body_ == rb) ++grounded;
        const btVector3 rel = toBt(c.hit.point) - b->body->getWorldTransform().getOrigin();
        auto effectiveMass = [&](Vec3 dir) {
            const float denom = b->body->computeImpulseDenominator(toBt(c.hit.point), toBt(dir));
            (void)rel;
            return denom > 0.0f ? 1.0f / denom : 0.0f;
        };
        const float share = 1.0f / float(std::max(grounded, 1));
        const float stopForward = -forwardSpeed * effectiveMass(forward) * share / dt;
        const float drive = w.motorTorque / w.radius;
        const float brake = w.brakeTorque / w.radius;
        float fx = drive + std::clamp(stopForward - drive, -brake, brake);
        float fy = -sidewaysSpeed * effectiveMass(sideways) * share / dt;
        fx = std::clamp(fx, -w.forwardGrip * load, w.forwardGrip * load);
        fy = std::clamp(fy, -w.sidewaysGrip * load, w.sidewaysGrip * load);
        rb->addForceAtPosition(forward * fx + sideways * fy, c.hit.point);
    }
}

KESTREL_BEHAVIOUR(WheelCollider, "WheelCollider", [](auto& t) {
    t.field("radius", &WheelCollider::radius);
    t.field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.field("spring", &WheelCollider::spring);
    t.field("damper", &WheelCollider::damper);
    t.field("mass", &WheelCollider::mass);
    t.field("forwardGrip", &WheelCollider::forwardGrip);
    t.field("sidewaysGrip", &WheelCollider::sidewaysGrip);
    t.field("center", &WheelCollider::center);
    t.field("groundLayers", &WheelCollider::groundLayers);
    t.field("motorTorque", &WheelCollider::motorTorque);
    t.field("brakeTorque", &WheelCollider::brakeTorque);
});

} // namespace kestrel
