/*
 * Handles a press in two steps: onPressed records the object's name and starts a pulse, and the
 * end of the pulse runs btnfun, which picks the action by comparing that name. Strips and the
 * level-complete screen are reached through the static obj pointers of their classes, each tested
 * for null, so a button does nothing when its target is absent.
 */
#include "menus/Onbtnclick.h"

#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/MenuShared.h"
#include "menus/ResultScreens.h"
#include "menus/selectedBikeData.h"
#include "menus/selectlevel.h"
#include "online/GameConfigs.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

namespace {

// Without a GameConfigs instance the request is dropped and the rest of the button's action still
// runs.
void showAd(const char* placement) {
    if (GameConfigs::mee) GameConfigs::mee->ShowAd(placement);
}

} // namespace

void Onbtnclick::onPressed() {
    btn = object().name();
    // The completion is given by name, so this string must stay equal to the op registered at the
    // end of the file.
    Tweener::punchScale(object(), {.x = 0.7f, .time = kPulseSeconds, .local = true, .onComplete = "btnfun"});
}

void Onbtnclick::btnfun() {
    const Context& ctx = context();
    if (btn == "playbtn") {
        // Verbatim log lines here and below, spelling and all: the log contract (and tests reading the log)
        // needs them.
        log::info("playbtn...");
        menus::loadScene(ctx, "Selectlevel");
    } else if (btn == "settingsbtn") {
        log::info("settingsbtn...");
        showAd("menu");
        menus::loadScene(ctx, "Settings");
    } else if (btn == "storebtn") {
        menus::loadScene(ctx, "Store");
        showAd("menu");
    } else if (btn == "homebtn") {
        log::info("homebtn...");
        menus::loadScene(ctx, "Menu");
    } else if (btn == "moregamesbtn") {
        if (GameConfigs::mee) GameConfigs::mee->ShowMoreGames();
        log::info("moregames....");
    } else if (btn == "retrybtn") {
        log::info("retrybtn...");
        showAd("levelfail");
        // Set before the load, since the loading page takes its destination from here.
        Loading::levelName = progress::levelSceneNameLower(MenuPage::currentLevel);
        menus::loadScene(ctx, "Loading");
        // Levelfail banks the level score when it starts, so clearing it here keeps the next
        // attempt from counting it again.
        MenuPage::lvlcoins = 0.0f;
        MenuPage::lvlscore = 0;
    } else if (btn == "nextbtn") {
        showAd("levelcomplete");
        log::info("nextbtn...");
        if (Levelcomplete::obj) Levelcomplete::obj->gonextlevel();
    } else if (btn == "arrowright") {
        if (selectlevel::obj) selectlevel::obj->rightMove();
    } else if (btn == "arrowleft") {
        if (selectlevel::obj) selectlevel::obj->leftMove();
    } else if (btn == "arrowrighttsel") {
        if (selectedBikeData::obj) selectedBikeData::obj->rightMove();
    } else if (btn == "arrowlefttsel") {
        if (selectedBikeData::obj) selectedBikeData::obj->leftMove();
    }
}

KESTREL_BEHAVIOUR(Onbtnclick, "Onbtnclick", [](auto& t) {
    t.field("btn", &Onbtnclick::btn);
    t.op("btnfun", &Onbtnclick::btnfun);
});

} // namespace kestrel
