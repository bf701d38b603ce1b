// Two stand-alone follow cameras. They belong to no aircraft, are not cycled by one and leave the main
// camera alone: each moves the object it sits on every frame.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// Keeps its object at a fixed offset from the target along the target's horizontal heading (turned
/// by CameraAngle about the world's up), at a fixed height, looking at the target.
class nave_cam : public Behaviour {
  public:
    /// Distance along the turned horizontal heading, metres. Negative with the default angle: the
    /// camera stands in front of the target.
    float CameraZOffset = -10.0f;
    /// Height above the target, metres.
    float CameraYOffset = 2.0f;
    /// The followed object. Required.
    SceneObject* TargetAeroplane = nullptr;
    /// Yaw applied to the heading about the world's up, degrees. Not read from scene data.
    float CameraAngle = 180.0f;

    void onFrame() override;
};

/// Rides on the anchor named "cam", turns that anchor like the player's aircraft and looks at the
/// object named "CamTarget". Both are looked up by name every frame.
class cameranew : public Behaviour {
  public:
    /// The first object tagged "Player", found at start.
    SceneObject* target = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
