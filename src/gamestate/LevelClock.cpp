#include "gamestate/LevelClock.h"

#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "platform/scene/Context.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

void LevelClock::onStart() {
    lastRun = records::Run{MenuPage::currentLevel, MenuPage::planenumber, 0.0, false};
    elapsed_ = 0.0;
    started_ = stopped_ = false;
}

void LevelClock::onFrame() {
    const Clock& clock = context().clock;
    if (stopped_) return;
    // The clock starts with the first frame in which game time moves: a level opened frozen behind its
    // help card starts when the card is closed. Game time does not move while paused, so pauses never
    // count.
    if (!started_) {
        if (clock.deltaTime() <= 0.0f) return;
        started_ = true;
        startTime_ = clock.timePrecise() - clock.deltaTime();
    }
    elapsed_ = clock.timePrecise() - startTime_;
    const LevelTargetmanager* manager = LevelTargetmanager::instance;
    if (manager && manager->LevelTarget > 0 && LevelTargetmanager::TargetsFinished >= manager->LevelTarget) {
        stopped_ = true;
        lastRun = records::Run{MenuPage::currentLevel, MenuPage::planenumber, elapsed_, true};
    }
}

void LevelClock::onGui() {
    if (ClockText) ClockText->setText(records::formatTime(elapsed_));
}

KESTREL_BEHAVIOUR(LevelClock, "LevelClock", [](auto& t) { t.field("ClockText", &LevelClock::ClockText); });

} // namespace kestrel
