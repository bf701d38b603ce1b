// Places the aircraft's centre of mass at this object's position, every frame. The object is a
// direct child of the aircraft root, so its local position is in the body's own frame.
#pragma once

#include "flight/AircraftAttachment.h"

namespace kestrel {

class SceneObject;

class CenterOfGravity : public AircraftAttachment {
  public:
    /// The root of this object's tree, found at start.
    SceneObject* Parent = nullptr;

    void onStart() override;
    void onFrame() override;
};

} // namespace kestrel
