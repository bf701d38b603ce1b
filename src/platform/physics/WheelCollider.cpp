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
    context().physics.add(*this);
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
           ok(w.brakeTorque, false) && std::isfinite(w.motorTorque) && isFinite(w.center);
}

} // namespace

struct PhysicsWorld::WheelContact {
    WheelCollider* wheel;
    RaycastHit hit;
    float compression;
};

// Per wheel on the ground: the suspension force now, and what the tyre needs for its impulses.
struct PhysicsWorld::WheelTyre {
    WheelCollider* wheel;
    BodySlot* body;
    btVector3 point, forward, sideways, r;
    float massForward, massSideways;
    float drive, maxGrip[2], brake;
    float impulse[2] = {0.0f, 0.0f}; // brake part along, and across, N s
};

void PhysicsWorld::stepWheels(float dt) {
    if (wheels_.empty()) return;
    if (aabbsStale_) {
        impl_->world.updateAabbs();
        aabbsStale_ = false;
    }
    // Cast every suspension first: the grip of each wheel is shared among the wheels of its body
    // that touch the ground.
    const std::vector<WheelContact> contacts = castSuspensions(dt);
    std::vector<WheelTyre> tyres = loadSuspensions(contacts, dt);
    solveTyres(tyres, dt);
}

// Wheels off the ground spin under their motor and brake; the others are returned with their
// contact.
std::vector<PhysicsWorld::WheelContact> PhysicsWorld::castSuspensions(float dt) {
    std::vector<WheelContact> contacts;
    std::vector<WheelCast>& casts = impl_->wheelCasts;
    casts.clear();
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
        WheelCast c{w, {}, 0};
        RayQuery& q = c.q;
        q.length = w->suspensionDistance + w->radius;
        q.from = toBt(top);
        q.to = toBt(top - up * q.length);
        q.layers = w->groundLayers;
        q.hitTriggers = false;
        q.exclude = w->body_ ? w->body_->slot_ : nullptr;
        casts.push_back(c);
    }
    // What the rays could hit is looked up once per body and ground layers, in a box round all of
    // its wheels' rays; a box that is not finite leaves its rays to the world's own cast.
    std::vector<WheelCastGroup>& groups = impl_->wheelGroups;
    std::size_t groupCount = 0;
    for (WheelCast& c : casts) {
        std::size_t g = 0;
        while (g < groupCount &&
               !(groups[g].box.exclude == c.q.exclude && groups[g].box.layers == c.q.layers))
            ++g;
        if (g == groupCount) {
            if (groups.size() == groupCount) groups.emplace_back();
            WheelCastGroup& n = groups[groupCount++];
            n.box.lo = c.q.from;
            n.box.hi = c.q.from;
            n.box.layers = c.q.layers;
            n.box.hitTriggers = false;
            n.box.exclude = c.q.exclude;
            n.finite = true;
            n.objects.clear();
        }
        WheelCastGroup& group = groups[g];
        group.box.lo.setMin(c.q.from);
        group.box.lo.setMin(c.q.to);
        group.box.hi.setMax(c.q.from);
        group.box.hi.setMax(c.q.to);
        group.finite = group.finite && std::isfinite(c.q.from.x()) && std::isfinite(c.q.from.y()) &&
                       std::isfinite(c.q.from.z()) && std::isfinite(c.q.to.x()) &&
                       std::isfinite(c.q.to.y()) && std::isfinite(c.q.to.z());
        c.group = g;
    }
    for (std::size_t i = 0; i < groupCount; ++i) {
        WheelCastGroup& g = groups[i];
        if (!g.finite) continue;
        // Room for the rounding of the broadphase's ray test against bounds the segment only grazes.
        const float size =
            std::max({std::fabs(g.box.lo.x()), std::fabs(g.box.lo.y()), std::fabs(g.box.lo.z()),
                      std::fabs(g.box.hi.x()), std::fabs(g.box.hi.y()), std::fabs(g.box.hi.z())});
        const float pad = 0.001f + size * 1e-5f;
        g.box.lo -= btVector3(pad, pad, pad);
        g.box.hi += btVector3(pad, pad, pad);
        gatherNear(g.box, g.objects);
    }
    for (const WheelCast& c : casts) {
        WheelCollider* w = c.wheel;
        const WheelCastGroup& g = groups[c.group];
        RaycastHit hit;
        RayAmong found = g.finite ? nearestAmong(c.q, g.objects, hit) : RayAmong::Tied;
        if (found == RayAmong::Tied) {
            // The world's own cast settles which of two objects hit at the same point it reports.
            std::vector<RaycastHit> hits = runRay(c.q);
            found = hits.empty() ? RayAmong::Missed : RayAmong::Hit;
            if (!hits.empty()) hit = hits.front();
        }
        if (found == RayAmong::Missed) {
            w->compression_ = 0.0f;
            // Off the ground the wheel spins up under its motor and down under its brake.
            const float inertia = 0.5f * w->mass * w->radius * w->radius;
            float spin = w->spin_ + w->motorTorque / inertia * dt;
            const float brakeStep = w->brakeTorque / inertia * dt;
            spin = std::fabs(spin) <= brakeStep ? 0.0f : spin - std::copysign(brakeStep, spin);
            w->spin_ = spin;
            continue;
        }
        contacts.push_back({w, hit, std::clamp(c.q.length - hit.distance, 0.0f, w->suspensionDistance)});
    }
    return contacts;
}

// Each wheel on the ground: its readings, the suspension force now, and (on a dynamic body in the
// world) what its tyre needs for the impulses.
std::vector<PhysicsWorld::WheelTyre> PhysicsWorld::loadSuspensions(const std::vector<WheelContact>& contacts,
                                                                   float dt) {
    std::vector<WheelTyre> tyres;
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
        w.spin_ = forwardSpeed / w.radius;

        WheelHit& h = w.hit_;
        h.point = c.hit.point;
        h.normal = normal;
        h.collider = c.hit.collider;
        h.forwardDir = forward;
        h.sidewaysDir = sideways;
        h.forwardSlip = forwardSpeed;
        h.sidewaysSlip = Vec3::dot(v, sideways);
        h.force = 0.0f;
        if (!b || !b->dynamic() || !b->inWorld) continue;

        int grounded = 0;
        for (const WheelContact& o : contacts)
            if (o.wheel->body_ == rb) ++grounded;
        const float share = 1.0f / float(std::max(grounded, 1));
        auto effectiveMass = [&](Vec3 at, Vec3 dir) {
            const float denom = b->body->computeImpulseDenominator(toBt(at), toBt(dir));
            return denom > 0.0f ? 1.0f / denom : 0.0f;
        };

        // Suspension: spring on the compression, damper on its rate. An explicit damper can
        // overshoot on a light, stiffly damped body; it never takes out more than this wheel's
        // share of the compression speed in one step.
        const Vec3 top = t.transformPoint(w.center);
        const Vec3 wheelCentre = top - up * (w.suspensionDistance - c.compression);
        // How fast the strut shortens: the top's speed toward the ground, measured along the strut.
        // (Not the point's speed along the strut: a body rolling along with its strut leaning over
        // does not compress it.)
        Vec3 topVelocity = rb->getPointVelocity(top);
        if (RigidBody* ground = c.hit.collider->attachedRigidBody())
            topVelocity -= ground->getPointVelocity(top);
        const float upOnNormal = std::max(Vec3::dot(up, normal), 0.1f);
        const float compressionSpeed = -Vec3::dot(topVelocity, normal) / upOnNormal;
        float damping = w.damper * compressionSpeed;
        const float maxDamping = std::fabs(compressionSpeed) * effectiveMass(wheelCentre, up) * share / dt;
        damping = std::clamp(damping, -maxDamping, maxDamping);
        const float load = std::max(0.0f, w.spring * c.compression + damping);
        h.force = load;
        // The ground pushes along its normal: a strut leaning over does not shove the body along.
        rb->addForceAtPosition(normal * load, c.hit.point);

        WheelTyre y;
        y.wheel = &w;
        y.body = b;
        y.point = toBt(c.hit.point);
        y.forward = toBt(forward);
        y.sideways = toBt(sideways);
        y.r = y.point - b->body->getWorldTransform().getOrigin();
        y.massForward = effectiveMass(c.hit.point, forward);
        y.massSideways = effectiveMass(c.hit.point, sideways);
        y.maxGrip[0] = w.forwardGrip * load * dt;
        y.maxGrip[1] = w.sidewaysGrip * load * dt;
        y.drive = std::clamp(w.motorTorque / w.radius * dt, -y.maxGrip[0], y.maxGrip[0]);
        y.brake = w.brakeTorque / w.radius * dt;
        tyres.push_back(y);
    }
    return tyres;
}

void PhysicsWorld::solveTyres(std::vector<WheelTyre>& tyres, float dt) {
    // Tyre impulses, body by body, solved together (Gauss-Seidel): each wheel takes out the slip
    // left by the others, within its brake and grip. Cancelling every wheel's own slip at once
    // overshoots through the roll and yaw the wheels share, and the body rocks.
    std::stable_sort(tyres.begin(), tyres.end(),
                     [](const WheelTyre& x, const WheelTyre& y) { return x.body->id < y.body->id; });
    const btVector3 g = toBt(settings_.gravity) * dt;
    for (std::size_t first = 0; first < tyres.size();) {
        BodySlot* b = tyres[first].body;
        std::size_t end = first;
        while (end < tyres.size() && tyres[end].body == b)
            ++end;
        btRigidBody& body = *b->body;
        const float invMass = body.getInvMass();
        const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
        // The velocities the step would give without the tyres (gravity only: enough to hold a
        // braked body on a slope).
        btVector3 v = body.getLinearVelocity() + (b->appliedGravity ? g : btVector3(0, 0, 0));
        btVector3 w = body.getAngularVelocity();
        auto apply = [&](const WheelTyre& y, const btVector3& impulse) {
            v += impulse * invMass;
            w += invInertia * y.r.cross(impulse);
        };
        for (std::size_t i = first; i < end; ++i)
            apply(tyres[i], tyres[i].forward * tyres[i].drive);
        for (int iteration = 0; iteration < 8; ++iteration) {
            for (std::size_t i = first; i < end; ++i) {
                WheelTyre& y = tyres[i];
                const btVector3 at = v + w.cross(y.r);
                // Along: the brake holds what the motor leaves, within grip.
                const float lo = std::max(-y.brake, -y.maxGrip[0] - y.drive);
                const float hi = std::min(y.brake, y.maxGrip[0] - y.drive);
                float total = std::clamp(y.impulse[0] - at.dot(y.forward) * y.massForward, std::min(lo, 0.0f),
                                         std::max(hi, 0.0f));
                apply(y, y.forward * (total - y.impulse[0]));
                y.impulse[0] = total;
                // Across: grip alone.
                const btVector3 at2 = v + w.cross(y.r);
                total = std::clamp(y.impulse[1] - at2.dot(y.sideways) * y.massSideways, -y.maxGrip[1],
                                   y.maxGrip[1]);
                apply(y, y.sideways * (total - y.impulse[1]));
                y.impulse[1] = total;
            }
        }
        for (std::size_t i = first; i < end; ++i) {
            const WheelTyre& y = tyres[i];
            const btVector3 f = (y.forward * (y.drive + y.impulse[0]) + y.sideways * y.impulse[1]) / dt;
            b->owner->addForceAtPosition(fromBt(f), fromBt(y.point));
        }
        first = end;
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
