// The level page's medals: under each open level's tile, the best medal won on it with the selected
// aeroplane (and the best time), read from the saved best times and the medal table. A tile's badge is
// a three-dimensional text named "Medal" among the tile's children; tiles without one are skipped.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

class LevelMedalBadges : public Behaviour {
  public:
    /// The object whose children "level1" ... "level10" are the level tiles.
    SceneObject* Tiles = nullptr;

    void onStart() override;
    /// Writes every badge again (the page calls it when it opens).
    void refresh();
};

} // namespace kestrel
