/*
 * Runs the main menu: turns pointer presses into page changes, glides the camera between anchor
 * objects and scrolls the level and plane strips. Startup looks up the scene objects by name and
 * hides the pages that are not yet open. From then on each frame handles a press first, which only
 * sets flags, counters and distances still to travel, and then the easing and strip code acts on
 * that state. Both strips share one step counter and one time budget. Picking a level stores its
 * number, and picking a plane afterwards uses that number to choose the scene to load.
 */
#include "menus/CameraPositions.h"

#include <algorithm>
#include <cmath>

#include "gamestate/GameEnums.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Progress.h"
#include "menus/MenuShared.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"
#include "platform/tween/Tweener.h"

namespace kestrel {

namespace {

// Accepts null because findNamed returns null for an object the scene lacks; the missing page or
// button is then skipped and the rest of the menu keeps working.
void setActive(SceneObject* o, bool active) {
    if (o) o->setActive(active);
}

} // namespace

// A null result is logged here, once per failed lookup, so callers only need to test the pointer.
// Having no scene at all ends in the same error and the same null.
SceneObject* CameraPositions::findNamed(const char* name) const {
    SceneObject* found = object().scene() ? object().scene()->find(name) : nullptr;
    if (!found)
        log::error(std::string("CameraPositions: the menu scene has no active object named \"") + name +
                   "\"");
    return found;
}

// The lookups come before the hiding at the end: the error text in findNamed speaks of active
// objects, so a page hidden earlier might not be found.
void CameraPositions::onStart() {
    // These two are static and outlive this object, so they are set back to the first plane and
    // first level each time the menu starts.
    MenuPage::planenumber = 1;
    MenuPage::currentLevel = 1;

    menuPageBtns = findNamed("MenuPageBtns");
    selectLevel = findNamed("SelectLevel");
    storePage = findNamed("StorePage");
    settingsPage = findNamed("SettingsPage");
    selectFlight = findNamed("SelectFlight");
    prewBtn = findNamed("PrewBtn");
    nextBtn = findNamed("NextBtn");
    levelBtns = findNamed("LevelBtns");
    airplanes = findNamed("Airplanes");
    planeNextBtn = findNamed("PlaneNextBtn");
    planePrewBtn = findNamed("PlanePrewBtn");
    cameraObj = findNamed("Camera");
    camView1 = findNamed("CamView1");
    camView2 = findNamed("CamView2");
    camViewFront = findNamed("CamViewFront");
    camViewSide = findNamed("CamViewSide");
    camViewTop = findNamed("CamViewTop");
    camViewBottom = findNamed("CamViewBottom");
    camViewFor = findNamed("CamViewFor");
    menuPage_Obj = findNamed("MenuPage");
    aeroplane = findNamed("Aeroplane");
    airplaneTxt = findNamed("AirplaneTxt");
    simulatorTxt = findNamed("SimulatorTxt");
    text3d = findNamed("Text3d");
    taptostart = findNamed("Taptostart");
    startBtn = findNamed("StartBtn");

    // A strip's children stand evenly spaced; a press moves the whole strip one spacing on.
    auto spacing = [](const SceneObject* strip, Vec3 axis) {
        // With fewer than two children there is no gap to measure. The spacing of 0 means a press
        // adds no distance and the strip stays where it is.
        if (!strip || strip->children().size() < 2) return 0.0f;
        const Vec3 d = strip->children()[1]->transform().localPosition() -
                       strip->children()[0]->transform().localPosition();
        // The absolute value makes the spacing independent of the order in which the children are
        // laid out; the direction of travel comes from the sign used in press().
        return std::abs(Vec3::dot(d, axis));
    };
    levelSpacing_ = spacing(levelBtns, {1.0f, 0.0f, 0.0f});
    planeSpacing_ = spacing(airplanes, {0.0f, 0.0f, 1.0f});
    levelLeft_ = planeLeft_ = 0.0f;

    if (cameraObj && camView1) {
        Tweener::moveTo(*cameraObj, camView1->transform().position(),
                        {.time = 0.01f, .ease = Ease::InOutQuad});
        Tweener::rotateTo(*cameraObj, {0.2426309f, 318.32f, 356.7397f},
                          {.time = 0.01f, .ease = Ease::InQuad});
    }

    // Pointers to the member pointers, so that one loop can fill them all. Index is level - 2:
    // Lock2 goes to slot 0 and Lock10 to slot 8. Level 1 has no lock.
    SceneObject** locks[] = {&lock_2, &lock_3, &lock_4, &lock_5, &lock_6,
                             &lock_7, &lock_8, &lock_9, &lock_10};
    for (int level = 2; level <= 10; ++level) {
        const std::string name = "Lock" + std::to_string(level);
        *locks[level - 2] = findNamed(name.c_str());
    }

    log::info(std::string("TotalUnlockedLevs.......") + GameEnums::TotalUnlockedLevs);
    const int unlocked = menus::storedUnlockedLevel(context());
    for (int level = 2; level <= 10; ++level) {
        // A level that is not open keeps its lock visible; only the locks of open levels are
        // switched off below.
        if (!progress::levelOpen(unlocked, level)) continue;
        // Verbatim log line, spelling and all: the log contract (and the tests that read the log) needs it.
        if (level <= 3) log::info("current level lock.......");
        setActive(*locks[level - 2], false);
    }

    for (SceneObject* page :
         {menuPageBtns, selectLevel, storePage, settingsPage, selectFlight, prewBtn, planePrewBtn})
        setActive(page, false);
}

void CameraPositions::onFrame() {
    const Context& ctx = context();
    const float dt = ctx.clock.deltaTime();

    // 1. Presses: a ray from this camera through the pointer.
    if (ctx.input.pointerDown()) {
        // Without a Camera behaviour on this same object there is no ray to cast, and the press is
        // dropped.
        if (const Camera* camera = object().getBehaviour<Camera>()) {
            const auto hit = ctx.physics.raycast(camera->screenPointToRay(ctx.input.pointerPosition()));
            // The name of the object hit is the only link between scene and code, so renaming a
            // button in the scene disconnects it from its branch in press().
            if (hit && hit->collider) press(hit->collider->object().name());
        }
    }

    // 2 to 9. Pages: several can be easing in the same frame; each applies in this order.
    if (!menuAnimBool) {
        // Cleared before the mBtnsBool test further down, so the title view and the button page do
        // not both pull at the camera in one frame.
        mBtnsBool = false;
        easeToward(camView2, dt);
        titleIntro();
    }
    if (setingBtnBool) easeToward(camViewBottom, dt);
    if (storeBtnBool) easeToward(camViewTop, dt);
    if (levelBtnBool) easeToward(camViewSide, dt);
    if (mBtnsBool) {
        setActive(menuPage_Obj, false);
        easeToward(camViewFront, dt);
    }
    if (prewBtnBool) slideLevels(false, dt);
    if (nextBtnBool) slideLevels(true, dt);
    if (anyLevelPicked()) easeToward(camViewFor, dt);
    if (planePrewBtnBool) slidePlanes(false, dt);
    if (planeNextBtnBool) slidePlanes(true, dt);
    // The strips move as a whole and stop exactly a spacing on per press, whatever the frame times:
    // their children stay evenly spaced, and the one in front comes to rest centred.
    moveStrip(levelBtns, {1.0f, 0.0f, 0.0f}, kLevelStep, levelLeft_, dt);
    moveStrip(airplanes, {0.0f, 0.0f, 1.0f}, kPlaneStep * kEaseRate, planeLeft_, dt);
}

// left is the signed distance still to go, and it is reduced by what is moved. With left = 1.2 and
// reach = 0.5 the frames move 0.5, 0.5 and then the remaining 0.2, after which left is exactly 0
// and the early return applies. A negative left runs the same way in the other direction.
void CameraPositions::moveStrip(SceneObject* strip, Vec3 axis, float speed, float& left, float dt) {
    if (!strip || left == 0.0f) return;
    // A negative dt would make reach negative and give std::clamp a lower bound above its upper
    // one, which is undefined behaviour.
    const float reach = speed * std::max(dt, 0.0f);
    const float move = std::clamp(left, -reach, reach);
    left -= move;
    for (SceneObject* child : strip->children()) {
        Transform& tr = child->transform();
        tr.setLocalPosition(tr.localPosition() + axis * move);
    }
}

// Covers a fraction of the remaining way each frame, so the motion is fast at first and slows near
// the anchor. With t = 0.1 the distance left goes 1, 0.9, 0.81. A long frame caps t at 1 and lands
// on the anchor instead of passing it.
void CameraPositions::easeToward(const SceneObject* anchor, float dt) {
    if (!anchor) return;
    const float t = std::clamp(kEaseRate * dt, 0.0f, 1.0f);
    Transform& cam = transform();
    cam.setPosition(Vec3::lerp(cam.position(), anchor->transform().position(), t));
    cam.setRotation(Quat::slerp(cam.rotation(), anchor->transform().rotation(), t));
}

// The delays stagger the entrances: simulatorTxt at 0.7, aeroplane at 1, text3d at 1.5,
// airplaneTxt at 2, then taptostart and startBtn together at 3.5.
void CameraPositions::titleIntro() {
    // Issued every frame while the title shows: the Tweener drops a tween identical to a running one,
    // so each plays once, and copies issued after it has finished start from the reached pose.
    if (aeroplane) {
        Tweener::moveTo(*aeroplane, {-2.56662f, 3.205268f, 7.903981f},
                        {.time = 0.4f, .delay = 1.0f, .ease = Ease::OutCirc});
        Tweener::rotateTo(*aeroplane, {3.95424f, 156.378f, 359.0342f},
                          {.time = 0.2f, .delay = 1.0f, .ease = Ease::OutCirc});
    }
    if (airplaneTxt) {
        Tweener::scaleTo(*airplaneTxt, {0.103086f, 0.103086f, 0.103086f}, {.time = 1.0f, .delay = 2.0f});
        // The first title line also settles into its reading pose, with the default easing.
        Tweener::moveTo(*airplaneTxt, {0.0f, -0.2370186f, 3.818484f}, {.time = 1.0f, .delay = 2.0f});
        Tweener::rotateTo(*airplaneTxt, {2.182503f, 179.5165f, 359.3226f}, {.time = 2.5f, .delay = 2.0f});
    }
    if (simulatorTxt)
        Tweener::moveTo(*simulatorTxt, {.x = 0.1f, .time = 3.5f, .delay = 0.7f, .ease = Ease::InOutElastic});
    if (text3d)
        Tweener::moveTo(
            *text3d,
            {.y = -0.7509602f, .z = 4.051873f, .time = 3.0f, .delay = 1.5f, .ease = Ease::InOutElastic});
    if (taptostart) {
        Tweener::scaleTo(*taptostart, {0.1804027f, 0.1804027f, 5.0f}, {.time = 1.0f, .delay = 3.5f});
        Tweener::rotateTo(*taptostart, {.y = 900.0f, .time = 2.0f, .delay = 3.5f});
    }
    if (startBtn)
        Tweener::moveTo(*startBtn, {.x = 2.712968f, .time = 1.0f, .delay = 3.5f, .ease = Ease::InOutQuad});
}

// Updates only the arrows; moveStrip does the moving. A step in one direction shows the opposite
// arrow, and reaching the end of the strip hides the arrow just used.
void CameraPositions::slideLevels(bool toNext, float dt) {
    if (!levelBtns) return;
    for (size_t i = 0; i < levelBtns->children().size(); ++i) {
        if (timeelapsed >= kLevelBudget) continue;
        setActive(toNext ? prewBtn : nextBtn, true);
        // Added once per child, so ten children at dt = 0.02 use up 0.2 of the budget in one
        // frame. After the budget is spent the arrows are left alone until a press resets
        // timeelapsed.
        timeelapsed += dt;
        if (currentMove == (toNext ? kLevelStripEnd : 0)) setActive(toNext ? nextBtn : prewBtn, false);
    }
}

// The plane strip's counterpart of slideLevels, working on the same currentMove and timeelapsed
// but with its own budget and end position.
void CameraPositions::slidePlanes(bool toNext, float dt) {
    if (!airplanes) return;
    for (size_t i = 0; i < airplanes->children().size(); ++i) {
        if (timeelapsed >= kPlaneBudget) continue;
        setActive(toNext ? planePrewBtn : planeNextBtn, true);
        timeelapsed += dt;
        log::info("current plane.. " + std::to_string(currentMove));
        if (currentMove == (toNext ? kPlaneStripEnd : 0))
            setActive(toNext ? planeNextBtn : planePrewBtn, false);
    }
}

// Names are matched exactly, and an unknown name does nothing. Opening a page clears mBtnsBool and
// going back sets it again, so the camera is drawn to the page's own anchor or to the button page,
// not to both.
void CameraPositions::press(const std::string& name) {
    if (name == "StartBtn") {
        // Both flags are needed: while menuAnimBool is false, onFrame clears mBtnsBool again.
        menuAnimBool = mBtnsBool = true;
        setActive(menuPage_Obj, false);
        setActive(menuPageBtns, true);
    } else if (name == "Menuback") {
        menuAnimBool = mBtnsBool = false;
        setActive(menuPageBtns, false);
        setActive(menuPage_Obj, true);
    } else if (name == "LevelBtn") {
        levelBtnBool = true;
        mBtnsBool = false;
        setActive(selectLevel, true);
        setActive(menuPageBtns, false);
    } else if (name == "Selectlvlback") {
        levelBtnBool = false;
        mBtnsBool = true;
        setActive(selectLevel, false);
        setActive(menuPageBtns, true);
    } else if (name == "StoreBtn") {
        mBtnsBool = false;
        storeBtnBool = true;
        setActive(storePage, true);
        setActive(menuPageBtns, false);
    } else if (name == "Storeback") {
        storeBtnBool = false;
        mBtnsBool = true;
        setActive(storePage, false);
        setActive(menuPageBtns, true);
    } else if (name == "SettingsBtn") {
        mBtnsBool = false;
        setingBtnBool = true;
        setActive(settingsPage, true);
        setActive(menuPageBtns, false);
    } else if (name == "Settingback") {
        setingBtnBool = false;
        mBtnsBool = true;
        setActive(settingsPage, false);
        setActive(menuPageBtns, true);
    } else if (name == "NextBtn") {
        ++currentMove;
        // Added rather than assigned, so a second press during a slide queues another full
        // spacing.
        levelLeft_ += levelSpacing_;
        prewBtnBool = false;
        nextBtnBool = true;
        timeelapsed = 0.0f;
    } else if (name == "PrewBtn") {
        --currentMove;
        levelLeft_ -= levelSpacing_;
        prewBtnBool = true;
        nextBtnBool = false;
        timeelapsed = 0.0f;
    } else if (name == "PlaneNextBtn") {
        ++currentMove;
        // The signs are opposite to those of the level strip: the next plane moves its strip
        // towards negative z, the next level towards positive x.
        planeLeft_ -= planeSpacing_;
        planePrewBtnBool = false;
        planeNextBtnBool = true;
        timeelapsed = 0.0f;
    } else if (name == "PlanePrewBtn") {
        --currentMove;
        planeLeft_ += planeSpacing_;
        planePrewBtnBool = true;
        planeNextBtnBool = false;
        timeelapsed = 0.0f;
    } else if (name.size() == 2 && name[0] >= '0' && name[0] <= '1' && name[1] >= '0' && name[1] <= '9') {
        // "07" gives 7 and "10" gives 10. The pattern also lets through "00" and "11" to "19",
        // which the range test below ignores. Level 1 needs no unlock; the others are checked
        // against the stored progress at the moment of the press.
        const int level = (name[0] - '0') * 10 + (name[1] - '0');
        if (level == 1 ||
            (level >= 2 && level <= 10 && progress::levelOpen(menus::storedUnlockedLevel(context()), level)))
            pickLevel(level);
    } else if (name.rfind("AirPlane", 0) == 0 && name.size() == 9 && name[8] >= '1' && name[8] <= '5') {
        pickPlane(name[8] - '0');
    }
}

// Returns a pointer into this object, or null outside 1 to 10, which is why pickLevel tests it
// before writing.
bool* CameraPositions::levelFlag(int level) {
    bool* flags[] = {&oneBtnBool, &twoBtnBool,   &threeBtnBool, &fourBtnBool, &fiveBtnBool,
                     &sixBtnBool, &sevenBtnBool, &eightBtnBool, &nineBtnBool, &tenBtnBool};
    return level >= 1 && level <= 10 ? flags[level - 1] : nullptr;
}

bool CameraPositions::anyLevelPicked() const {
    return oneBtnBool || twoBtnBool || threeBtnBool || fourBtnBool || fiveBtnBool || sixBtnBool ||
           sevenBtnBool || eightBtnBool || nineBtnBool || tenBtnBool;
}

void CameraPositions::pickLevel(int level) {
    setActive(aeroplane, false);
    // Stops the pull towards CamViewSide; from the next step on the level's own flag draws the
    // camera to CamViewFor.
    levelBtnBool = false;
    setActive(selectLevel, false);
    setActive(selectFlight, true);
    // The level strip is out of sight from here on: its arrows' bookkeeping stops, so it no longer
    // spends the budget both strips share (the strip itself still comes to rest at its stop).
    prewBtnBool = nextBtnBool = false;
    if (bool* flag = levelFlag(level)) *flag = true;
    MenuPage::currentLevel = level;
}

void CameraPositions::pickPlane(int plane) {
    // Stored before the load is requested, so the choice is already in place when the level scene
    // starts.
    MenuPage::planenumber = plane;
    menus::loadScene(context(), progress::levelSceneNameLower(MenuPage::currentLevel));
}

KESTREL_BEHAVIOUR(CameraPositions, "CameraPositions", [](auto& t) {
    t.field("menuAnimBool", &CameraPositions::menuAnimBool);
    t.field("mBtnsBool", &CameraPositions::mBtnsBool);
    t.field("levelBtnBool", &CameraPositions::levelBtnBool);
    t.field("storeBtnBool", &CameraPositions::storeBtnBool);
    t.field("setingBtnBool", &CameraPositions::setingBtnBool);
    t.field("currentMove", &CameraPositions::currentMove);
    t.field("timeelapsed", &CameraPositions::timeelapsed);
});

} // namespace kestrel
