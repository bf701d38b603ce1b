/*
 * Finds the root of its tree at start, then each frame passes its own local position to the root's
 * rigid body, if there is one.
 */
#include "flight/CenterOfGravity.h"

#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void CenterOfGravity::onStart() {
    Parent = &object().root();
}

void CenterOfGravity::onFrame() {
    if (!Parent) return;
    if (RigidBody* body = Parent->getBehaviour<RigidBody>())
        body->setCenterOfMass(transform().localPosition());
}

KESTREL_BEHAVIOUR(CenterOfGravity, "CenterOfGravity", [](auto& t) { t.template base<AircraftAttachment>(); });

} // namespace kestrel
