/*
 * Samples the player's aeroplane into a GhostTrack while the level clock runs, and poses a
 * stripped copy of an aeroplane from such a track. Both behaviours take the LevelClock from their
 * own object in onStart and index the track by its elapsed time, so recording and playback line
 * up. The recorder shares its track through lastTrack from the start and fills it until the clock
 * stops. The flight gets a track from the saved file or through play(), builds the copy, then
 * moves it every frame. Surfaces and engines are matched by index alone, so both sides must
 * collect them in the same order.
 */
#include "gamestate/Ghosts.h"

#include <algorithm>
#include <set>

#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "gamestate/LevelClock.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Replay.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Context.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Clock.h"

namespace kestrel {

namespace {

// Gives null while the player is absent or inactive, so callers simply try again on the next
// frame.
SceneObject* activePlayer(Scene* scene) {
    SceneObject* p = scene ? scene->findWithTag("Player") : nullptr;
    return p && p->activeInHierarchy() ? p : nullptr;
}

/// The path of `object` below `ancestor` ("Model/WingRightHinge"), or empty when it is not below it.
std::string pathBelow(const SceneObject* object, const SceneObject* ancestor) {
    // Built from the object upwards, so each parent's name goes in front. When object is the
    // ancestor itself the path is empty too, and callers treat that as not found.
    std::string path;
    for (const SceneObject* o = object; o; o = o->parent()) {
        if (o == ancestor) return path;
        path = path.empty() ? o->name() : o->name() + "/" + path;
    }
    return {};
}

void setLayerBelow(SceneObject& object, int layer) {
    object.setLayer(layer);
    for (SceneObject* c : object.children())
        setLayerBelow(*c, layer);
}

void showModel(SceneObject* model, bool shown) {
    if (!model) return;
    for (RenderComponent* r : model->getBehaviours<RenderComponent>())
        r->setEnabled(shown);
}

} // namespace

// --- Recorder -------------------------------------------------------------------------------------

void GhostRecorder::onStart() {
    // A replay records nothing: the run it plays stays the last one.
    if (replay::playing()) {
        setEnabled(false);
        return;
    }
    clock_ = object().getBehaviour<LevelClock>();
    track_ = std::make_shared<GhostTrack>();
    track_->level = MenuPage::currentLevel;
    track_->plane = MenuPage::planenumber;
    // Shared, not copied: holders of lastTrack see samples arrive during the run, and starting
    // another recording replaces the pointer without touching a track someone still holds.
    lastTrack = track_;
}

void GhostRecorder::onFrame() {
    if (done_ || !clock_) return;
    if (!plane_ || !plane_->activeInHierarchy()) {
        plane_ = activePlayer(object().scene());
        if (!plane_) return;
        surfaces_ = plane_->getBehavioursInChildren<ControlSurface>();
        engines_ = plane_->getBehavioursInChildren<Engine>();
        // Both counts are capped, and the pointer lists are cut to the same length below, so each
        // sample adds exactly as many values as the track declares. The flat arrays rely on that.
        track_->surfaces =
            static_cast<std::uint32_t>(std::min<std::size_t>(surfaces_.size(), GhostTrack::kMaxParts));
        track_->engines =
            static_cast<std::uint32_t>(std::min<std::size_t>(engines_.size(), GhostTrack::kMaxParts));
        surfaces_.resize(track_->surfaces);
        engines_.resize(track_->engines);
    }
    // Skips the frames before the clock starts. A clock that has just stopped is not running
    // either, but its elapsed time is above zero, so the final frame still gets through to be
    // sampled and closed.
    if (!clock_->running() && clock_->elapsed() <= 0.0) return;

    const double now = clock_->elapsed();
    GhostSample pose{plane_->transform().position(), plane_->transform().rotation()};
    std::vector<float> deflections, rpm;
    for (ControlSurface* s : surfaces_)
        deflections.push_back(s->CurrentDeflection);
    for (Engine* e : engines_)
        rpm.push_back(e->CurrentRPM);
    // A negative time marks the first sampled frame. With no earlier pose to blend from, the
    // current one stands in for it, so the samples from 0 up to now hold this pose.
    if (prevTime_ < 0.0) {
        prevTime_ = 0.0;
        prev_ = pose;
        prevDeflections_ = deflections;
        prevRpm_ = rpm;
    }
    // Every sample instant passed since the previous frame, between that frame's pose and this one's.
    for (double at = track_->samples.size() / double(GhostTrack::kRate); at <= now + 1e-9;
         at = track_->samples.size() / double(GhostTrack::kRate)) {
        // When no time has passed since the last frame, the factor is 1, which avoids dividing by
        // zero and takes the current pose.
        const float f = now > prevTime_ ? static_cast<float>((at - prevTime_) / (now - prevTime_)) : 1.0f;
        GhostSample s{Vec3::lerpUnclamped(prev_.position, pose.position, f),
                      Quat::slerp(prev_.rotation, pose.rotation, f)};
        std::vector<float> d(deflections.size()), r(rpm.size());
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = prevDeflections_[i] + f * (deflections[i] - prevDeflections_[i]);
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = prevRpm_[i] + f * (rpm[i] - prevRpm_[i]);
        const std::size_t before = track_->samples.size();
        track_->add(s, d, r);
        // If add took nothing, the count and therefore the next instant would never move on, and
        // the loop would not end.
        if (track_->samples.size() == before) break; // full
    }
    prevTime_ = now;
    prev_ = pose;
    prevDeflections_ = std::move(deflections);
    prevRpm_ = std::move(rpm);
    // Refreshed every sampled frame, so an unfinished run has its count too. The floor at 0 keeps
    // a negative value from wrapping to a huge unsigned one.
    track_->targets = static_cast<std::uint32_t>(std::max(0, LevelTargetmanager::TargetsFinished));
    // Comes after the sampling, so the last stretch of flight is in the track before done_ shuts
    // the recorder off. A run whose clock never stops keeps seconds at 0.
    if (!clock_->running()) {
        track_->seconds = now;
        done_ = true;
    }
}

// --- Ghost ----------------------------------------------------------------------------------------

void GhostFlight::onStart() {
    // Fetched before the early returns, because onFrame needs the clock for a track handed over
    // through play() as well.
    clock_ = object().getBehaviour<LevelClock>();
    if (replay::playing()) return; // the replay director hands over what to fly
    const Context& ctx = context();
    if (ctx.prefs && ctx.prefs->getInt(kGhostsOffKey) == 1) return;
    if (ctx.renderer.dataFolder().empty()) return;
    // Tells a file that is there but unusable, which earns a warning, from a level without a
    // ghost, which passes silently.
    bool exists = false;
    auto loaded =
        loadGhost(ctx.renderer.dataFolder(), MenuPage::currentLevel, MenuPage::planenumber, &exists);
    if (!loaded.ok()) {
        // Said once per file and fault; the next best run replaces the file.
        static std::set<std::string> reported;
        if (exists && reported.insert(loaded.error()).second)
            log::warning(loaded.error() + "; the ghost is not flown");
        return;
    }
    track_ = std::make_shared<const GhostTrack>(std::move(loaded).value());
}

// Opacity has to be set before build, which works it into the copy's materials. Setting tried_
// keeps onFrame from building a copy of its own when the track is null.
void GhostFlight::play(std::shared_ptr<const GhostTrack> track, SceneObject& plane, float opacity) {
    track_ = std::move(track);
    Opacity = opacity;
    tried_ = true;
    if (track_) build(plane);
}

// Copies the model, tyres and propellers first; the layer and renderer passes at the end walk
// everything under root_, so a part copied after them would keep its layer, opacity and
// behaviours.
void GhostFlight::build(SceneObject& plane) {
    Scene& scene = *object().scene();
    root_ = &scene.createObject("Ghost");
    SceneObject* model = plane.findChild("Model");
    // Copies a part of the aeroplane under the ghost's root, through empty stand-ins for its parents
    // so it sits where it sits on the aeroplane.
    const auto copy = [&](SceneObject& part) -> SceneObject* {
        // Parents from the outermost down, stopping short of the plane because root_ takes its
        // place. For a part at Model/A/B the chain is Model, A.
        std::vector<SceneObject*> chain;
        for (SceneObject* o = part.parent(); o && o != &plane; o = o->parent())
            chain.insert(chain.begin(), o);
        SceneObject* parent = root_;
        for (SceneObject* o : chain) {
            SceneObject& standIn = scene.createObject(o->name(), parent);
            standIn.transform().setLocalPosition(o->transform().localPosition());
            standIn.transform().setLocalRotation(o->transform().localRotation());
            standIn.transform().setLocalScale(o->transform().localScale());
            parent = &standIn;
        }
        return &scene.instantiate(part, parent);
    };
    SceneObject* ghostModel = model ? copy(*model) : nullptr;
    // The wheels' tyres hang from the wheel objects, not from the model.
    for (WheelCollider* w : plane.getBehavioursInChildren<WheelCollider>())
        for (SceneObject* part : w->object().children())
            if (!part->getBehavioursInChildren<MeshRenderer>(true).empty()) copy(*part);
    for (ControlSurface* s : plane.getBehavioursInChildren<ControlSurface>()) {
        // An entry is pushed even when no model is found. Leaving it out would shift the
        // deflections of all later surfaces onto the wrong hinge.
        Hinge h;
        if (ghostModel && s->Model) {
            const std::string path = pathBelow(s->Model, model);
            h.object = path.empty() ? nullptr : ghostModel->findChild(path);
        }
        h.rest = s->InitialModelRotation;
        h.axis = s->ModelRotationAxis;
        hinges_.push_back(h);
    }
    for (Engine* e : plane.getBehavioursInChildren<Engine>()) {
        // Kept one per engine, even without a pivot, for the same reason as the hinges: the index
        // picks the engine's rpm.
        Propeller p;
        if (SceneObject* pivot = e->AnimatedPropellerPivot) {
            SceneObject* ghostPivot = copy(*pivot);
            p.pivot = ghostPivot;
            const auto inCopy = [&](SceneObject* o) -> SceneObject* {
                const std::string path = o ? pathBelow(o, pivot) : "";
                return path.empty() ? nullptr : ghostPivot->findChild(path);
            };
            p.slow = inCopy(e->SlowPropeller);
            p.fast = inCopy(e->FastPropeller);
        }
        p.axis = e->AnimatedPropellerPivotRotateAxis.normalized();
        p.fastAbove = e->RPMToUseFastProp;
        propellers_.push_back(p);
    }
    setLayerBelow(*root_, kIgnoreRaycastLayer);
    // See-through, and nothing but the picture: no shadow, no other behaviour of the model.
    for (Behaviour* b : root_->getBehavioursInChildren<Behaviour>(true)) {
        if (auto* r = dynamic_cast<MeshRenderer*>(b)) {
            // At full opacity the materials stay as they are and renderers_ stays empty, which
            // also turns off the camera fade in onFrame.
            if (Opacity < 1.0f) {
                Material& m = r->material();
                m.blend = BlendMode::Transparent;
                m.color.a *= Opacity;
                // Stores the reduced alpha so that each fade scales from it instead of
                // compounding: 0.8 at opacity 0.35 is kept as 0.28, and a fade of 0.5 shows 0.14.
                renderers_.emplace_back(r, m.color.a);
            }
        } else if (!dynamic_cast<RenderComponent*>(b) && !dynamic_cast<MeshFilter*>(b)) {
            b->setEnabled(false);
        }
    }
}

void GhostFlight::onFrame() {
    if (!track_ || !clock_) return;
    if (!root_) {
        if (tried_) return;
        SceneObject* plane = activePlayer(object().scene());
        if (!plane) return;
        // Set once a plane is found, not before, so frames without an active player keep looking.
        tried_ = true;
        build(*plane);
    }
    const GhostPose pose = track_->poseAt(clock_->elapsed());
    root_->transform().setPositionAndRotation(pose.position, pose.rotation);
    if (!renderers_.empty()) {
        const Camera* camera = Camera::main(context());
        const float d =
            camera ? Vec3::distance(camera->object().transform().position(), pose.position) : 1e9f;
        // With the default distances the fade is 0 at 5 m, 0.5 at 12.5 m and 1 from 20 m on. The
        // lower bound on the range prevents a division by zero, and without a camera the huge
        // distance gives 1.
        const float fade = std::clamp((d - HideWithin) / std::max(FadeRange, 0.01f), 0.0f, 1.0f);
        if (fade != shownFade_) {
            shownFade_ = fade;
            for (auto& [r, alpha] : renderers_) {
                r->material().color.a = alpha * fade;
                r->setEnabled(fade > 0.0f);
            }
        }
    }
    // Stops at the shorter list, so surplus surfaces or recorded values are ignored. The angle is
    // applied on top of the rest rotation, not added to last frame's.
    for (std::size_t i = 0; i < hinges_.size() && i < pose.deflections.size(); ++i)
        if (hinges_[i].object)
            hinges_[i].object->transform().setLocalRotation(
                hinges_[i].rest * Quat::angleAxis(pose.deflections[i], hinges_[i].axis));
    const float dt = context().clock.deltaTime();
    for (std::size_t i = 0; i < propellers_.size() && i < pose.rpm.size(); ++i) {
        const Propeller& p = propellers_[i];
        const bool fast = pose.rpm[i] > p.fastAbove;
        // Must follow the fade above, which enables all the faded renderers at once; this hides
        // the propeller model not in use again.
        const bool shown = shownFade_ > 0.0f;
        showModel(p.slow, shown && !fast);
        showModel(p.fast, shown && fast);
        // One turn a minute is 6 degrees a second, so 300 rpm over 0.02 s turns 36 degrees. The
        // track holds speeds, not angles, hence the frame time.
        if (p.pivot) p.pivot->transform().rotate(p.axis, dt * pose.rpm[i] * 6.0f, Space::Self);
    }
}

KESTREL_BEHAVIOUR(GhostRecorder, "GhostRecorder", [](auto&) {});
// Opacity is the one field registered; HideWithin and FadeRange keep their defaults unless code
// sets them.
KESTREL_BEHAVIOUR(GhostFlight, "GhostFlight", [](auto& t) { t.field("Opacity", &GhostFlight::Opacity); });

} // namespace kestrel
