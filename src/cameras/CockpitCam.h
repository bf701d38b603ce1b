// The cockpit view: the player looks around by dragging the pointer, and zooms on a host axis. While
// active it puts the main camera on its own object every frame and copies its own camera's lens there.
// A press that starts on a screen picture (an on-screen button, the lever, a page) works that control
// and does not turn the view; a double tap on the view, or the "CentreLook" input (Home, gamepad right
// stick click), turns the view back to straight ahead.
#pragma once

#include <string>

#include "flight/AircraftCamera.h"
#include "math/Quat.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace kestrel {

class CockpitCam : public AircraftCamera {
  public:
    /// Host input axis that zooms; empty for none.
    std::string ZoomInputAxis;
    /// Degrees of yaw per pixel of horizontal pointer movement per second.
    float LookXSpeed = 10.0f;
    /// Degrees of pitch per pixel of vertical pointer movement per second. Negative, because a
    /// positive turn about the right axis tips the view down: dragging up then looks up.
    float LookYSpeed = -10.0f;
    /// Degrees of field of view per unit of the zoom axis per second.
    float ZoomSpeed = 100.0f;
    /// Field-of-view bounds, degrees.
    float MinFOV = 1.0f;
    float MaxFOV = 179.0f;

    /// Rotation relative to the parent at start.
    Quat startOrientation = Quat::identity();
    /// Pointer position of the previous active frame, screen pixels (z unused).
    Vec3 lastMousePosition{0, 0, 0};
    /// Accumulated look angles, degrees; never clamped or reset.
    float yRotation = 0.0f;
    float xRotation = 0.0f;

    /// A second press on the view within this many real seconds and pixels of the first is a
    /// double tap.
    static constexpr double kDoubleTapSeconds = 0.35;
    static constexpr float kDoubleTapPixels = 40.0f;

    void onStart() override;
    void onFrame() override;
    /// Straight ahead again: both look angles 0.
    void centreLook();

  private:
    /// Notes where each press starts, also while another view is active; true on a double tap.
    bool trackPress();

    bool pressOnControl_ = false;
    double lastTapTime_ = -1.0;
    Vec2 lastTapPosition_{0, 0};
};

} // namespace kestrel
