// Names of the keys under which the preference store keeps the player's progress. Every reader and
// writer of the three progress keys goes through the GameEnums fields, never a literal of its own.
//   int unlocked = prefs.getInt(GameEnums::TotalUnlockedLevs);
#pragma once

namespace kestrel {

struct GameEnums {
    /// Int: total score over all finished levels.
    static constexpr const char* Totalscore = "TotalScores";
    /// Int: highest level number the player may start (0 and 1 both open only level 1; 11 after the
    /// game is won). Never decreases.
    static constexpr const char* TotalUnlockedLevs = "LevelsUnlock1";
    /// Int: number of unlocked planes (3, 4 or 5), recorded when the plane page opens.
    static constexpr const char* Totalflights = "TotalFlightsss";
};

/// The other keys the game reads or writes, spelled exactly as saved games hold them.
namespace prefkeys {
/// String: the sound switch, "true" or "false".
inline constexpr const char* kMuteOn = "muteon";
/// Int: written as 3 by the pause menu's retry, read by nobody.
inline constexpr const char* kHealth = "health";
/// Int: first-start marker, 1 once the game has started before.
inline constexpr const char* kIsFirstTime = "isFirstTime";
/// Int: read for one debug line of the level objectives; nothing writes it, so it reads 0. The key
/// starts with a horizontal tab.
inline constexpr const char* kTabCurrentLevel = "\tMenuPage.currentLevel";
} // namespace prefkeys

} // namespace kestrel
