// Shared by the physics tests: a behaviour that writes down the contacts its object hears about,
// and small helpers to build scenes as JSON.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Reflect.h"
#include "testsupport/Harness.h"

namespace kestrel::test {

class ContactLog : public Behaviour {
  public:
    std::vector<std::string> triggers; ///< names of the other colliders' objects
    std::vector<Collision> collisions;
    /// When set, the object named here is deactivated from inside the first trigger handler.
    std::string deactivateOnTrigger;
    bool destroyOtherOnTrigger = false;

    void onTriggerEnter(Collider& other) override {
        triggers.push_back(other.object().name());
        if (!deactivateOnTrigger.empty())
            if (SceneObject* o = object().scene()->find(deactivateOnTrigger)) o->setActive(false);
        if (destroyOtherOnTrigger) object().scene()->destroy(&other.object());
    }
    void onCollisionEnter(const Collision& c) override { collisions.push_back(c); }
};

inline const bool kContactLogRegistered = registerBehaviour<ContactLog>("ContactLog", [](auto& t) {
    t.field("deactivateOnTrigger", &ContactLog::deactivateOnTrigger);
    t.field("destroyOtherOnTrigger", &ContactLog::destroyOtherOnTrigger);
});

/// A frame of exactly one physics step.
inline constexpr float kStep = 0.02f;

inline std::string logText(Harness& h) {
    std::string out;
    for (const std::string& l : h.log().lines())
        out += l + "\n";
    return out;
}

inline PhysicsWorld& physicsOf(Harness& h) {
    return h.context().physics;
}

template <class T> T& behaviourOf(Harness& h, const char* object) {
    SceneObject* o = h.find(object);
    EXPECT_NE(o, nullptr) << object;
    T* b = o ? o->getBehaviour<T>() : nullptr;
    EXPECT_NE(b, nullptr) << object;
    return *b;
}

/// A static ground slab whose top face is at y = 0.
inline std::string groundJson(const std::string& tag = "Untagged") {
    return R"({"name": "Ground", "tag": ")" + tag +
           R"(", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [100, 1, 100]}]})";
}

} // namespace kestrel::test
