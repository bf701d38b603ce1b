#include "gamestate/Replay.h"

#include <algorithm>
#include <cmath>

#include "flight/Aircraft.h"
#include "gamestate/CoinCollection.h"
#include "gamestate/Ghosts.h"
#include "gamestate/LevelClock.h"
#include "gamestate/LevelFail.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/Newcoincollection.h"
#include "gamestate/Progress.h"
#include "gamestate/planeactive.h"
#include "math/MathUtil.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Context.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace replay {

Request& request() {
    static Request r;
    return r;
}

bool takeReturn() {
    Request& r = request();
    if (!r.returning) return false;
    r.returning = false;
    return true;
}

bool start(const Context& context, std::shared_ptr<const GhostTrack> track, std::string resultScene) {
    if (!track || track->samples.size() < 2) return false;
    Request& r = request();
    r.track = std::move(track);
    r.resultScene = std::move(resultScene);
    r.playing = true;
    r.returning = false;
    context.scenes.load(progress::levelSceneNameLower(r.track->level));
    return true;
}

void finish(const Context& context) {
    Request& r = request();
    r.playing = false;
    r.returning = true;
    context.scenes.load(r.resultScene);
}

} // namespace replay

void ReplayButton::onPressed() {
    if (!replay::start(context(), GhostRecorder::lastTrack, ResultScene)) log::info("Replay: no run to play");
}

namespace {

bool isGameplay(Behaviour& b) {
    return dynamic_cast<LevelTargetmanager*>(&b) || dynamic_cast<Newcoincollection*>(&b) ||
           dynamic_cast<CoinCollection*>(&b) || dynamic_cast<LevelFail*>(&b) ||
           dynamic_cast<planeactive*>(&b);
}

bool below(const SceneObject* o, const SceneObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

/// Whether this frame's press fell on a one-line text (its box estimated from the font size, with a
/// finger's margin around it).
bool pressedOn(const ScreenText* text, const Input& input) {
    if (!text || !input.pointerDown() || !text->isLive()) return false;
    const float w = 0.62f * float(text->fontSize) * float(text->text.size()),
                h = 1.3f * float(text->fontSize);
    const Vec2 a = text->screenPoint();
    // The screen's y points up: the block's lower-left corner is the anchor moved by dx, and down
    // by h less the offset to the top edge.
    float dx, dy;
    textAnchorOffset(text->anchor, w, h, dx, dy);
    const float x = a.x + dx, y = a.y - (h - dy);
    const float m = 12.0f;
    return PixelRect{x - m, y - m, w + 2 * m, h + 2 * m}.contains(input.pointerPosition());
}

} // namespace

void ReplayDirector::onStart() {
    SceneObject* overlay = object().findChild("ReplayOverlay");
    if (!replay::playing()) {
        if (overlay) overlay->setActive(false);
        setEnabled(false);
        return;
    }
    replay::Request& r = replay::request();
    // The request is taken: any later load of a level plays it for real.
    r.playing = false;
    active_ = true;
    track_ = r.track;
    clock_ = object().getBehaviour<LevelClock>();
    flight_ = object().getBehaviour<GhostFlight>();
    Scene& scene = *object().scene();
    SceneObject* plane = nullptr;
    // The level plays nothing of its own: no aeroplane, no scoring, no crash, no flying screen (its
    // pictures and texts, the help card and the pause page included); only the replay's overlay shows.
    std::vector<SceneObject*> aeroplanes;
    scene.forEachObject([&](SceneObject& o) {
        if (o.getBehaviour<Aircraft>()) aeroplanes.push_back(&o);
        for (Behaviour* b : o.getBehaviours<Behaviour>()) {
            if (isGameplay(*b)) b->setEnabled(false);
            if ((dynamic_cast<ScreenImage*>(b) || dynamic_cast<ScreenText*>(b)) && !below(&o, overlay))
                b->setEnabled(false);
        }
    });
    const int slot = std::clamp(track_->plane, 1, 5);
    for (SceneObject* a : aeroplanes) {
        if (a->name() == planeactive::kPlaneNames[slot - 1]) plane = a;
        a->setActive(false);
    }
    // The pages that would freeze or take the keys of the replay.
    for (const char* page : {"HelpPopup", "PausePage", "PhotoPage", "TargetGuide", "HUD"})
        if (SceneObject* o = scene.find(page)) o->setActive(false);
    context().clock.setTimeScale(1.0f);
    if (flight_ && plane)
        flight_->play(track_, *plane, 1.0f);
    else
        log::warning("Replay: the level has no aeroplane of slot " + std::to_string(slot) +
                     " to fly the run with");
    rings_ = scene.findAllWithTag("Coins");
    const GhostPose first = track_->poseAt(0.0);
    towerPoint_ = first.position + first.rotation * Vec3(-30.0f, 10.0f, 25.0f);
    if (TitleText) TitleText->setText("REPLAY");
}

void ReplayDirector::nextView() {
    view_ = view_ == View::FlyBy ? View::Tower : view_ == View::Tower ? View::Chase : View::FlyBy;
    flyByUntil_ = -1.0;
}

void ReplayDirector::placeCamera(double t) {
    Camera* camera = Camera::main(context());
    if (!camera) return;
    const GhostPose now = track_->poseAt(t);
    Vec3 eye;
    float fov = 50.0f;
    switch (view_) {
    case View::FlyBy: {
        // A point beside the path a few seconds ahead; the aeroplane passes it at about 15 m, then the
        // view moves on to the next.
        if (t >= flyByUntil_) {
            const double ahead = std::min(t + 2.5, track_->duration());
            const GhostPose there = track_->poseAt(ahead);
            flyByPoint_ = there.position + there.rotation * Vec3(14.0f, 3.0f, 0.0f);
            flyByUntil_ = ahead + 1.5;
        }
        eye = flyByPoint_;
        break;
    }
    case View::Tower: {
        eye = towerPoint_;
        // The lens narrows with distance, so the aeroplane stays about 16 m across the view.
        const float d = Vec3::distance(eye, now.position);
        fov = std::clamp(2.0f * std::atan2(8.0f, std::max(d, 1.0f)) * 57.29578f, 6.0f, 60.0f);
        break;
    }
    case View::Chase:
        eye = now.position + now.rotation * Vec3(0.0f, 4.0f, -14.0f);
        fov = 60.0f;
        break;
    }
    camera->object().transform().setPosition(eye);
    camera->object().transform().lookAt(now.position);
    camera->fieldOfView = fov;
}

void ReplayDirector::onFrame() {
    if (!active_ || !track_) return;
    const double t = clock_ ? clock_->elapsed() : 0.0;
    placeCamera(t);
    // Rings go as the aeroplane passes through them, as they went in the run.
    for (SceneObject*& ring : rings_)
        if (ring && Vec3::distance(ring->transform().position(), track_->poseAt(t).position) < kRingReach) {
            ring->setActive(false);
            ring = nullptr;
        }
    const Input& input = context().input;
    // Enter, Space or gamepad A held: four times as fast.
    // Set only when it changes, so a pause for a lost focus still holds.
    const bool fast = input.button("Submit");
    if (fast != fast_) context().clock.setTimeScale(fast ? kFastForward : 1.0f);
    fast_ = fast;
    if (TitleText)
        TitleText->setText("REPLAY  " + records::formatTime(std::min(t, track_->duration())) +
                           (fast ? "  x4" : "   (hold SPACE: x4)"));
    if (input.buttonDown("ChangeCamera") || pressedOn(CameraText, input)) nextView();
    // Back by the button or the pause key, or by itself a few seconds after the run's end.
    if (endedAt_ < 0.0 && t > track_->duration()) endedAt_ = t;
    if (input.buttonDown("Pause") || pressedOn(BackText, input) || (endedAt_ >= 0.0 && t > endedAt_ + 3.0)) {
        if (fast_) context().clock.setTimeScale(1.0f);
        replay::finish(context());
    }
}

KESTREL_BEHAVIOUR(ReplayButton, "ReplayButton",
                  [](auto& t) { t.field("ResultScene", &ReplayButton::ResultScene); });
KESTREL_BEHAVIOUR(ReplayDirector, "ReplayDirector", [](auto& t) {
    t.field("TitleText", &ReplayDirector::TitleText);
    t.field("CameraText", &ReplayDirector::CameraText);
    t.field("BackText", &ReplayDirector::BackText);
    t.op("nextView", &ReplayDirector::nextView);
});

} // namespace kestrel
