// The ground of a level, made at load from a few numbers instead of stored heights: gentle noise,
// named hills (negative ones are lakes or valleys), an optional sea beyond a shore line, and a strip
// kept flat at height 0 for the runway. It builds the drawn mesh (centred on the object), the matching
// static height-field collider and a picture coloured by height (sand, grass, rock, snow) so every
// level can have its own look from its palette. Given the level's water, it also hands the water a map
// of how deep the ground lies under it, for the shallow band and the foam along the shore.
#pragma once

#include <memory>
#include <vector>

#include "math/Color.h"
#include "math/Vec2.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

template <class S> class StructBuilder;
class MeshRenderer;
class Texture;
struct HeightFieldData;

struct TerrainHill {
    /// Centre on the ground, world x and z relative to the terrain object (metres).
    Vec2 centre{0, 0};
    /// Distance at which the hill has fallen to 1/e of its height (metres).
    float radius = 300.0f;
    /// Metres; negative digs a basin.
    float height = 50.0f;
    static void reflect(StructBuilder<TerrainHill>& b);
};

class LevelTerrain : public Behaviour {
  public:
    /// Extent along x and z (metres) and samples per side.
    Vec2 size{6000, 6000};
    int samples = 161;
    /// Height of the open ground (metres) and the amplitude and feature size of its noise.
    float baseHeight = 2.0f;
    float noiseHeight = 12.0f;
    float noiseScale = 500.0f;
    int seed = 1;
    std::vector<TerrainHill> hills;
    /// The sea: beyond the line through seaPoint across seaDirection (pointing out to sea) the ground
    /// falls by seaDepth over shoreWidth metres. A zero direction means no sea.
    Vec2 seaPoint{0, 0};
    Vec2 seaDirection{0, 0};
    float seaDepth = 30.0f;
    float shoreWidth = 250.0f;
    /// The runway strip, flat at height 0: centre, half extents (metres) and the blend around it.
    Vec2 flatCentre{0, 450};
    Vec2 flatHalfSize{60, 650};
    float flatBlend = 200.0f;
    /// The picture's colours: shore (below sandHeight), grass, rock (from rockHeight) and snow
    /// (from snowHeight). Heights in metres.
    Color sandColor{0.76f, 0.70f, 0.52f, 1};
    Color grassColor{0.30f, 0.48f, 0.20f, 1};
    Color rockColor{0.45f, 0.42f, 0.38f, 1};
    Color snowColor{0.95f, 0.96f, 0.98f, 1};
    float sandHeight = 3.0f;
    float rockHeight = 120.0f;
    float snowHeight = 260.0f;
    /// Pixels per side of the picture.
    int textureSize = 512;
    /// The level's water surface (a Water material); its height is the renderer's object's. Optional.
    MeshRenderer* water = nullptr;
    /// Ground this far (metres) or more below the water's surface counts as deep in the shore map.
    float shoreDepth = 8.0f;
    /// Pixels per side of the shore map.
    int shoreMapSize = 256;

    /// Ground height (metres, terrain frame) at x, z of the terrain frame.
    float heightAt(float x, float z) const;
    /// A height (metres, terrain frame) that heightAt(x, z) never exceeds, from the samples stored
    /// at load and a bound on how steep the ground can be between them (cell by cell): a cheap first look for
    /// checks that only need to know the ground is well below. Infinite off the grid or before load.
    float heightBound(float x, float z) const;

    void onLoad() override;

  private:
    std::shared_ptr<Texture> paint(const std::vector<float>& heights, int samples) const;
    /// Red: depth of the ground under waterY (terrain frame, metres) over shoreDepth, 0 to 1.
    std::shared_ptr<Texture> shoreMap(const std::vector<float>& heights, int samples, float waterY) const;
    /// The largest slope heightAt can have anywhere (metres per metre), from the settings.
    float maxSlope() const;
    /// The largest slope heightAt can have within the rectangle x0..x1, z0..z1 of the terrain frame:
    /// each part counts only where it is not flat (a hill by its distance, the shore in its band,
    /// the runway's blend in its ring).
    float slopeWithin(float x0, float z0, float x1, float z1) const;

    std::shared_ptr<const HeightFieldData> grid_;
    float slope_ = 0.0f;
    /// slopeWithin for each cell of the grid (row by row), no more than slope_.
    std::vector<float> cellSlopes_;
};

} // namespace kestrel
