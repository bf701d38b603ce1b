// A stand-alone follow camera that belongs to no aircraft, is not cycled by one and leaves the main
// camera alone: it moves the object it sits on every frame (cameranew.h holds the other such camera).
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// Keeps its object at a fixed offset from the target along the target's horizontal heading (turned
/// by CameraAngle about the world's up), at a fixed height, looking at the target.
/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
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

} // namespace kestrel
