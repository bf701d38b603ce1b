// The orbit view: the main camera stands behind and above the aircraft along its horizontal heading
// and looks at it. It follows the heading and ignores pitch and roll.
#pragma once

#include "flight/AircraftCamera.h"

namespace kestrel {

class Aircraft;

class OrbitCam : public AircraftCamera {
  public:
    /// Horizontal distance from the aircraft, metres.
    float CameraZOffset = 10.0f;
    /// Height above the aircraft, metres.
    float CameraYOffset = 2.0f;
    /// Yaw of the camera's direction from the aircraft about the world's up, measured from the
    /// heading, degrees; 180 is behind. Not read from scene data.
    float CameraAngle = 180.0f;
    /// The aircraft at the root of this view's tree, found at start.
    Aircraft* TargetAeroplane = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
