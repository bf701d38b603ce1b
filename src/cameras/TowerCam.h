// The tower view: from the fixed point where the view stood at start, it turns to watch the aircraft
// and zooms on a host axis. With FrameMetres set its lens also narrows as the aircraft goes away, so
// the aircraft keeps about the same size on the screen until the narrowest bound is reached (the
// zoom axis then shifts the lens from there). While active it puts the main camera there and copies
// its own lens.
#pragma once

#include <string>

#include "flight/AircraftCamera.h"
#include "math/Vec3.h"

namespace kestrel {

class Aircraft;

class TowerCam : public AircraftCamera {
  public:
    /// Host input axis that zooms; empty for none.
    std::string ZoomInputAxis;
    /// Degrees of field of view per unit of the zoom axis per second.
    float ZoomSpeed = 100.0f;
    /// Field-of-view bounds, degrees.
    float MinFOV = 1.0f;
    float MaxFOV = 179.0f;
    /// Metres of the scene the lens spans (vertically) at the aircraft's distance; 0 keeps the lens
    /// where the zoom leaves it.
    float FrameMetres = 0.0f;
    /// The aircraft at the root of this view's tree, found at start.
    Aircraft* TargetAeroplane = nullptr;
    /// The view's world position at start; it stays there although it is a child of the aircraft.
    Vec3 IntitialWorldPosition{0, 0, 0};

    void onStart() override;
    void onFrame() override;
    /// The field of view that spans FrameMetres at `distance` metres, degrees (before the bounds).
    float framingFov(float distance) const;

  private:
    /// Degrees the zoom axis has added to the framing lens.
    float zoomDegrees_ = 0.0f;
};

} // namespace kestrel
