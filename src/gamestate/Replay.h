// Replays of the run just flown. The REPLAY button of a result screen keeps the run's recording and
// loads its level again in replay mode: the `ReplayDirector` on the level's objectives switches the
// level's play off (aeroplanes, rings' scoring, crash checks, the flying screen), flies the recording
// as the aeroplane's own model and films it with a fly-by, a tower and a chase view (the camera button
// or key cycles them; Enter or Space held plays it four times as fast, and the rings go as it passes
// them). BACK (or the pause key) returns to the result screen, which then shows what it showed without
// banking anything again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gamestate/GhostTrack.h"
#include "gamestate/LevelRecords.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Camera;
class GhostFlight;
class LevelClock;
class ScreenText;
class SceneObject;

namespace replay {

/// What the result screen showed of the run, for its return.
struct Shown {
    bool hasRun = false;
    records::Outcome outcome;
    records::Medal medal = records::Medal::None;
};

struct Request {
    std::shared_ptr<const GhostTrack> track;
    /// The result scene to go back to.
    std::string resultScene;
    Shown shown;
    /// Set from the REPLAY button until the level's replay director has started.
    bool playing = false;
    /// Set from BACK until the result screen has opened again.
    bool returning = false;
};

/// The one request of this process.
Request& request();
/// Whether the level being started is a replay.
inline bool playing() {
    return request().playing;
}
/// A result screen opening: true (once) when it is the return from a replay, so it banks nothing.
bool takeReturn();
/// Starts a replay of `track` from the result scene `resultScene`; false when there is nothing to play.
bool start(const Context& context, std::shared_ptr<const GhostTrack> track, std::string resultScene);
/// Leaves the replay for the result screen.
void finish(const Context& context);

} // namespace replay

/// On a result screen's REPLAY button: plays the run just flown.
class ReplayButton : public Behaviour {
  public:
    /// The scene to come back to: the result screen the button is on.
    std::string ResultScene = "LevelComplete";
    void onPressed() override;
};

class ReplayDirector : public Behaviour {
  public:
    enum class View { FlyBy, Tower, Chase };

    /// Texts of the replay's own overlay (optional): the title with the time, and the two buttons.
    ScreenText* TitleText = nullptr;
    ScreenText* CameraText = nullptr;
    ScreenText* BackText = nullptr;

    View view() const { return view_; }
    void nextView();

    void onStart() override;
    void onFrame() override;

  private:
    void placeCamera(double t);

    LevelClock* clock_ = nullptr;
    GhostFlight* flight_ = nullptr;
    std::shared_ptr<const GhostTrack> track_;
    View view_ = View::FlyBy;
    Vec3 towerPoint_{0, 0, 0};
    Vec3 flyByPoint_{0, 0, 0};
    double flyByUntil_ = -1.0;
    double endedAt_ = -1.0;
    bool active_ = false;
    bool fast_ = false;
    /// The level's rings still standing in the replay.
    std::vector<SceneObject*> rings_;
    /// How near (m) the aeroplane's origin passes a ring's centre when it flies through it.
    static constexpr float kRingReach = 8.0f;
    static constexpr float kFastForward = 4.0f;
};

} // namespace kestrel
