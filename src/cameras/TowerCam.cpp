#include "cameras/TowerCam.h"

#include "cameras/ViewLens.h"
#include "flight/Aircraft.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

// The tower view's own camera is left as the scene has it.
void TowerCam::onStart() {
    TargetAeroplane = views::rootAircraft(*this);
    IntitialWorldPosition = transform().position();
}

void TowerCam::onFrame() {
    if (!CameraActive || !TargetAeroplane) return;
    transform().setPosition(IntitialWorldPosition);
    transform().lookAt(TargetAeroplane->transform().position(), Vec3::up());
    Camera* own = views::ownCamera(*this);
    if (own) views::zoomAndClamp(*this, *own, ZoomInputAxis, ZoomSpeed, MinFOV, MaxFOV);
    if (Camera* main = views::mainCamera(*this); main && main != own) {
        main->transform().setPositionAndRotation(transform().position(), transform().rotation());
        if (own) views::copyLens(*own, *main);
    }
}

KESTREL_BEHAVIOUR(TowerCam, "TowerCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("ZoomInputAxis", &TowerCam::ZoomInputAxis);
    t.field("ZoomSpeed", &TowerCam::ZoomSpeed);
    t.field("MinFOV", &TowerCam::MinFOV);
    t.field("MaxFOV", &TowerCam::MaxFOV);
});

} // namespace kestrel
