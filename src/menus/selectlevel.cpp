// The level page's operations (the class is declared with the game state, which holds kklevelname).
#include "menus/selectlevel.h"

#include "gamestate/Loading.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/MenuShared.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

selectlevel::~selectlevel() {
    // The handle never outlives its page: a button pressed on another scene finds no page.
    if (obj == this) obj = nullptr;
}

void selectlevel::onStart() {
    obj = this;
    checklocks();
    anim();
}

void selectlevel::onFrame() {
    if (context().input.pointerDown()) MovementControl(context().input.pointerPosition());
}

// Maps level 2 to index 0 and level 10 to index 8. Level 1 has no lock, so it gives null like any
// number out of range; an unassigned lock is null too, and callers need just the one test.
SceneObject* selectlevel::lockFor(int level) const {
    SceneObject* const locks[] = {lock2, lock3, lock4, lock5, lock6, lock7, lock8, lock9, lock10};
    return level >= 2 && level <= 10 ? locks[level - 2] : nullptr;
}

// Only ever hides locks. If the stored level went down while the page was up, the locks already
// removed would stay hidden.
void selectlevel::checklocks() {
    const int unlocked = menus::storedUnlockedLevel(context());
    for (int level = 2; level <= 10; ++level)
        if (progress::levelOpen(unlocked, level))
            if (SceneObject* lock = lockFor(level)) lock->setActive(false);
}

void selectlevel::anim() {
    menus::enterFrom(board, 10.0f, 0.8f, 0.8f, 0.4f);
    menus::enterFrom(homebtn, 10.0f, 0.8f, 0.8f, 0.6f);
    menus::enterFrom(moregamesbtn, 10.0f, 0.8f, 0.8f, 0.8f);
}

void selectlevel::MovementControl(Vec2 /*position*/) {
    SceneObject* hit = menus::pickUnderPointer(context(), kUnlimitedDistance);
    if (!hit) return;
    const std::string& name = hit->name();
    // Level 1 is open to everyone, so it is handled before the stored progress is read.
    if (name == "level1") {
        MenuPage::currentLevel = 1;
        loadGame(progress::levelSceneName(1));
        return;
    }
    const int unlocked = menus::storedUnlockedLevel(context());
    for (int level = 2; level <= 10; ++level) {
        // Two forms of the name are in use: the lower-case one matches the button object, the
        // other is the scene to load. Comparing whole names keeps "level1" and "level10" apart.
        if (name == progress::levelSceneNameLower(level)) {
            if (progress::levelOpen(unlocked, level)) {
                MenuPage::currentLevel = level;
                loadGame(progress::levelSceneName(level));
            }
            // The name has matched, so the search ends here even for a locked level, which does
            // nothing.
            return;
        }
    }
}

// Two names travel separately. kklevelname keeps the chosen level for the plane page, while
// Loading::levelName says where the loading scene goes next, here the plane page. Later the plane
// page copies the first into the second to reach the level. Both must be set before the scene
// change is asked for.
void selectlevel::loadGame(const std::string& levelName) {
    kklevelname = levelName;
    Loading::levelName = "TruckSelection";
    menus::loadScene(context(), "Loading");
}

// With the default totalBikes of 2 there is a single step: the first press moves the strip from x
// 0 to -15, and a second is refused because the count is already 1.
void selectlevel::rightMove() {
    if (!Bikes || clickCount >= totalBikes - 1) return;
    ++clickCount;
    const float x = Bikes->transform().position().x;
    if (x == 0.0f) clickCount = 1;
    if (x == -300.0f) return;
    Tweener::moveTo(*Bikes, {.x = -static_cast<float>(clickCount * increase), .time = 0.5f});
}

void selectlevel::leftMove() {
    if (!Bikes || clickCount < 1) return;
    const float x = Bikes->transform().position().x;
    // Tested before the count is lowered, so a press with the strip at its start changes nothing.
    if (x == 0.0f) return;
    --clickCount;
    // The step is taken from the current x, except for the first position, where the count is 0
    // and the product gives exactly 0 for the x == 0 tests.
    const float target =
        clickCount > 0 ? x + static_cast<float>(increase) : static_cast<float>(clickCount * increase);
    Tweener::moveTo(*Bikes, {.x = target, .time = 0.5f});
}

KESTREL_BEHAVIOUR(selectlevel, "selectlevel", [](auto& t) {
    t.field("Bikes", &selectlevel::Bikes);
    t.field("homebtn", &selectlevel::homebtn);
    t.field("moregamesbtn", &selectlevel::moregamesbtn);
    t.field("board", &selectlevel::board);
    t.field("lock2", &selectlevel::lock2);
    t.field("lock3", &selectlevel::lock3);
    t.field("lock4", &selectlevel::lock4);
    t.field("lock5", &selectlevel::lock5);
    t.field("lock6", &selectlevel::lock6);
    t.field("lock7", &selectlevel::lock7);
    t.field("lock8", &selectlevel::lock8);
    t.field("lock9", &selectlevel::lock9);
    t.field("lock10", &selectlevel::lock10);
    t.field("totalBikes", &selectlevel::totalBikes);
    t.field("increase", &selectlevel::increase);
    t.op("checklocks", &selectlevel::checklocks);
    t.op("anim", &selectlevel::anim);
    t.op("rightMove", &selectlevel::rightMove);
    t.op("leftMove", &selectlevel::leftMove);
});

} // namespace kestrel
