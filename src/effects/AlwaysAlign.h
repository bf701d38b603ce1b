// Two aligners that apply an Align operation every frame between a source and a destination object
// set in scene data.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class AlwaysAlignBase : public Behaviour {
  public:
    SceneObject* _srcObject = nullptr;
    SceneObject* _dstObject = nullptr;

    void onStart() override;
};

/// Keeps the destination's forward axis on the source's.
class AlwaysAlignDirection : public AlwaysAlignBase {
  public:
    void onFrame() override;
};

/// Keeps the destination facing away from the source.
class AlwaysAlignUsingPosition : public AlwaysAlignBase {
  public:
    void onFrame() override;
};

} // namespace kestrel
