/*
 * Places the main camera around the aircraft once per frame while the view is active. At start the
 * view's own camera is switched off and the root aircraft is looked up; each frame then derives a
 * world position from the aircraft's flattened heading, turns the main camera towards the aircraft
 * and copies the own camera's lens onto it. Without an aircraft or a main camera the frame does
 * nothing.
 */
#include "cameras/OrbitCam.h"

#include "cameras/ViewLens.h"
#include "flight/Aircraft.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void OrbitCam::onStart() {
    if (Camera* own = views::ownCamera(*this)) own->setEnabled(false);
    TargetAeroplane = views::rootAircraft(*this);
}

void OrbitCam::onFrame() {
    if (!CameraActive || !TargetAeroplane) return;
    Camera* main = views::mainCamera(*this);
    if (!main) return;
    const Transform& plane = TargetAeroplane->transform();
    Vec3 heading = plane.forward();
    // Flattened before normalising, so a pitched aircraft does not pull the camera closer: the
    // horizontal distance stays CameraZOffset.
    heading.y = 0.0f;
    // Climbing straight up leaves no heading: the zero vector puts the camera right above.
    heading = Quat::angleAxis(CameraAngle, Vec3::up()) * heading.normalized();
    // With the default offsets and an aircraft at (0, 100, 0) heading along +z, the half turn
    // gives (0, 0, -1) and the camera lands at (0, 102, -10).
    main->transform().setPosition(plane.position() + heading * CameraZOffset + Vec3::up() * CameraYOffset);
    main->transform().lookAt(plane.position(), Vec3::up());
    if (Camera* own = views::ownCamera(*this)) views::copyLens(*own, *main);
}

KESTREL_BEHAVIOUR(OrbitCam, "OrbitCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("CameraZOffset", &OrbitCam::CameraZOffset);
    t.field("CameraYOffset", &OrbitCam::CameraYOffset);
});

} // namespace kestrel
