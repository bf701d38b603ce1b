// The soak: one long headless run that plays the game as a player would, again and again, to find
// what only shows over time (memory that grows, objects used after their scene ended, leaks at the
// end). Each pass starts the game from its first scene, visits the settings and store pages, and
// plays every listed level through the flat menus with the autopilot at the controls; buttons are
// pressed by pointer where the camera shows them, once they have come to rest. The resident memory
// at the end of each pass is compared with the first pass's. Each pass ends with one more level
// through the three-dimensional menu.
//
//     SoakReport report = runSoak(engine, {.passes = 2, .levels = {1, 2}}, std::cout);
//     report.ok();   // every level won, every page reached, memory within the bound
#pragma once

#include "platform/log/Result.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

class HostEngine;

struct SoakOptions {
    int passes = 2;
    /// Level numbers, 1 to 10, played in this order each pass.
    std::vector<int> levels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    /// The aeroplane picked on the plane page, 1 to 5 (it must be open; plane 1 always is).
    int plane = 1;
    /// Ends each pass with the first listed level once more, through the three-dimensional menu
    /// (switched on on the settings page).
    bool threeDimensionalMenu = true;
    /// Frame duration, seconds.
    float frameDt = 1.0f / 60.0f;
    /// Largest rise of the resident memory at the end of a later pass over the first pass's, as a
    /// fraction (0.05: 5 %).
    double residentGrowthLimit = 0.05;
};

struct SoakLevelRun {
    int level = 0;
    bool won = false;
    std::string resultScene;
    double gameSeconds = 0.0;
    double wallSeconds = 0.0;
    int score = 0;
};

struct SoakPass {
    std::vector<SoakLevelRun> levels;
    /// Resident memory back on the title page at the end of the pass, once the allocator has handed
    /// its free pages back, kibibytes.
    long residentKb = 0;
    /// What the game holds from the allocator then, kibibytes.
    long heapKb = 0;
    /// The highest resident memory sampled during the pass's levels, kibibytes.
    long levelPeakKb = 0;
    double wallSeconds = 0.0;
};

struct SoakReport {
    std::vector<SoakPass> passes;
    /// Everything that went wrong, one line each: a page that did not come, a level not won, memory
    /// over the bound.
    std::vector<std::string> faults;
    bool ok() const { return faults.empty() && !passes.empty(); }
    /// Rise of the last pass's resident memory over the first's, as a fraction (0 with one pass).
    double residentGrowth() const;
    /// One row per pass: levels won, wall time, resident memory at the end and the peak in a level.
    std::string table() const;
};

/// Plays the passes on an engine that init() has opened (headless). Progress goes into the engine's
/// data folder, with every level opened first so that any list of levels can be played: give it a
/// folder of its own (SoakDataFolder), never the player's. Prints each step to `out`.
SoakReport runSoak(HostEngine& engine, const SoakOptions& options, std::ostream& out);

/// "1,2,5" or "1-10" or "3,7-9": level numbers from 1 to 10, or the reason they are not.
Result<std::vector<int>> parseLevelList(const std::string& text);

/// A fresh folder under the system's temporary folder for a soak's saved progress, removed with
/// everything in it when this goes.
class SoakDataFolder {
  public:
    SoakDataFolder();
    ~SoakDataFolder();
    SoakDataFolder(const SoakDataFolder&) = delete;
    SoakDataFolder& operator=(const SoakDataFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace kestrel
