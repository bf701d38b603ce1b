/*
 * Decides what a stored unlocked level opens, and writes the outcome of a level to the
 * preferences. The rule functions work only on the numbers passed in, while the two storing
 * functions also read MenuPage's static fields. Banking adds the level score again on every call,
 * so it belongs once per result; raising the unlocked level can be repeated without effect.
 */
#include "gamestate/Progress.h"

#include "gamestate/GameEnums.h"
#include "gamestate/MenuPage.h"
#include "platform/prefs/PrefsStore.h"

#include <climits>

namespace kestrel::progress {

bool levelOpen(int storedUnlocked, int level) {
    // With 3 stored, level 3 is open (3 > 2) and level 4 is not (3 > 3 fails).
    return level <= 1 || storedUnlocked > level - 1;
}

bool planePickAccepted(int storedUnlocked, int plane) {
    switch (plane) {
    case 1:
    case 2:
        return true;
    case 3:
        return storedUnlocked > 2;
    case 4:
        return storedUnlocked > 3;
    case 5:
        return storedUnlocked > 4;
    default:
        return false;
    }
}

bool planeLockRemoved(int storedUnlocked, int plane) {
    switch (plane) {
    case 1:
    case 2:
        return true;
    case 3:
        return storedUnlocked > 3;
    case 4:
        return storedUnlocked > 5;
    case 5:
        return storedUnlocked > 7;
    default:
        return false;
    }
}

int saturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells which
    // limit was passed.
    return b > 0 ? INT_MAX : INT_MIN;
}

void bankLevelScore(PrefsStore& prefs) {
    // The total stops at the largest int rather than wrapping round to a negative one.
    prefs.setInt(GameEnums::Totalscore,
                 saturatingAdd(prefs.getInt(GameEnums::Totalscore), MenuPage::lvlscore));
    MenuPage::totalscore = prefs.getInt(GameEnums::Totalscore);
}

void raiseUnlockedLevel(PrefsStore& prefs) {
    // The stored level never goes down here: with 5 stored, winning level 2 writes nothing.
    if (prefs.getInt(GameEnums::TotalUnlockedLevs) < MenuPage::currentLevel)
        prefs.setInt(GameEnums::TotalUnlockedLevs, MenuPage::currentLevel);
}

std::string levelSceneName(int level) {
    return "LEVEL" + std::to_string(level);
}
std::string levelSceneNameLower(int level) {
    return "level" + std::to_string(level);
}

} // namespace kestrel::progress
