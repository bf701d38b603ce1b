#include "cameras/nave_cam.h"

#include "platform/scene/Reflect.h"

namespace kestrel {

void nave_cam::onFrame() {
    if (!TargetAeroplane) return;
    const Transform& target = TargetAeroplane->transform();
    Vec3 heading = target.forward();
    heading.y = 0.0f;
    // A target flying straight up has no heading; the zero vector then leaves only the height.
    heading = heading.normalized();
    heading = Quat::angleAxis(CameraAngle, Vec3::up()) * heading;
    transform().setPosition(target.position() + heading * CameraZOffset + Vec3::up() * CameraYOffset);
    transform().lookAt(target.position(), Vec3::up());
}

KESTREL_BEHAVIOUR(nave_cam, "nave_cam", [](auto& t) {
    t.field("CameraZOffset", &nave_cam::CameraZOffset);
    t.field("CameraYOffset", &nave_cam::CameraYOffset);
    t.field("TargetAeroplane", &nave_cam::TargetAeroplane);
});

} // namespace kestrel
