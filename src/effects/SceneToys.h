// Small one-purpose behaviours that scenes attach to objects: constant rotation and keyboard test
// controls for objects (MaterialToys.h holds those for lights and materials). All run every frame on
// game time; rotations and moves are in the object's own frame.
#pragma once

#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

/// Turns its object at a constant rate about an axis of its own frame.
class LocalRotate : public Behaviour {
  public:
    /// Rotation axis in the object's own frame.
    Vec3 _axisOfRotation{0, 0, 0};
    /// Degrees per second.
    float _degreesPerSecond = 0.0f;

    void onFrame() override;
};

/// Slides its object with the arrow keys: right/left along its x, up/down along its y (right wins over
/// left, up over down; the two pairs combine).
class MoveAlongSide : public Behaviour {
  public:
    /// Metres per second.
    float _speed = 0.0f;

    void onFrame() override;
};

/// Tilts its object with the keys J/L (about its right axis) and I/K (about its forward axis).
class RotatePlaneOnPress : public Behaviour {
  public:
    /// Degrees per second.
    float _degreesPerSecond = 0.0f;

    void onFrame() override;
};

} // namespace kestrel
