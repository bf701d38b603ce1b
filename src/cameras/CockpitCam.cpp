/*
 * Turns pointer drags into a rotation of this object relative to its parent, then hands its pose
 * and lens to the main camera. The rotation recorded at start is the base that both dragging and
 * centring rebuild from. Each frame the press is classified first, because that result decides
 * whether a held pointer may drag; the main camera is written last, so it shows the same frame's
 * look and zoom.
 */
#include "cameras/CockpitCam.h"

#include "cameras/ViewLens.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenPictures.h"

namespace kestrel {

namespace {
Vec3 pointer(const Context& ctx) {
    const Vec2 p = ctx.input.pointerPosition();
    return {p.x, p.y, 0.0f};
}
} // namespace

void CockpitCam::onStart() {
    // The own camera stays disabled and serves as the holder of the lens that zooming changes.
    if (Camera* own = views::ownCamera(*this)) own->setEnabled(false);
    startOrientation = transform().localRotation();
    lastMousePosition = pointer(context());
    yRotation = 0.0f;
    xRotation = 0.0f;
}

bool CockpitCam::trackPress() {
    const Context& ctx = context();
    if (!ctx.input.pointerDown()) return false;
    const Vec2 p = ctx.input.pointerPosition();
    // The flag holds until the next press, so a drag that began on a control never turns the view,
    // even after leaving it. Such a press also leaves the stored tap untouched.
    pressOnControl_ = screenPictureAt(ctx, p);
    if (pressOnControl_) return false;
    // Real time, so that the taps are told apart the same way at any time scale.
    const double now = ctx.clock.realtimeSinceStartup();
    const bool doubleTap = lastTapTime_ >= 0.0 && now - lastTapTime_ <= kDoubleTapSeconds &&
                           Vec2::distance(p, lastTapPosition_) <= kDoubleTapPixels;
    // A completed pair clears the time, so a third quick tap starts a new pair. Taps at 1.0 s and
    // 1.2 s, 10 pixels apart, match; one at 1.3 s does not.
    lastTapTime_ = doubleTap ? -1.0 : now;
    lastTapPosition_ = p;
    return doubleTap;
}

void CockpitCam::centreLook() {
    yRotation = 0.0f;
    xRotation = 0.0f;
    transform().setLocalRotation(startOrientation);
}

void CockpitCam::onFrame() {
    // Runs before the active check so the flag is current if this view becomes active mid-press.
    const bool doubleTap = trackPress();
    if (!CameraActive) return;
    const Context& ctx = context();
    const float dt = ctx.clock.deltaTime();
    const Vec3 mouse = pointer(ctx);

    const bool centre =
        doubleTap || (ctx.input.hasButton("CentreLook") && ctx.input.buttonDown("CentreLook"));
    if (centre) {
        centreLook();
    } else if (ctx.input.pointerHeld() && !pressOnControl_) {
        const Vec3 d = mouse - lastMousePosition;
        // 20 pixels in a 0.02 s frame at speed 10 adds 4 degrees.
        yRotation += d.x * LookXSpeed * dt;
        xRotation += d.y * LookYSpeed * dt;
        // Both turns are about the parent's axes as they lie in the world now, so the look stays
        // level with the cockpit whatever the aircraft's attitude.
        const SceneObject* parent = object().parent();
        const Vec3 right = parent ? parent->transform().right() : Vec3::right();
        const Vec3 up = parent ? parent->transform().up() : Vec3::up();
        // Restarting from the base keeps the accumulated angles from being applied twice. Pitch
        // goes before yaw; the reverse order would tilt the horizon.
        transform().setLocalRotation(startOrientation);
        transform().rotate(right, xRotation, Space::World);
        transform().rotate(up, yRotation, Space::World);
    }

    Camera* own = views::ownCamera(*this);
    if (own) views::zoomAndClamp(*this, *own, ZoomInputAxis, ZoomSpeed, MinFOV, MaxFOV);
    // Stored even when nothing is held, so a new drag does not include earlier pointer travel.
    lastMousePosition = mouse;

    if (Camera* main = views::mainCamera(*this)) {
        main->transform().setPositionAndRotation(transform().position(), transform().rotation());
        if (own) views::copyLens(*own, *main);
    }
}

KESTREL_BEHAVIOUR(CockpitCam, "CockpitCam", [](auto& t) {
    t.template base<AircraftCamera>();
    t.field("ZoomInputAxis", &CockpitCam::ZoomInputAxis);
    t.field("LookXSpeed", &CockpitCam::LookXSpeed);
    t.field("LookYSpeed", &CockpitCam::LookYSpeed);
    t.field("ZoomSpeed", &CockpitCam::ZoomSpeed);
    t.field("MinFOV", &CockpitCam::MinFOV);
    t.field("MaxFOV", &CockpitCam::MaxFOV);
});

} // namespace kestrel
