/*
 * Runs the plane page: loading it publishes the page through obj, brings the stored plane count
 * and the lock pictures into line with progress, and starts the entrance animation. After that
 * each press is matched by object name to a plane, and an accepted pick sets the plane number and
 * hands over to the loading scene. The two move methods share clickCount and the strip's live y
 * position.
 */
#include "menus/selectedBikeData.h"

#include <string>

#include "gamestate/GameEnums.h"
#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/MenuShared.h"
#include "menus/selectlevel.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

namespace {

bool activeInScene(const SceneObject* o) {
    return o && o->activeInHierarchy();
}

void hide(SceneObject* o) {
    if (o) o->setActive(false);
}

} // namespace

selectedBikeData::~selectedBikeData() {
    // Cleared only if it still points here, so destroying an old page after a new one has loaded
    // does not drop the new page's handle.
    if (obj == this) obj = nullptr;
}

void selectedBikeData::onLoad() {
    log::info(std::to_string(menus::storedUnlockedLevel(context())) + "kkkkkkkkkk");
    obj = this;
    checkBikesLockStatus();
    anim();
}

void selectedBikeData::checkBikesLockStatus() {
    PrefsStore* prefs = context().prefs;
    // With no store there is no progress to read, so the locks stay as the scene has them.
    if (!prefs) return;
    // The stored level is read afresh at each test, as the page has always done.
    auto unlocked = [&] { return prefs->getInt(GameEnums::TotalUnlockedLevs); };
    // The tests run in rising order and the last one that holds wins: a stored level of 6 writes
    // 3, then 4, and stops there. At 3 or below the stored count is not touched.
    if (unlocked() > 3) prefs->setInt(GameEnums::Totalflights, 3);
    if (unlocked() > 5) prefs->setInt(GameEnums::Totalflights, 4);
    if (unlocked() > 7) prefs->setInt(GameEnums::Totalflights, 5);
    log::info(std::to_string(prefs->getInt(GameEnums::Totalflights)) + "=====totl" +
              std::to_string(unlocked()));
    // Acts only while the lock picture is showing, so a later call with the lock already hidden
    // does not write the count again here.
    if (progress::planeLockRemoved(unlocked(), 3) && activeInScene(lockTex3)) {
        hide(lockTex3);
        hide(l3);
        prefs->setInt(GameEnums::Totalflights, 3);
    }
    if (progress::planeLockRemoved(unlocked(), 4) && activeInScene(lockTex4)) {
        hide(lockTex4);
        hide(l4);
        prefs->setInt(GameEnums::Totalflights, 4);
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        log::info("from selected bike dataaa");
    }
    if (progress::planeLockRemoved(unlocked(), 5) && activeInScene(lockTex5)) {
        hide(lockTex5);
        hide(l5);
        prefs->setInt(GameEnums::Totalflights, 5);
    }
    log::info("Flights unlocked ..  " + std::to_string(prefs->getInt(GameEnums::Totalflights)) + " : " +
              std::to_string(unlocked()));
}

void selectedBikeData::anim() {
    menus::enterFrom(homebtn, 10.0f, 0.8f, 0.8f, 0.6f);
    menus::enterFrom(moregamesbtn, 10.0f, 0.8f, 0.8f, 0.8f);
    menus::enterFrom(arr1, 0.0f, -1.0f, 0.8f, 0.4f);
    menus::enterFrom(arr2, 0.0f, -1.0f, 0.8f, 0.4f);
}

void selectedBikeData::onFrame() {
    if (!context().input.pointerDown()) return;
    SceneObject* hit = menus::pickUnderPointer(context(), kPickDistance);
    if (!hit) return;
    const int unlocked = menus::storedUnlockedLevel(context());
    for (int plane = 1; plane <= 5; ++plane) {
        // The whole name is compared; a hit on another object matches no plane and the loop ends
        // with nothing done.
        if (hit->name() != "flightupg" + std::to_string(plane)) continue;
        // Progress decides, not the lock picture: the lock goes by a stricter rule and may still
        // be showing on a plane that is accepted here.
        if (progress::planePickAccepted(unlocked, plane)) {
            MenuPage::planenumber = plane;
            goToOtherLevel();
        }
        return;
    }
}

void selectedBikeData::goToOtherLevel() {
    // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
    log::info("flightbtn....");
    // Set before the loading scene is requested, because that scene takes its destination from
    // here. kklevelname was filled by the level page and is still empty if no level has been
    // picked in this run.
    Loading::levelName = selectlevel::kklevelname;
    log::info(Loading::levelName + "::levelname");
    menus::loadScene(context(), "Loading");
}

// The target is worked out from the count, not from the current y, so a press during a slide still
// aims at a whole step: count 3 with increase 15 gives y -45. With totalBikes 5 the count stops at
// 4.
void selectedBikeData::rightMove() {
    if (!Bikes || clickCount >= totalBikes - 1) return;
    ++clickCount;
    const float y = Bikes->transform().position().y;
    // A strip lying at 0 is at the first position, so the next one is 1 whatever the count said.
    if (y == 0.0f) clickCount = 1;
    if (y == -300.0f) return;
    Tweener::moveTo(*Bikes, {.y = -static_cast<float>(clickCount * increase), .time = 0.5f});
}

void selectedBikeData::leftMove() {
    if (!Bikes || clickCount < 1) return;
    const float y = Bikes->transform().position().y;
    if (y == 0.0f) return;
    --clickCount;
    // Going back to the first position aims at exactly 0, which the y == 0 tests in both moves
    // rely on. From rest at count 2, y is -30 and the target -15; from count 1 the target is 0.
    const float target = clickCount > 0 ? y + static_cast<float>(increase) : 0.0f;
    Tweener::moveTo(*Bikes, {.y = target, .time = 0.5f});
}

KESTREL_BEHAVIOUR(selectedBikeData, "selectedBikeData", [](auto& t) {
    t.field("Bikes", &selectedBikeData::Bikes);
    t.field("lockTex3", &selectedBikeData::lockTex3);
    t.field("lockTex4", &selectedBikeData::lockTex4);
    t.field("lockTex5", &selectedBikeData::lockTex5);
    t.field("l3", &selectedBikeData::l3);
    t.field("l4", &selectedBikeData::l4);
    t.field("l5", &selectedBikeData::l5);
    t.field("homebtn", &selectedBikeData::homebtn);
    t.field("moregamesbtn", &selectedBikeData::moregamesbtn);
    t.field("arr1", &selectedBikeData::arr1);
    t.field("arr2", &selectedBikeData::arr2);
    t.field("totalBikes", &selectedBikeData::totalBikes);
    t.field("increase", &selectedBikeData::increase);
    t.op("checkBikesLockStatus", &selectedBikeData::checkBikesLockStatus);
    t.op("anim", &selectedBikeData::anim);
    t.op("goToOtherLevel", &selectedBikeData::goToOtherLevel);
    t.op("rightMove", &selectedBikeData::rightMove);
    t.op("leftMove", &selectedBikeData::leftMove);
});

} // namespace kestrel
