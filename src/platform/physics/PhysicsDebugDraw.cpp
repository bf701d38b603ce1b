// Debug-view lines of the physics world: Bullet draws the shapes' outlines, we add the rest.
#include "platform/physics/BulletConvert.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {
namespace {

class LineSink : public btIDebugDraw {
  public:
    // Keeps only a reference, so the callback must outlive the sink; drawDebug's sink lasts for
    // that one call.
    explicit LineSink(const PhysicsWorld::DebugLine& line) : line_(line) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& c) override {
        line_(fromBt(from), fromBt(to), Color{c.x(), c.y(), c.z(), 1.0f});
    }
    // Pure virtual in btIDebugDraw, so these need bodies even though only lines are passed on.
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { mode_ = mode; }
    int getDebugMode() const override { return mode_; }

  private:
    const PhysicsWorld::DebugLine& line_;
    int mode_ = DBG_DrawWireframe;
};

btVector3 rgb(Color c) {
    return {c.r, c.g, c.b};
}

} // namespace

void PhysicsWorld::drawDebug(const DebugLine& line) {
    // From here on raycast records its rays, and casts against a Neighbourhood go through it too,
    // so that they are recorded as well.
    recordRays_ = true;
    LineSink sink(line);
    btDiscreteDynamicsWorld& world = impl_->world;
    btIDebugDraw* previous = world.getDebugDrawer();
    world.setDebugDrawer(&sink);
    // Statics and triggers have objects of their own; a body's solid colliders are drawn below
    // through its compound.
    for (const auto& c : colliders_)
        if (c->objectInWorld)
            world.debugDrawObject(c->object->getWorldTransform(), c->object->getCollisionShape(),
                                  rgb(c->isTrigger ? Color::cyan() : Color::green()));
    for (const auto& b : bodies_) {
        if (!b->inWorld) continue;
        const btTransform& t = b->body->getWorldTransform();
        if (b->compound) world.debugDrawObject(t, b->compound.get(), rgb(Color::yellow()));
        // The centre of mass, as a small cross along the principal axes.
        for (int i = 0; i < 3; ++i) {
            // A basis column is one of the body's axes in world space; a quarter metre each way
            // makes each arm 0.5 m long.
            const btVector3 axis = t.getBasis().getColumn(i) * 0.25f;
            line(fromBt(t.getOrigin() - axis), fromBt(t.getOrigin() + axis), Color::magenta());
        }
    }
    // The sink is a local, so the world must not keep its address after the return.
    world.setDebugDrawer(previous);
    for (const WheelCollider* w : wheels_) {
        const Transform& t = w->object().transform();
        const Vec3 top = t.transformPoint(w->center);
        // From the wheel's centre down to the tyre's lowest reach: suspension 0.3 and radius 0.4
        // give a line of 0.7.
        line(top, top - t.up() * (w->suspensionDistance + w->radius), Color::gray());
        WheelHit hit;
        if (w->getGroundHit(hit)) {
            // Scaled to a readable length: a force of 5000 draws 0.5 m.
            line(hit.point, hit.point + hit.normal * (hit.force * 0.0001f), Color::red());
            line(hit.point, hit.point + hit.forwardDir * 0.5f, Color::blue());
        }
    }
    for (const RecordedRay& r : rays_)
        line(r.from, r.to, r.hit ? Color::red() : Color::gray());
    // raycast stops recording at 512 rays, so without this newer ones would never show.
    rays_.clear();
}

} // namespace kestrel
