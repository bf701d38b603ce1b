// Time trials: the best time of each level with each aeroplane, kept in the preference store beside the
// progress keys (never in them), and the medal a time earns against the autopilot's own time for that
// level and aeroplane. The autopilot's times live in assets/data/autopilot-times.json, written by
// scripts/medal-times.sh from the autopilot matrix.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/AssetStore.h"

namespace kestrel {

class PrefsStore;

namespace records {

/// One run of a level as the level clock saw it.
struct Run {
    int level = 0;
    int plane = 0;
    /// Game seconds from the first frame the player could fly to the last target.
    double seconds = 0.0;
    /// Set when the last target was taken; a failed or abandoned run stays false.
    bool finished = false;
};

/// "1:23.4": minutes, seconds and tenths (tenths cut, not rounded, so a shown time is never better
/// than the real one). Negative or non-finite times show "-:--.-".
std::string formatTime(double seconds);

/// The preference key of a best time: "BestTime_L3_P2". Milliseconds, as an integer.
std::string bestTimeKey(int level, int plane);
/// The saved best time in seconds, or a negative value when there is none (or it is not positive).
double bestTime(const PrefsStore& prefs, int level, int plane);

/// What a result screen shows of a finished run.
struct Outcome {
    double seconds = 0.0;
    /// The best time after this run (this run's own time when it is the first or a new best).
    double best = -1.0;
    bool newBest = false;
};
/// Saves the run's time when it beats the saved best (or there is none). Times past the integer range
/// of milliseconds saturate, so a very long run is still saved as the longest time.
Outcome bankRun(PrefsStore& prefs, const Run& run);

// --- Medals -----------------------------------------------------------------------------------------

enum class Medal { None, Bronze, Silver, Gold };

/// The one rule for medals, as factors of the autopilot's time for the same level and aeroplane:
/// gold within 0.95 of it, silver within 1.15, bronze within 1.5.
struct MedalRule {
    static constexpr double kGold = 0.95;
    static constexpr double kSilver = 1.15;
    static constexpr double kBronze = 1.5;
};

/// The medal `seconds` earns against `autopilotSeconds` (None when either is not positive).
Medal medalFor(double seconds, double autopilotSeconds);
/// "GOLD", "SILVER", "BRONZE" or "" for none.
const char* medalName(Medal medal);

/// The autopilot's game time per level (1-10) and aeroplane (1-5); 0 where unknown.
struct MedalTable {
    std::array<std::array<double, 5>, 10> autopilotSeconds{};
    double reference(int level, int plane) const;
    Medal medal(int level, int plane, double seconds) const {
        return medalFor(seconds, reference(level, plane));
    }
};

/// Where the table lives in the assets folder.
inline constexpr const char* kMedalTablePath = "data/autopilot-times.json";

/// The table from the assets, or an empty one (no medals) with the fault logged once.
std::shared_ptr<const MedalTable> medalTable(AssetStore& assets);

} // namespace records

template <> struct AssetLoader<records::MedalTable> {
    static Result<Asset<records::MedalTable>> load(const std::filesystem::path& file, AssetStore&);
};

} // namespace kestrel
