/*
 * Watches the aircraft from the point recorded at start and works out the lens for it. The start
 * step must run first, since it supplies both the target and the fixed point. Each active frame
 * puts the view back on that point, aims it, sets its own camera's field of view and finally hands
 * pose and lens to the main camera. With FrameMetres set, the lens is rebuilt from the distance
 * plus a stored zoom share; otherwise the zoom accumulates in the field of view itself.
 */
#include "cameras/TowerCam.h"

#include <algorithm>
#include <cmath>

#include "cameras/ViewLens.h"
#include "flight/Aircraft.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel {

// The tower view's own camera is left as the scene has it.
void TowerCam::onStart() {
    TargetAeroplane = views::rootAircraft(*this);
    IntitialWorldPosition = transform().position();
}

void TowerCam::onFrame() {
    if (!CameraActive || !TargetAeroplane) return;
    // Restored every frame, because the view is a child of the aircraft and would otherwise be
    // carried along with it.
    transform().setPosition(IntitialWorldPosition);
    transform().lookAt(TargetAeroplane->transform().position(), Vec3::up());
    Camera* own = views::ownCamera(*this);
    if (own && FrameMetres > 0.0f) {
        const Context& ctx = context();
        if (!ZoomInputAxis.empty())
            zoomDegrees_ -= ctx.input.axis(ZoomInputAxis) * ZoomSpeed * ctx.clock.deltaTime();
        const float framing =
            framingFov(Vec3::distance(IntitialWorldPosition, TargetAeroplane->transform().position()));
        // The zoom's share is kept within what the bounds leave of the framing lens, so it never
        // winds up past them.
        const float hi = std::max(MinFOV, MaxFOV);
        // If 40 m are framed from 1000 m, the lens is about 2.3 degrees; a MinFOV of 5 raises the
        // base to 5.
        const float base = std::clamp(framing, MinFOV, hi);
        // With a base of 5 and bounds of 5 and 60, the zoom share may run from 0 to 55.
        zoomDegrees_ = std::clamp(zoomDegrees_, MinFOV - base, hi - base);
        own->fieldOfView = base + zoomDegrees_;
        // The zoom is already in the sum, so a speed of zero is passed and the call only applies
        // the bounds.
        views::zoomAndClamp(*this, *own, "", 0.0f, MinFOV, MaxFOV);
    } else if (own) {
        views::zoomAndClamp(*this, *own, ZoomInputAxis, ZoomSpeed, MinFOV, MaxFOV);
    }
    // When the main camera is the view's own, pose and lens are already in place.
    if (Camera* main = views::mainCamera(*this); main && main != own) {
        main->transform().setPositionAndRotation(transform().position(), transform().rotation());
        if (own) views::copyLens(*own, *main);
    }
}

float TowerCam::framingFov(float distance) const {
    // The floor keeps the division finite when the aircraft is at the tower point.
    const float d = std::max(distance, 0.1f);
    // Twice the angle whose tangent is half the span over the distance: 20 m seen from 10 m gives
    // 2 × atan(1), 90 degrees.
    return 2.0f * std::atan(0.5f * FrameMetres / d) * 180.0f / 3.14159265f;
}

KESTREL_BEHAVIOUR(TowerCam, "TowerCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("ZoomInputAxis", &TowerCam::ZoomInputAxis);
    t.field("ZoomSpeed", &TowerCam::ZoomSpeed);
    t.field("MinFOV", &TowerCam::MinFOV);
    t.field("MaxFOV", &TowerCam::MaxFOV);
    t.field("FrameMetres", &TowerCam::FrameMetres);
});

} // namespace kestrel
