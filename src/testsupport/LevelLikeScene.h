// A scene shaped like a game level, built in code for render tests, screenshots and the drawing
// benchmark: terrain around a runway, water, five aeroplanes of a few thousand triangles each,
// 30 rings to fly through, a sun with fog, a blob shadow under the aeroplane on the runway, and a
// HUD of nine pictures and three texts. Textures are drawn procedurally, so nothing is read from disk
// except the blob shadow's material.
#pragma once

#include <cstddef>

namespace kestrel {

class Scene;

struct LevelLikeSceneStats {
    std::size_t triangles = 0;
    int aeroplanes = 0;
    int rings = 0;
    int pictures = 0;
    int texts = 0;
};

/// Adds the level's objects to `scene`; the camera stands behind the aeroplane on the runway.
LevelLikeSceneStats buildLevelLikeScene(Scene& scene);

} // namespace kestrel
