// A one-off burst of particles (fire, smoke, spray, sparks) drawn as one mesh of quads. `count`
// particles are born at the object's world position over `emitTime` seconds of game time, leave in
// a cone around `direction`, slow by drag, fall by gravity (a negative gravity lifts hot smoke), grow
// from startSize to endSize and show the cells of a flip-book sheet from birth to end, so the sheet's
// frames carry the colour and fade. Quads face the camera, lie flat on the ground (`flat`), or are
// stretched along their motion (`stretch`, for streaks). When the last particle has ended, the
// behaviour's object is destroyed, so a spawned effect frees itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/data/AssetStore.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderComponent.h"

namespace kestrel {

class ParticleBurst : public RenderComponent {
  public:
    /// The most particles one burst holds (a larger count is cut to it).
    static constexpr int kMaxParticles = 256;

    /// Drawn with this material; its main texture is the flip-book sheet.
    Asset<Material> material;
    /// Cells of the sheet across and down; frames are read left to right, top row first.
    int columns = 1;
    int rows = 1;
    /// Cells used (0: all columns × rows).
    int frames = 0;
    /// Each particle keeps one cell, picked at birth, for its whole life (debris) instead of
    /// stepping through the sheet.
    bool randomFrame = false;
    /// Particles in the burst.
    int count = 16;
    /// Seconds of game time before the first particle is born.
    float startDelay = 0.0f;
    /// Seconds over which the particles are born, evenly (0: all at once).
    float emitTime = 0.0f;
    /// Seconds each particle lives, picked between the two.
    float lifeMin = 1.0f;
    float lifeMax = 2.0f;
    /// Speed at birth, metres per second, picked between the two.
    float speedMin = 1.0f;
    float speedMax = 4.0f;
    /// Mean direction of travel (world); particles leave within spreadDegrees of it.
    Vec3 direction{0, 1, 0};
    /// Half-angle of the cone of directions, degrees (180: every way).
    float spreadDegrees = 45.0f;
    /// Birth positions lie within this distance of the object (metres), flattened by `radiusScale`.
    float radius = 0.0f;
    Vec3 radiusScale{1, 1, 1};
    /// Downward acceleration, metres per second squared (negative: rises).
    float gravity = 0.0f;
    /// Fraction of the velocity lost per second (1/s).
    float drag = 0.0f;
    /// Width across at birth and at the end of life, metres; each particle's size varies by ±sizeJitter.
    float startSize = 1.0f;
    float endSize = 2.0f;
    float sizeJitter = 0.25f;
    /// Turning of camera-facing and flat quads, up to this many degrees per second either way.
    float spinDegrees = 0.0f;
    /// Flat quads in the horizontal plane (foam on water, scorch) instead of camera-facing ones.
    bool flat = false;
    /// Streaks: quads stretched along their motion by this many seconds of travel (0: none).
    float stretch = 0.0f;
    /// Seed of the burst's random numbers (the same seed gives the same burst).
    int seed = 1;
    /// Destroy the object once every particle has ended.
    bool destroyWhenDone = true;

    void onStart() override;
    void onFrame() override;
    void submit(FrameBuilder& builder) override;

    /// Particles alive now.
    int liveCount() const;
    /// Particles born so far.
    int bornCount() const { return born_; }
    /// True once every particle has been born and has ended.
    bool finished() const;
    /// Seconds since the burst started.
    float age() const { return age_; }
    /// The mesh drawn in the last frame (null before the first or when nothing was alive).
    std::shared_ptr<const Mesh> drawnMesh() const { return mesh_; }

  private:
    struct Particle {
        Vec3 position, velocity;
        float age = 0, life = 1;
        float size = 1, angle = 0, spin = 0;
        int cell = 0;
        bool alive = false;
    };
    float random01();
    void birth(Particle& p);
    int total() const;

    std::vector<Particle> particles_;
    int born_ = 0;
    float age_ = 0.0f;
    uint32_t rng_ = 1;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<uint32_t> indices_;
    std::vector<int> order_;
    std::shared_ptr<const Material> drawMaterial_;
    const Material* drawSource_ = nullptr;
};

} // namespace kestrel
