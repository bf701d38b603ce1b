// The "Stuck? RETRY" prompt of a level. When the flown aeroplane (tagged "Player") has come to rest
// off the runway, or lies overturned (on its back or side, barely moving), for StuckSeconds of game time, a
// small button shows; a press on it, or "Submit" (Enter), reloads the level as the pause page's retry does.
// It hides again as soon as the aeroplane moves or is upright on the runway, while the pause page is open,
// and after a crash (the level-failed screen follows that on its own).
//
//     {"name": "StuckPrompt", "behaviours": [{"type": "ScreenImage", ...}, {"type": "StuckPrompt"}],
//      "children": [{"name": "StuckLabel", "behaviours": [{"type": "ScreenText", "text": "Stuck? RETRY"}]}]}
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class LevelFail;
class RigidBody;
class ScreenImage;
class ScreenText;

class StuckPrompt : public Behaviour {
  public:
    /// Seconds of game time the aeroplane must stay stuck before the prompt shows.
    float StuckSeconds = 5.0f;
    /// Below this speed (m/s) and turn rate (rad/s) the aeroplane is at rest.
    float RestSpeed = 0.5f;
    float RestTurnRate = 0.5f;
    /// An overturned aeroplane slower than this (m/s) is stuck whatever it turns: one on its back may
    /// rock on its fin and wing for a long while, and it cannot fly from there anyway.
    float OverturnedSpeed = 2.0f;
    /// Overturned: the aeroplane's up axis has less than this upward part (0.5: banked or pitched
    /// beyond 60 degrees; on its back it is negative).
    float UprightMinimum = 0.5f;
    /// The runway (found by the name "Runway" when unset) and its half width and half length (m),
    /// along its own x and z.
    SceneObject* Runway = nullptr;
    float RunwayHalfWidth = 15.0f;
    float RunwayHalfLength = 650.0f;
    /// Game seconds the aeroplane has been stuck so far.
    float stuckTime = 0.0f;

    void onStart() override;
    void onFrame() override;
    bool shown() const { return shown_; }

  private:
    bool stuckNow() const;
    void show(bool shown);
    void retry();

    bool shown_ = false;

    /// What the checks look at, found again only when the scene's tree changes or another object
    /// carries the aeroplane's tag: its body, the crash flags in it and the prompt's own pictures
    /// (each in tree order, active or not; the checks take the active ones, as a search would).
    void refresh(const SceneObject* plane) const;
    mutable std::uint64_t seenVersion_ = ~std::uint64_t{0};
    mutable const SceneObject* seenPlane_ = nullptr;
    mutable const RigidBody* body_ = nullptr;
    mutable std::vector<const LevelFail*> fails_;
    mutable ScreenImage* button_ = nullptr;
    mutable std::vector<ScreenText*> texts_;
};

} // namespace kestrel
