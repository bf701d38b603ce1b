// Ghost flights. `GhostRecorder` samples the player's aeroplane at a fixed rate of level-clock time
// while the clock runs; the result screen saves the run as the level's ghost when it is a new best.
// `GhostFlight` flies the saved best run of the level and plane beside the player: a see-through copy
// of the same aeroplane's model (propellers and control surfaces moving), interpolated between samples,
// with no physics, no colliders and no sound. Both sit on the level's objectives beside its LevelClock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gamestate/GhostTrack.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class ControlSurface;
class Engine;
class LevelClock;
class MeshRenderer;
class SceneObject;

/// The preference key that switches ghosts off (1) or on (0 or absent).
inline constexpr const char* kGhostsOffKey = "GhostsOff";

class GhostRecorder : public Behaviour {
  public:
    /// The run recorded last in this process: the level's own while it runs, then kept for the result
    /// screen (which saves it) and for replays.
    static inline std::shared_ptr<GhostTrack> lastTrack;

    void onStart() override;
    void onFrame() override;

  private:
    LevelClock* clock_ = nullptr;
    SceneObject* plane_ = nullptr;
    std::vector<ControlSurface*> surfaces_;
    std::vector<Engine*> engines_;
    std::shared_ptr<GhostTrack> track_;
    // The pose at the end of the previous frame, so a sample lands exactly on its instant.
    double prevTime_ = -1.0;
    GhostSample prev_;
    std::vector<float> prevDeflections_, prevRpm_;
    bool done_ = false;
};

class GhostFlight : public Behaviour {
  public:
    /// The ghost's opacity (0..1).
    float Opacity = 0.35f;
    /// Within this distance of the camera (m) the ghost is not drawn, and it fades in over FadeRange
    /// beyond it, so one flying the same line as the player does not fill the player's view.
    float HideWithin = 5.0f;
    float FadeRange = 15.0f;

    /// The copy of the aeroplane, once built (null without a ghost).
    SceneObject* ghost() const { return root_; }
    bool hasTrack() const { return track_ != nullptr; }
    /// Flies `track` with a copy of `plane`'s model at `opacity` (a replay: 1) instead of the saved ghost.
    void play(std::shared_ptr<const GhostTrack> track, SceneObject& plane, float opacity);

    void onStart() override;
    void onFrame() override;

  private:
    struct Hinge {
        SceneObject* object = nullptr;
        Quat rest;
        Vec3 axis;
    };
    struct Propeller {
        SceneObject* pivot = nullptr;
        SceneObject* slow = nullptr;
        SceneObject* fast = nullptr;
        Vec3 axis{0, 0, 1};
        float fastAbove = 300.0f;
    };
    void build(SceneObject& plane);

    LevelClock* clock_ = nullptr;
    std::shared_ptr<const GhostTrack> track_;
    SceneObject* root_ = nullptr;
    std::vector<Hinge> hinges_;
    // The copy's renderers and their own alpha, for the fade near the camera.
    std::vector<std::pair<MeshRenderer*, float>> renderers_;
    float shownFade_ = 1.0f;
    std::vector<Propeller> propellers_;
    bool tried_ = false;
};

} // namespace kestrel
