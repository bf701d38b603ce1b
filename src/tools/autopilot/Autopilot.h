// The autopilot: flies the level's active aeroplane ("Player") from the runway through the remaining
// targets, using nothing but the aeroplane's own input controllers switched to their manual source
// (elevator, ailerons, rudder and the throttle button), as a player's thumbs would.
//
// One pilot flies the whole fleet by reading each aeroplane's own data: the stall speed from its
// mass, the area of its lifting wings and their sections' best lift coefficient, and from that the
// rotation speed and the speed band it holds with the throttle latch. It takes the rings in the
// order of their names, each along its approach line (through the ring along its facing): the bank
// is that of the arc to a point running ahead on the line, and the ring itself once it is closer
// than that point. Before a bank is flown its path over the next seconds is checked against the
// explosive objects (by their height range) and against ground too steep to climb over; a clear
// bank near the wanted one is taken instead when it is not clear. A missed ring is flown past for
// a few turning radii, then approached again.
//
//     Autopilot pilot(engine, std::cout);
//     pilot.begin({.scene = "LEVEL3", .plane = 2});   // sets the level and plane, loads the scene
//     while (!pilot.finished()) engine.runFrame(1.0f / 60.0f);
//     pilot.result();                                   // won or not, why, game time and score
// A level reached through the menus is flown as it is with attach() instead of begin().
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class HostEngine;

struct AutopilotOptions {
    /// Level scene, "LEVEL1" to "LEVEL10" (any letter case); its number becomes MenuPage.currentLevel.
    std::string scene = "LEVEL1";
    /// 1 to 5; becomes MenuPage.planenumber.
    int plane = 1;
    /// Game seconds after which the run gives up.
    double timeLimit = 900.0;
};

struct AutopilotResult {
    bool finished = false;
    bool won = false;
    /// The result scene that loaded ("LevelComplete", "Gamewins", "LevelFail"), if any.
    std::string resultScene;
    /// Why the run did not win (crash, time limit, a scene that failed to load).
    std::string reason;
    /// Game seconds from the level's load to the result scene (or to the end of the run).
    double gameTime = 0.0;
    int score = 0;
    int targetsTaken = 0;
};

class Autopilot {
  public:
    /// Prints each target as it is taken, and the outcome, to `out`.
    Autopilot(HostEngine& engine, std::ostream& out);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    /// Sets the level and plane statics and asks for the level scene; false (with the reason in the
    /// result) when the scene name is no level.
    bool begin(const AutopilotOptions& options);
    /// Flies the level scene that is already loaded (reached through the menus, with the level and
    /// plane they chose) without loading it again; false (with the reason in the result) when the
    /// current scene is no level.
    bool attach();
    bool finished() const;
    const AutopilotResult& result() const;

    /// The level number in a level scene name ("LEVEL7", "level7" -> 7); 0 when it is none.
    static int levelNumber(const std::string& scene);

  private:
    struct State;
    std::shared_ptr<State> s_;
    int loadListener_ = 0;
    int frameListener_ = 0;
};

/// The whole program: `kestrel --autopilot [--scene LEVELn] [--plane P]`. Headless it runs as fast
/// as the frames can be computed and returns 0 when the level is won, 1 otherwise; in a window it is
/// a demo at real speed that goes on into the result screen until the player quits.
int runAutopilot(HostEngine& engine, const AutopilotOptions& options, float frameDt, bool headless,
                 std::ostream& out);

} // namespace kestrel
