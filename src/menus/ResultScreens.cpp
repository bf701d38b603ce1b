#include "menus/ResultScreens.h"

#include <string>

#include "gamestate/Ghosts.h"
#include "gamestate/LevelClock.h"
#include "gamestate/LevelRecords.h"
#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "gamestate/Replay.h"
#include "menus/MenuShared.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {

void bank(const Context& context) {
    if (context.prefs) progress::bankLevelScore(*context.prefs);
}

void raise(const Context& context) {
    if (context.prefs) progress::raiseUnlockedLevel(*context.prefs);
}

void show(WorldText* levelText, WorldText* totalText) {
    if (levelText) levelText->setText(std::to_string(MenuPage::lvlscore));
    if (totalText) totalText->setText(std::to_string(MenuPage::totalscore));
}

void display(const replay::Shown& shown, WorldText* runText, WorldText* bestText, WorldText* medalText) {
    if (!shown.hasRun) return;
    if (runText) runText->setText("TIME " + records::formatTime(shown.outcome.seconds));
    if (bestText) bestText->setText("BEST " + records::formatTime(shown.outcome.best));
    if (medalText) {
        std::string line = shown.medal == records::Medal::None
                               ? ""
                               : std::string(records::medalName(shown.medal)) + " MEDAL";
        if (shown.outcome.newBest) line += line.empty() ? "NEW BEST" : "  -  NEW BEST";
        medalText->setText(line);
    }
}

/// The time trial of the run that just ended: its time, the best for that level and plane (saved when
/// beaten, with the run as the new ghost) and the medal, shown when the level clock timed a finished run.
void showRun(const Context& context, WorldText* runText, WorldText* bestText, WorldText* medalText) {
    replay::Shown& shown = replay::request().shown;
    shown = {};
    const records::Run run = LevelClock::lastRun;
    if (!run.finished || !context.prefs) return;
    shown.hasRun = true;
    shown.outcome = records::bankRun(*context.prefs, run);
    // The best run becomes the level's ghost for this plane.
    const auto& track = GhostRecorder::lastTrack;
    // Not while saving is off for this run (a store the game may not write): nothing is written then.
    if (shown.outcome.newBest && context.prefs->savingOffReason().empty() && track &&
        track->level == run.level && track->plane == run.plane && track->samples.size() >= 2 &&
        !context.renderer.dataFolder().empty()) {
        track->seconds = run.seconds;
        if (Status saved = saveGhost(context.renderer.dataFolder(), *track); !saved.ok())
            log::warning(saved.error() + "; the run's ghost is not kept");
    }
    shown.medal = records::medalTable(context.assets)->medal(run.level, run.plane, run.seconds);
    display(shown, runText, bestText, medalText);
    // Shown once: entering the screen again (a test, a reload) does not bank the same run twice.
    LevelClock::lastRun.finished = false;
}

/// The game-won screen's buttons come in from behind (local z) without a scale.
void enterFromBehind(SceneObject* object, float delay) {
    if (object)
        Tweener::moveFrom(*object,
                          {.z = 15.0f, .time = 0.8f, .delay = delay, .ease = Ease::OutBack, .local = true});
}

} // namespace

// --- Level complete -----------------------------------------------------------------------------

Levelcomplete::~Levelcomplete() {
    if (obj == this) obj = nullptr;
}

void Levelcomplete::onStart() {
    obj = this;
    // Back from a replay: the screen as it was, with nothing banked or raised again.
    if (replay::takeReturn()) {
        show(lvlScoreTxt, totalScoreTxt);
        display(replay::request().shown, runTimeTxt, bestTimeTxt, medalTxt);
        anim();
        return;
    }
    bank(context());
    MenuPage::currentLevel += 1;
    raise(context());
    show(lvlScoreTxt, totalScoreTxt);
    showRun(context(), runTimeTxt, bestTimeTxt, medalTxt);
    anim();
}

void Levelcomplete::onFrame() {
    menus::scrollPageClouds(*this);
}

void Levelcomplete::anim() {
    menus::enterFrom(homebtn, 10.0f, 0.8f, 0.8f, 0.6f);
    menus::enterFrom(moregamesbtn, 10.0f, 0.8f, 0.8f, 0.8f);
    menus::enterFrom(nextbtn, 10.0f, 0.8f, 0.8f, 1.0f);
}

void Levelcomplete::gonextlevel() {
    Loading::levelName = "Menu";
    menus::loadScene(context(), "Loading");
    MenuPage::lvlcoins = 0.0f;
    MenuPage::lvlscore = 0;
}

// --- Level failed -------------------------------------------------------------------------------

void Levelfail::onStart() {
    // The buttons start moving before the scores are written, in the same start step.
    anim();
    if (replay::takeReturn()) {
        show(lvlScoreTxt, totalScoreTxt);
        return;
    }
    bank(context());
    raise(context());
    show(lvlScoreTxt, totalScoreTxt);
}

void Levelfail::onFrame() {
    menus::scrollPageClouds(*this);
}

void Levelfail::anim() {
    menus::enterFrom(homebtn, 10.0f, 0.8f, 0.8f, 0.6f);
    menus::enterFrom(retrybtn, 10.0f, 0.8f, 0.8f, 0.8f);
    menus::enterFrom(moregamesbtn, 10.0f, 0.8f, 0.8f, 1.0f);
}

// --- Game won -----------------------------------------------------------------------------------

void Gamewin::onStart() {
    bank(context());
    MenuPage::currentLevel += 1;
    show(lvlScoreTxt, totalScoreTxt);
    raise(context());
    showRun(context(), runTimeTxt, bestTimeTxt, medalTxt);
    anim();
}

void Gamewin::anim() {
    enterFromBehind(homebtn, 0.01f);
    enterFromBehind(moregamesbtn, 0.4f);
}

KESTREL_BEHAVIOUR(Levelcomplete, "Levelcomplete", [](auto& t) {
    t.field("homebtn", &Levelcomplete::homebtn);
    t.field("moregamesbtn", &Levelcomplete::moregamesbtn);
    t.field("nextbtn", &Levelcomplete::nextbtn);
    t.field("lvlScoreTxt", &Levelcomplete::lvlScoreTxt);
    t.field("totalScoreTxt", &Levelcomplete::totalScoreTxt);
    t.field("runTimeTxt", &Levelcomplete::runTimeTxt);
    t.field("bestTimeTxt", &Levelcomplete::bestTimeTxt);
    t.field("medalTxt", &Levelcomplete::medalTxt);
    t.field("cloudes1", &Levelcomplete::cloudes1);
    t.field("cloudes2", &Levelcomplete::cloudes2);
    t.field("cloudes3", &Levelcomplete::cloudes3);
    t.field("movementSpeed", &Levelcomplete::movementSpeed);
    t.op("anim", &Levelcomplete::anim);
    t.op("gonextlevel", &Levelcomplete::gonextlevel);
});

KESTREL_BEHAVIOUR(Levelfail, "Levelfail", [](auto& t) {
    t.field("homebtn", &Levelfail::homebtn);
    t.field("moregamesbtn", &Levelfail::moregamesbtn);
    t.field("retrybtn", &Levelfail::retrybtn);
    t.field("lvlScoreTxt", &Levelfail::lvlScoreTxt);
    t.field("totalScoreTxt", &Levelfail::totalScoreTxt);
    t.field("cloudes1", &Levelfail::cloudes1);
    t.field("cloudes2", &Levelfail::cloudes2);
    t.field("cloudes3", &Levelfail::cloudes3);
    t.field("movementSpeed", &Levelfail::movementSpeed);
    t.op("anim", &Levelfail::anim);
});

KESTREL_BEHAVIOUR(Gamewin, "Gamewin", [](auto& t) {
    t.field("homebtn", &Gamewin::homebtn);
    t.field("moregamesbtn", &Gamewin::moregamesbtn);
    t.field("lvlScoreTxt", &Gamewin::lvlScoreTxt);
    t.field("totalScoreTxt", &Gamewin::totalScoreTxt);
    t.field("runTimeTxt", &Gamewin::runTimeTxt);
    t.field("bestTimeTxt", &Gamewin::bestTimeTxt);
    t.field("medalTxt", &Gamewin::medalTxt);
    t.op("anim", &Gamewin::anim);
});

} // namespace kestrel
