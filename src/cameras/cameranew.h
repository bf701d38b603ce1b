// A stand-alone follow camera that belongs to no aircraft, is not cycled by one and leaves the main
// camera alone: it moves the object it sits on every frame (nave_cam.h holds the other such camera).
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// Rides on the anchor named "cam", turns that anchor like the player's aircraft and looks at the
/// object named "CamTarget". Both are looked up by name every frame.
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class cameranew : public Behaviour {
  public:
    /// The first object tagged "Player", found at start.
    SceneObject* target = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
