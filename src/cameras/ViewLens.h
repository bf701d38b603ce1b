// What the aircraft's views share: the view's own camera (it only holds the lens), the scene's main
// camera that the active view places, and the aircraft at the root of the view's scene tree.
#pragma once

#include <string>

namespace kestrel {

class Aircraft;
class Behaviour;
class Camera;

namespace views {

/// The camera on the view's own object, or null.
Camera* ownCamera(const Behaviour& view);
/// The scene's main camera, or null when the scene has none.
Camera* mainCamera(const Behaviour& view);
/// The Aircraft on the root object of the view's scene tree, or null.
Aircraft* rootAircraft(const Behaviour& view);
/// Field of view, near and far clip planes from `from` onto `to`.
void copyLens(const Camera& from, Camera& to);
/// Narrows the own camera's field of view by the zoom axis (degrees per unit per second) when an axis
/// is named, then clamps it into [minFov, maxFov].
void zoomAndClamp(const Behaviour& view, Camera& own, const std::string& zoomAxis, float zoomSpeed,
                  float minFov, float maxFov);

} // namespace views
} // namespace kestrel
