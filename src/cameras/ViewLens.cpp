/*
 * Gives the views their shared lookups and lens handling. The lookups go through the view's object
 * or context on each call and keep nothing, so callers test the result for null each time. A view
 * typically adjusts its own camera first and then copies that lens to the main camera.
 */
#include "cameras/ViewLens.h"

#include "flight/Aircraft.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel::views {

Camera* ownCamera(const Behaviour& view) {
    return view.object().getBehaviour<Camera>();
}

Camera* mainCamera(const Behaviour& view) {
    return Camera::main(view.context());
}

// Looks on the root object itself, so an Aircraft placed lower in the tree is not considered here.
Aircraft* rootAircraft(const Behaviour& view) {
    return view.object().root().getBehaviour<Aircraft>();
}

void copyLens(const Camera& from, Camera& to) {
    to.fieldOfView = from.fieldOfView;
    to.nearClipPlane = from.nearClipPlane;
    to.farClipPlane = from.farClipPlane;
}

void zoomAndClamp(const Behaviour& view, Camera& own, const std::string& zoomAxis, float zoomSpeed,
                  float minFov, float maxFov) {
    const Context& ctx = view.context();
    // A positive axis narrows the lens: an input of 0.5 at speed 100 over 0.02 s takes off 1
    // degree.
    if (!zoomAxis.empty()) own.fieldOfView -= ctx.input.axis(zoomAxis) * zoomSpeed * ctx.clock.deltaTime();
    // Lower bound first, so that a MinFOV above MaxFOV in scene data ends at MaxFOV instead of
    // being undefined.
    if (own.fieldOfView < minFov) own.fieldOfView = minFov;
    if (own.fieldOfView > maxFov) own.fieldOfView = maxFov;
}

} // namespace kestrel::views
