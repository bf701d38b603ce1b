/*
 * Turns the lens fields of a camera or a projector into matrices through one shared helper, which
 * replaces unusable aspect, clip and angle values first.
 */
#include "platform/render/RenderFrame.h"

#include <algorithm>

namespace kestrel {

namespace {
Mat4 lens(bool ortho, float fov, float size, float aspect, float nearClip, float farClip) {
    const float a = aspect > 0 ? aspect : 16.0f / 9.0f;
    const float n = std::max(nearClip, 1e-4f);
    // With both clips at 0, n becomes 0.0001 and f 0.0011, so the depth range keeps some width.
    const float f = std::max(farClip, n + 1e-3f);
    if (ortho) return Mat4::ortho(-size * a, size * a, -size, size, n, f);
    return Mat4::perspective(std::clamp(fov, 0.01f, 179.9f), a, n, f);
}
} // namespace

Mat4 CameraView::projection() const {
    return lens(orthographic, fieldOfView, orthographicSize, aspect, nearClip, farClip);
}

Mat4 ProjectorDesc::worldToProjectorClip() const {
    return lens(orthographic, fieldOfView, orthographicSize, aspect, nearClip, farClip) *
           Mat4::view(position, rotation);
}

} // namespace kestrel
