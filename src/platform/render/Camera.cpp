/*
 * Picks the camera to draw through and converts between screen pixels and world points. The
 * conversions start from view(), a snapshot of pose and lens built anew on each call, so changes
 * to the object or the fields take effect at once. Pixels become -1..1 coordinates and go through
 * the inverse view-projection matrix to form a ray; screenToWorldPoint then walks that ray to the
 * wanted depth. The registration at the end exposes the lens fields by name.
 */
#include "platform/render/Camera.h"

#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

// Both scenes are searched before choosing, so a tagged camera in the persistent scene beats an
// untagged one in the current scene.
Camera* Camera::main(const Context& context) {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    auto look = [&](Scene& s) {
        s.forEachBehaviour<Camera>([&](Camera& c) {
            if (!tagged && c.object().compareTag("MainCamera")) tagged = &c;
            if (!first) first = &c;
        });
    };
    // The scene in play first, so its cameras win over a kept object's.
    if (Scene* current = context.scenes.current()) look(*current);
    look(context.scenes.persistent());
    return tagged ? tagged : first;
}

Vec2 Camera::screenSize() const {
    const Screen& s = context().screen;
    return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

float Camera::aspect() const {
    if (aspectOverride > 0.0f) return aspectOverride;
    const Vec2 s = screenSize();
    return s.y > 0 ? s.x / s.y : 16.0f / 9.0f;
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.orthographic = orthographic;
    v.fieldOfView = fieldOfView;
    v.orthographicSize = orthographicSize;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.aspect = aspect();
    return v;
}

Ray Camera::screenPointToRay(Vec2 px) const {
    const CameraView v = view();
    const Vec2 size = screenSize();
    // Maps 0..width to -1..1: pixel 960 of 1280 gives 0.5. A screen without size uses the centre
    // instead of dividing by zero.
    const float nx = size.x > 0 ? px.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ny = size.y > 0 ? px.y / size.y * 2.0f - 1.0f : 0.0f;
    const Mat4 inv = v.viewProjection().inverse();
    const Vec3 nearPoint = inv.multiplyPoint({nx, ny, -1.0f});
    const Vec3 farPoint = inv.multiplyPoint({nx, ny, 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const CameraView v = view();
    const Vec2 size = screenSize();
    const Vec4 clip = v.viewProjection() * Vec4{world.x, world.y, world.z, 1.0f};
    const float depth = Vec3::dot(world - v.position, v.rotation * Vec3::forward());
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w * 0.5f + 0.5f) * size.x, (clip.y / w * 0.5f + 0.5f) * size.y, depth};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    const Ray r = screenPointToRay({screen.x, screen.y});
    const CameraView v = view();
    const Vec3 fwd = v.rotation * Vec3::forward();
    // Walk along the ray until the point lies `screen.z` in front of the camera.
    const float along = Vec3::dot(r.direction, fwd);
    // `along` is the depth gained per unit of ray parameter and `start` the depth at the ray's
    // origin. With start 0.3 and screen.z 10, the ray must gain 9.7, whatever the length of its
    // direction.
    const float start = Vec3::dot(r.origin - v.position, fwd);
    // A ray that gains no depth never reaches the wanted distance, so its origin is returned.
    if (std::fabs(along) < 1e-9f) return r.origin;
    return r.getPoint((screen.z - start) / along);
}

KESTREL_BEHAVIOUR(Camera, "Camera", [](auto& t) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("aspectOverride", &Camera::aspectOverride);
    t.field("clearToColor", &Camera::clearToColor);
    t.field("backgroundColor", &Camera::backgroundColor);
});

} // namespace kestrel
