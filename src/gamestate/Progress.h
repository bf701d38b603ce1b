// The rules of saved progress shared by the level pages, the plane page and the result screens:
// which levels and planes are open for a stored "LevelsUnlock1", banking a level's score into the
// saved total and raising the unlocked level. Writes go straight to the preference store.
#pragma once

#include <string>

namespace kestrel {

class PrefsStore;

namespace progress {

/// Level 1 is always open; level N (2 to 10) when the stored unlocked level is greater than N - 1.
/// Stored values are used as read: above 10 every level is open.
bool levelOpen(int storedUnlocked, int level);

/// Planes 1 and 2 are always available; 3, 4 and 5 may be picked when the stored unlocked level is
/// greater than 2, 3 and 4.
bool planePickAccepted(int storedUnlocked, int plane);
/// The lock picture of plane 3, 4 or 5 goes when the stored unlocked level is greater than 3, 5 or 7
/// (a stricter test than the pick's). Planes 1 and 2 have no lock: true.
bool planeLockRemoved(int storedUnlocked, int plane);

/// a + b, held at INT_MAX or INT_MIN instead of overflowing.
int saturatingAdd(int a, int b);

/// A result screen opens: adds MenuPage::lvlscore to the stored total score (saturating at the largest
/// int) and reads the total back into MenuPage::totalscore.
void bankLevelScore(PrefsStore& prefs);
/// Stores MenuPage::currentLevel as the unlocked level when it is higher than the stored one.
void raiseUnlockedLevel(PrefsStore& prefs);

/// The two spellings of a level's scene name: "LEVEL3" (level page) and "level3" (retry, pause page,
/// three-dimensional menu). Scene names resolve without regard to case, so both reach the same scene.
std::string levelSceneName(int level);
std::string levelSceneNameLower(int level);

} // namespace progress
} // namespace kestrel
