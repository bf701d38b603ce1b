// Greys a level tile while its lock picture shows: the page behaviours switch the locks on and off
// from the stored progress, and the tile follows, so a locked level reads as locked at a glance and
// not only by its small padlock.
#pragma once

#include "math/Color.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

class LockedTileTint : public Behaviour {
  public:
    /// The tile's lock picture (a child); no lock means the tile is always open.
    SceneObject* lockPicture = nullptr;
    /// The tile's colour while locked; open tiles keep the colour they were loaded with.
    Color lockedColor{0.47f, 0.51f, 0.55f, 1.0f};

    void onStart() override;
    void onFrame() override;

  private:
    Color openColor_{1, 1, 1, 1};
};

} // namespace kestrel
