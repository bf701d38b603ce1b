// A camera on a scene object: the lens (perspective field of view or orthographic size, clip planes)
// with the object's world pose. The scene's main camera (Camera::main) is the one the renderer draws
// through; views place it and copy their own camera's lens onto it. Screen points are pixels with the
// origin at the bottom-left.
#pragma once

#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Ray.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/render/RenderFrame.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Camera : public Behaviour {
  public:
    /// Vertical field of view, degrees (perspective only).
    float fieldOfView = 60.0f;
    /// Near and far clip plane distances from the camera, metres.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    /// Half the visible height, metres (orthographic only).
    float orthographicSize = 5.0f;
    /// Width over height; 0 follows the screen.
    float aspectOverride = 0.0f;
    /// Clear to backgroundColor instead of drawing the sky.
    bool clearToColor = false;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    /// The scene's main camera: the first live camera on an object tagged "MainCamera", else the
    /// first live camera of the scene in play (then of the kept-across-loads scene); null when none.
    static Camera* main(const Context& context);

    /// Width over height: aspectOverride, else the screen's (16:9 without a screen).
    float aspect() const;
    /// Screen size this camera maps to, pixels (1280 × 720 without a screen).
    Vec2 screenSize() const;

    CameraView view() const;
    Mat4 worldToCameraMatrix() const { return view().view(); }
    Mat4 projectionMatrix() const { return view().projection(); }

    /// The ray from the camera through a screen point (pixels, origin bottom-left), starting on the
    /// near plane, in the world frame.
    Ray screenPointToRay(Vec2 screenPx) const;
    /// World point to screen pixels (origin bottom-left); z is the distance in front of the camera
    /// along its forward axis, metres (negative behind it).
    Vec3 worldToScreenPoint(Vec3 world) const;
    /// Screen pixels plus a distance in front of the camera (z, metres) to a world point.
    Vec3 screenToWorldPoint(Vec3 screen) const;
};

} // namespace kestrel
