// What a behaviour learns when its object's collider starts touching another one (onCollisionEnter):
// the other collider, its object and tag, the contact points and how fast the two met.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace kestrel {

struct Collision {
    /// The other side's collider (the first one in creation order when its body touched with several).
    Collider* collider = nullptr;
    /// The other collider's object; the tag is this object's.
    SceneObject* object = nullptr;
    /// The other side's rigid body, or null when it is static.
    RigidBody* body = nullptr;
    /// This side's collider.
    Collider* thisCollider = nullptr;
    /// Contact points, seen from this side.
    std::vector<ContactPoint> contacts;
    /// Velocity of the other side relative to this one at the first contact point, before the step
    /// that found the contact pushed them apart (m/s, world).
    Vec3 relativeVelocity;

    float relativeSpeed() const { return relativeVelocity.length(); }
    /// The tag of the other collider's object ("Untagged" when none was set).
    const std::string& tag() const;
    bool compareTag(const std::string& t) const { return tag() == t; }
};

} // namespace kestrel
