#include "gamestate/LevelTargetmanager.h"

#include <string>

#include "gamestate/GameEnums.h"
#include "gamestate/MenuPage.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {
// Level 7 asks one fewer than levels 6 and 8 on purpose: its route is the tightest.
constexpr int kTargets[10] = {2, 4, 6, 10, 12, 14, 13, 14, 12, 15};
} // namespace

int LevelTargetmanager::targetForLevel(int level) {
    return level >= 1 && level <= 10 ? kTargets[level - 1] : 0;
}

LevelTargetmanager::~LevelTargetmanager() {
    if (instance == this) instance = nullptr;
}

void LevelTargetmanager::onStart() {
    instance = this;
    TargetsFinished = 0;
    LevelCompleted = false;
    // The key is never written, so this always reads 0; the "%d" is part of the line, not a format.
    const int stored = context().prefs ? context().prefs->getInt(prefkeys::kTabCurrentLevel) : 0;
    log::info("current level... %d" + std::to_string(stored));
    if (const int target = targetForLevel(MenuPage::currentLevel); target > 0) LevelTarget = target;
}

void LevelTargetmanager::onFrame() {
    if (TargetsFinished >= LevelTarget && !LevelCompleted) {
        LevelCompleted = true;
        // Game time: a paused game holds the end of the level too.
        invoke("FinishLevel", kFinishDelay);
    }
}

void LevelTargetmanager::onGui() {
    if (CounterText)
        CounterText->setText(std::to_string(TargetsFinished) + "/" + std::to_string(LevelTarget));
}

void LevelTargetmanager::FinishLevel() {
    context().scenes.load(MenuPage::currentLevel == 10 ? "Gamewins" : "LevelComplete");
}

KESTREL_BEHAVIOUR(LevelTargetmanager, "LevelTargetmanager", [](auto& t) {
    t.field("LevelTarget", &LevelTargetmanager::LevelTarget);
    t.field("CounterText", &LevelTargetmanager::CounterText);
    t.op("FinishLevel", &LevelTargetmanager::FinishLevel);
});

} // namespace kestrel
