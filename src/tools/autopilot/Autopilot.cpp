#include "tools/autopilot/Autopilot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string_view>

#include "controls/EasyControls.h"
#include "controls/FlightInputRouter.h"
#include "flight/Aerofoil.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Conversions.h"
#include "flight/Engine.h"
#include "flight/InputController.h"
#include "flight/Wing.h"
#include "gamestate/LevelClock.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/LevelTerrain.h"
#include "gamestate/MenuPage.h"
#include "math/MathUtil.h"
#include "math/TextCase.h"
#include "platform/engine/HostEngine.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"

namespace kestrel {

namespace {
/// KESTREL_AUTOPILOT_TRACE=1 prints the flight every two seconds and each missed ring to stderr;
/// 2 also prints the bank loop four times a second.
int traceLevel() {
    static const int level = [] {
        const char* e = std::getenv("KESTREL_AUTOPILOT_TRACE");
        return e ? std::max(std::atoi(e), 1) : 0;
    }();
    return level;
}

constexpr float kKnotsPerMs = flight::kKnotsPerMetrePerSecond;
constexpr int kAircraftLayer = 8;

struct Target {
    std::string name;
    Vec3 centre;
    /// The ring's facing (world, horizontal, unit).
    Vec3 normal;
    bool taken = false;
};

/// Notes the first crash of the run as its line is logged (the level-failed behaviour logs the tag
/// of what it hit); nothing else is kept.
class CrashWatch : public LogSink {
  public:
    CrashWatch() { log::addSink(this); }
    ~CrashWatch() override { log::removeSink(this); }
    CrashWatch(const CrashWatch&) = delete;
    CrashWatch& operator=(const CrashWatch&) = delete;

    void write(LogLevel, std::string_view line) override {
        if (!crash.empty()) return;
        if (line.find("FailtagWaterEffect") != std::string_view::npos)
            crash = "crashed into water";
        else if (line.find("FailtagBlastEffect") != std::string_view::npos)
            crash = "crashed into an explosive object";
    }
    bool takes(LogLevel level) const override { return level >= LogLevel::Info; }

    std::string crash;
};

} // namespace

struct Autopilot::State {
    HostEngine& engine;
    std::ostream& out;
    AutopilotOptions options;
    AutopilotResult result;
    std::unique_ptr<CrashWatch> crashes = std::make_unique<CrashWatch>();
    double levelStart = -1.0;
    double levelRealStart = -1.0; // unscaled: a game frozen for good still runs out of time
    bool sceneLoaded = false;

    // The aeroplane and its controllers.
    SceneObject* plane = nullptr;
    RigidBody* body = nullptr;
    std::vector<InputController*> pitch, roll, yaw, throttle, brake;
    std::vector<Engine*> engines;
    std::vector<WheelCollider*> wheels;
    float runwayHeading = 0.0f;
    LevelTerrain* terrain = nullptr;
    Vec3 lastPosition;
    float waterTop = -1000.0f;

    std::vector<Target> targets;
    /// The explosive objects, to be passed wide: where they stand and the heights they reach.
    struct Hazard {
        Vec3 at;
        float bottom, top;
    };
    std::vector<Hazard> hazards;
    /// checkPath's hazards that its path's heights can reach (kept to spare the allocation): where
    /// they stand, the heights between which they are in the way, and the squared distance at a step.
    struct InReach {
        float x, z, low, high;
        double squared;
    };
    mutable std::vector<InReach> inReach;
    int current = -1;
    float closest = std::numeric_limits<float>::max();
    Vec3 closestOffset;
    int lastCount = 0;
    double completedAt = -1.0;
    double escapeUntil = -1.0;
    float escapeHeading = 0.0f;

    // Controller memory.
    float pitchTrim = 8.0f;
    /// The vertical speed the last step asked for (m/s).
    float climbTarget = 0.0f;
    bool throttlePressed = false;
    double lastToggle = -100.0;
    bool airborne = false;
    double stoppedSince = -1.0;

    State(HostEngine& e, std::ostream& o) : engine(e), out(o) {}

    double now() const { return engine.clock().timePrecise(); }
    double levelTime() const { return levelStart < 0 ? 0.0 : now() - levelStart; }
    double levelRealTime() const {
        return levelRealStart < 0 ? 0.0 : engine.clock().realtimeSinceStartup() - levelRealStart;
    }
    void markLevelStart() {
        levelStart = now();
        levelRealStart = engine.clock().realtimeSinceStartup();
    }

    void finish(bool won, std::string scene, std::string reason) {
        if (result.finished) return;
        result.finished = true;
        result.won = won;
        result.resultScene = std::move(scene);
        result.reason = std::move(reason);
        result.gameTime = levelTime();
        result.score = MenuPage::lvlscore;
        result.targetsTaken = LevelTargetmanager::TargetsFinished;
        char line[256];
        if (won)
            // The level clock's time (from the first flyable frame to the last target) is what the
            // medal table is made of.
            std::snprintf(
                line, sizeof line, "%s loaded at %.2f s of game time, score %d, level clock %.2f s\n",
                result.resultScene.c_str(), result.gameTime, result.score, LevelClock::lastRun.seconds);
        else
            std::snprintf(line, sizeof line, "FAILED after %.2f s of game time (score %d): %s\n",
                          result.gameTime, result.score, result.reason.c_str());
        out << line << std::flush;
        if (plane) releaseControls();
    }

    /// The level's objects are gone after a load: forget every pointer into them.
    void forgetLevel() {
        plane = nullptr;
        body = nullptr;
        for (auto* group : {&pitch, &roll, &yaw, &throttle, &brake})
            group->clear();
        engines.clear();
        wheels.clear();
        terrain = nullptr;
    }

    void onLoad(const std::string& name) {
        if (result.finished) return;
        if (!sceneLoaded) {
            if (equalsIgnoringCase(name, options.scene)) {
                sceneLoaded = true;
                markLevelStart();
            }
            return;
        }
        // The level's objects are already gone here: only what update() noted may be used.
        const Vec3 last = lastPosition;
        const bool hadPlane = plane != nullptr;
        forgetLevel();
        if (name == "LevelComplete" || name == "Gamewins") {
            finish(true, name, "");
        } else if (name == "LevelFail") {
            std::string why = crashes->crash.empty() ? "crashed" : crashes->crash;
            if (hadPlane) {
                char at[96];
                std::snprintf(at, sizeof at, " at (%.0f, %.0f, %.0f)", last.x, last.y, last.z);
                why += at;
            }
            finish(false, name, why);
        } else {
            finish(false, name, "left the level for \"" + name + "\"");
        }
    }

    void bind() {
        Scene* scene = engine.scenes().current();
        if (!scene) return;
        SceneObject* p = scene->findWithTag("Player");
        if (!p || !p->getBehaviour<Aircraft>()) return;
        plane = p;
        body = p->getBehaviour<RigidBody>();
        // The pilot flies alone: a player's Easy controls would fly the same controllers.
        for (EasyControls* e : scene->findBehaviours<EasyControls>())
            e->setEnabled(false);
        // Every controller on the aeroplane that reads a flight input goes to its manual source.
        for (Behaviour* b : p->getBehavioursInChildren<Behaviour>(true)) {
            for (InputController* c : FlightInputRouter::controllersOf(*b)) {
                std::vector<InputController*>* group = nullptr;
                if (c->AxisName == "Pitch")
                    group = &pitch;
                else if (c->AxisName == "Roll")
                    group = &roll;
                else if (c->AxisName == "Yaw")
                    group = &yaw;
                else if (c->ButtonName == "Throttle")
                    group = &throttle;
                else if (c->ButtonName == "Brake")
                    group = &brake;
                if (!group) continue;
                c->SetInputSource(InputSource::Manual);
                c->SetManualInputMinusOneToOne(0.0f);
                c->SetManualInputButtonPressed(false);
                group->push_back(c);
            }
        }
        terrain = scene->findBehaviour<LevelTerrain>();
        if (SceneObject* water = scene->findWithTag("WaterEffect"))
            waterTop = water->transform().position().y;
        engines = p->getBehavioursInChildren<Engine>(true);
        wheels = p->getBehavioursInChildren<WheelCollider>(true);
        runwayHeading = heading();
        for (SceneObject* ring : scene->findAllWithTag("Coins")) {
            Vec3 n = ring->transform().forward();
            n.y = 0;
            targets.push_back({ring->name(), ring->transform().position(), n.normalized(), false});
        }
        for (SceneObject* o : scene->findAllWithTag("BlastEffect"))
            hazards.push_back(hazardOf(*o));
        log::info("autopilot: flying \"" + p->name() + "\" through " + std::to_string(targets.size()) +
                  " targets");
    }

    /// The vertical reach of an explosive object from its collider (the whole object's height range
    /// when it has none of the simple shapes).
    static Hazard hazardOf(const SceneObject& o) {
        const Vec3 p = o.transform().position();
        const Vec3 sc = o.transform().lossyScale();
        Hazard h{p, p.y - 1000.0f, p.y + 1000.0f};
        if (const auto* b = o.getBehaviour<BoxCollider>()) {
            h.bottom = p.y + (b->center.y - 0.5f * b->size.y) * sc.y;
            h.top = p.y + (b->center.y + 0.5f * b->size.y) * sc.y;
        } else if (const auto* s = o.getBehaviour<SphereCollider>()) {
            const float r = s->radius * std::max({sc.x, sc.y, sc.z});
            h.bottom = p.y + s->center.y * sc.y - r;
            h.top = p.y + s->center.y * sc.y + r;
        } else if (const auto* c = o.getBehaviour<CapsuleCollider>()) {
            h.bottom = p.y + (c->center.y - 0.5f * c->height) * sc.y;
            h.top = p.y + (c->center.y + 0.5f * c->height) * sc.y;
        }
        return h;
    }

    void releaseControls() {
        for (auto* group : {&pitch, &roll, &yaw})
            for (InputController* c : *group)
                c->SetManualInputMinusOneToOne(0.0f);
        for (auto* group : {&throttle, &brake})
            for (InputController* c : *group)
                c->SetManualInputButtonPressed(false);
    }

    // --- state of the aeroplane -------------------------------------------------------------
    float heading() const {
        const Vec3 f = plane->transform().forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
    float pitchDeg() const {
        return std::asin(clamp(plane->transform().forward().y, -1.0f, 1.0f)) * kRad2Deg;
    }
    float bankDeg() const { return -std::asin(clamp(plane->transform().right().y, -1.0f, 1.0f)) * kRad2Deg; }
    float pitchRate() const {
        return -Vec3::dot(body->angularVelocity(), plane->transform().right()) * kRad2Deg;
    }
    /// How fast the nose rises over the horizon (degrees per second). Unlike the body's pitch rate
    /// it stays near zero in a level banked turn, where the nose keeps coming round.
    float noseRiseRate() const {
        const Vec3 f = plane->transform().forward();
        const float rise = Vec3::cross(body->angularVelocity(), f).y;
        return rise / std::max(std::sqrt(f.x * f.x + f.z * f.z), 0.2f) * kRad2Deg;
    }
    float rollRate() const {
        return -Vec3::dot(body->angularVelocity(), plane->transform().forward()) * kRad2Deg;
    }
    bool onGround() const {
        for (const WheelCollider* w : wheels)
            if (w->isGrounded()) return true;
        return false;
    }
    /// Height of the ground or the water below a world point (metres).
    float groundBelow(Vec3 p) const {
        if (terrain) {
            const Vec3 local = p - terrain->transform().position();
            return std::max(terrain->heightAt(local.x, local.z) + terrain->transform().position().y,
                            waterTop);
        }
        LayerMask mask;
        mask.bits &= ~(1u << kAircraftLayer);
        auto hit = engine.physics().raycast(p, {0, -1, 0}, 2000.0f, mask, QueryTriggers::Ignore);
        return hit ? hit->point.y : -1000.0f;
    }

    /// At least groundBelow(p), from the terrain's stored samples; infinite where nothing is known.
    /// Where the terrain stands is read once for a whole path.
    struct Ground {
        const LevelTerrain* terrain;
        Vec3 at;
        float waterTop;
        float bound(Vec3 p) const {
            if (!terrain) return std::numeric_limits<float>::infinity();
            const Vec3 local = p - at;
            return std::max(terrain->heightBound(local.x, local.z) + at.y, waterTop);
        }
    };
    Ground groundNow() const {
        return {terrain, terrain ? terrain->transform().position() : Vec3{}, waterTop};
    }

    void controls(float e, float a, float r) {
        for (InputController* c : pitch)
            c->SetManualInputMinusOneToOne(clamp(e, -1.0f, 1.0f));
        for (InputController* c : roll)
            c->SetManualInputMinusOneToOne(clamp(a, -1.0f, 1.0f));
        for (InputController* c : yaw)
            c->SetManualInputMinusOneToOne(clamp(r, -1.0f, 1.0f));
    }

    void setPower(bool on) {
        // The throttle button latches full power on and off: press only to change the latch.
        if (throttlePressed) {
            for (InputController* c : throttle)
                c->SetManualInputButtonPressed(false);
            throttlePressed = false;
            return;
        }
        if (engines.empty() || engines.front()->startEngineThrottle == on) return;
        if (now() - lastToggle < 1.5) return;
        for (InputController* c : throttle)
            c->SetManualInputButtonPressed(true);
        throttlePressed = true;
        lastToggle = now();
    }

    // --- targets ----------------------------------------------------------------------------
    void watchTargets() {
        // Only a collected target changes the set; looking costs a walk over the scene.
        if (LevelTargetmanager::TargetsFinished == lastCount) return;
        lastCount = LevelTargetmanager::TargetsFinished;
        Scene* scene = engine.scenes().current();
        std::vector<SceneObject*> live = scene->findAllWithTag("Coins");
        for (Target& t : targets) {
            if (t.taken) continue;
            const bool present =
                std::any_of(live.begin(), live.end(), [&](SceneObject* o) { return o->name() == t.name; });
            if (present) continue;
            t.taken = true;
            char line[160];
            std::snprintf(line, sizeof line, "target %d/%d: %s at %.2f s (score %d)\n",
                          LevelTargetmanager::TargetsFinished,
                          LevelTargetmanager::instance ? LevelTargetmanager::instance->LevelTarget : 0,
                          t.name.c_str(), levelTime(), MenuPage::lvlscore);
            out << line << std::flush;
            if (current >= 0 && &targets[static_cast<std::size_t>(current)] == &t) current = -1;
        }
    }

    /// The targets in route order: the level names its rings in the order they are meant to be flown.
    void chooseTarget(Vec3 pos) {
        if (current >= 0) {
            if (now() < escapeUntil) return;
            const Target& t = targets[static_cast<std::size_t>(current)];
            const Vec3 d = t.centre - pos;
            const float dist = d.length();
            if (dist < closest) {
                closest = dist;
                closestOffset = -d;
            }
            const bool behind = Vec3::dot(d, plane->transform().forward()) < 0.0f;
            if (behind && dist < 150.0f && dist > closest + 5.0f) {
                // Missed: fly on for a while before turning back, so the ring is not left inside
                // the turning circle.
                if (traceLevel() > 0)
                    std::fprintf(stderr, "missed %s at %.1f s: closest %.1f m (%.1f across, %.1f up)\n",
                                 t.name.c_str(), levelTime(), closest,
                                 Vec3::dot(closestOffset, Vec3{t.normal.z, 0, -t.normal.x}), closestOffset.y);
                const float v = std::max(body->velocity().length(), 10.0f);
                escapeUntil = now() + clamp(4.0f * turnRadius(v) / v, 6.0f, 12.0f);
                escapeHeading = heading();
                closest = std::numeric_limits<float>::max();
            }
            return;
        }
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (!targets[i].taken &&
                (current < 0 || targets[i].name < targets[static_cast<std::size_t>(current)].name))
                current = static_cast<int>(i);
        closest = std::numeric_limits<float>::max();
    }

    // --- the aeroplane's own figures ------------------------------------------------------------
    /// Speeds and limits worked out from the aeroplane's data, so that one pilot flies the whole
    /// fleet: the power-off stall speed from the mass, the lifting wings' area and their sections'
    /// best lift coefficient, and the speeds of the take-off and the route as multiples of it.
    struct Figures {
        bool known = false;
        float stall = 24.0f;     // m/s
        float rotate = 26.0f;    // m/s, nose up for the lift-off
        float slow = 37.0f;      // below this, power on
        float fast = 44.0f;      // above this (and not climbing), power off
        float climbFast = 49.0f; // power stays on for a climb up to this speed
    } fig;

    void measure() {
        if (fig.known || !body) return;
        float area = 0.0f, liftArea = 0.0f;
        for (Wing* w : plane->getBehavioursInChildren<Wing>(true)) {
            if (w->AttachedControlSurface && w->AttachedControlSurface->Controller.AxisName != "Roll")
                continue;
            float clMax = 0.0f;
            for (float aoa = 0.0f; aoa <= 30.0f; aoa += 0.5f)
                clMax = std::max(clMax,
                                 w->Aerofoil ? w->Aerofoil->CL.evaluate(aoa) : aoa * kDeg2Rad * 2.0f * kPi);
            if (clMax < 0.3f) continue; // a drag-only surface (fuselage, gear)
            area += w->WingArea;
            liftArea += w->WingArea * clMax;
        }
        if (liftArea <= 0.0f) return; // the wings' areas are known after the first physics step
        fig.known = true;
        fig.stall = std::sqrt(2.0f * body->mass * 9.81f / (flight::kAirDensity * liftArea));
        fig.rotate = 1.1f * fig.stall;
        fig.slow = 1.5f * fig.stall;
        fig.fast = 1.8f * fig.stall;
        fig.climbFast = 2.0f * fig.stall;
        char line[200];
        std::snprintf(line, sizeof line,
                      "autopilot: %.0f kg on %.1f m2 of wing: stall %.0f kt, route speeds %.0f to %.0f kt",
                      body->mass, area, fig.stall * kKnotsPerMs, fig.slow * kKnotsPerMs,
                      fig.fast * kKnotsPerMs);
        log::info(line);
    }

    static constexpr float kMaxBank = 55.0f;
    /// Turning radius at the steepest bank, metres.
    float turnRadius(float speed) const { return speed * speed / (9.81f * std::tan(kMaxBank * kDeg2Rad)); }

    // --- flying -------------------------------------------------------------------------------
    void trace(Vec3 pos, float knots, float bank) {
        if (traceLevel() == 0 || std::fmod(levelTime(), 2.0) > 1.0 / 60.0) return;
        const Target* t = current >= 0 ? &targets[static_cast<std::size_t>(current)] : nullptr;
        std::fprintf(stderr,
                     "t %6.1f pos %7.0f %5.0f %7.0f kt %4.0f bank %4.0f target %s dist %5.0f dy %5.1f\n",
                     levelTime(), pos.x, pos.y, pos.z, knots, bank, t ? t->name.c_str() : "-",
                     t ? (t->centre - pos).length() : 0.0f, t ? t->centre.y - pos.y : 0.0f);
    }

    void fly(float dt) {
        measure();
        const Vec3 pos = plane->transform().position();
        const Vec3 vel = body->velocity();
        const float speed = vel.length();
        const float knots = speed * kKnotsPerMs;
        const float hdg = heading();
        const float pitch = pitchDeg(), bank = bankDeg();

        const bool grounded = onGround();
        if (!airborne) {
            setPower(true);
            const float steer = 0.08f * wrap180(runwayHeading - hdg);
            if (grounded && speed < fig.rotate) {
                controls(0.0f, -0.05f * bank, steer);
                return;
            }
            // Rotate and hold the lift-off attitude until well clear of the ground.
            const float e = 0.25f * (9.0f - pitch) - 0.1f * pitchRate();
            controls(e, 0.05f * (0.0f - bank) - 0.02f * rollRate(), steer);
            if (!grounded && pos.y - groundBelow(pos) > 25.0f) {
                airborne = true;
                pitchTrim = pitch;
            }
            return;
        }

        // Come to a stop in the air phase: it has flown into rising ground and stays there.
        if (speed > 5.0f)
            stoppedSince = -1.0;
        else if (stoppedSince < 0.0)
            stoppedSince = now();
        else if (now() - stoppedSince > 8.0) {
            char why[128];
            std::snprintf(why, sizeof why, "came to a stop off the runway at (%.0f, %.0f, %.0f)", pos.x,
                          pos.y, pos.z);
            finish(false, "", why);
            return;
        }
        chooseTarget(pos);
        trace(pos, knots, bank);
        const Vec3 fwd = plane->transform().forward();
        const Vec3 ahead = pos + Vec3{fwd.x, 0.0f, fwd.z}.normalized() * 500.0f;
        if (current < 0) { // nothing left: fly level and wait for the result screen
            flyTowards(pos, vel, ahead, pos.y, dt, pitch, bank);
            return;
        }
        const Target& t = targets[static_cast<std::size_t>(current)];
        if (now() < escapeUntil) {
            const float rad = escapeHeading * kDeg2Rad;
            flyTowards(pos, vel, pos + Vec3{std::sin(rad), 0, std::cos(rad)} * 500.0f, t.centre.y, dt, pitch,
                       bank);
            holdSpeed(speed, t.centre.y - pos.y);
            return;
        }
        // Follow the ring's approach line (through its centre along its facing) with a point that
        // runs ahead on the line at a distance that grows with the speed; close to the ring the
        // point is the ring itself, and the arc flown towards it goes through its middle.
        const Vec3 d = t.centre - pos;
        Vec3 n = t.normal;
        if (Vec3::dot(n, d) < 0) n = -n;
        const Vec3 right{n.z, 0.0f, -n.x};
        const Vec3 off = pos - t.centre;
        const float along = Vec3::dot(off, n); // negative before the ring
        const float cross = Vec3::dot(off, right);
        const float lookAhead = std::max(5.0f * speed, 150.0f);
        float onLine = along + std::max(std::sqrt(std::max(lookAhead * lookAhead - cross * cross, 0.0f)),
                                        0.6f * std::fabs(cross));
        onLine = std::min(onLine, 0.0f);
        const Vec3 aim = t.centre + n * onLine;
        // Ground beyond the ring does not count yet: the route turns there.
        flyTowards(pos, vel, aim, t.centre.y, dt, pitch, bank, std::sqrt(d.x * d.x + d.z * d.z) + 60.0f);
        holdSpeed(speed, t.centre.y - pos.y);
    }

    /// How long a path at a steady bank stays clear: of the explosive objects (by their height
    /// range) and of ground it could not climb over. The bank is reached after a second's roll.
    struct PathCheck {
        float clearFor; // seconds until the first conflict (the whole horizon when none)
        float margin;   // the closest it gets, metres beyond the clearance
    };
    /// `needsMargin` false: the caller reads only clearFor, and the margin is left rough.
    PathCheck checkPath(Vec3 pos, Vec3 vel, float bankNow, float bankDeg, float horizon,
                        bool needsMargin = true) const {
        constexpr float kStep = 0.5f, kClearance = 35.0f, kAbove = 15.0f, kGroundClear = 12.0f, kClimb = 3.5f;
        const float v = std::max(std::sqrt(vel.x * vel.x + vel.z * vel.z), 5.0f);
        // The heading turns by the same amount at every step of a steady bank.
        const float turnNow = 9.81f * std::tan(bankNow * kDeg2Rad) / v * kStep;
        const float turnLater = 9.81f * std::tan(bankDeg * kDeg2Rad) / v * kStep;
        const Ground ground = groundNow();
        // The height changes steadily along the path, so an object whose height range (and the
        // room kept above and below it) lies beyond both ends of it is never in the way.
        const float yFirst = pos.y + vel.y * kStep, yBeyond = pos.y + vel.y * (horizon + kStep);
        const float yLow = std::min(yFirst, yBeyond), yHigh = std::max(yFirst, yBeyond);
        std::vector<InReach>& reach = inReach;
        reach.clear();
        for (const Hazard& h : hazards) {
            const InReach r{h.at.x, h.at.z, h.bottom - kAbove, h.top + kAbove, 0.0};
            if (!(yLow > r.high || yHigh < r.low)) reach.push_back(r);
        }
        float psi = std::atan2(vel.x, vel.z);
        float x = pos.x, z = pos.z;
        PathCheck c{horizon, 1e9f};
        for (float t = kStep; t <= horizon + 1e-3f; t += kStep) {
            psi += t <= 1.0f ? turnNow : turnLater;
            x += v * kStep * std::sin(psi);
            z += v * kStep * std::cos(psi);
            const float y = pos.y + vel.y * t;
            float m = 1e9f;
            // Of the objects within reach of this height only the nearest counts: the distance is
            // worked out for it alone (and for any other as near to within rounding), since the
            // distance grows with the squared one. Without the margin only a conflict counts, so
            // nothing is worked out while the nearest is well clear (the margin stays rough).
            double nearest = std::numeric_limits<double>::infinity();
            for (InReach& r : reach) {
                if (y > r.high || y < r.low) {
                    r.squared = std::numeric_limits<double>::infinity();
                    continue;
                }
                const float dx = r.x - x, dz = r.z - z;
                r.squared = double(dx) * dx + double(dz) * dz;
                nearest = std::min(nearest, r.squared);
            }
            if (nearest < std::numeric_limits<double>::infinity()) {
                const double within = nearest * (1.0 + 1e-6);
                if (needsMargin || within <= double(kClearance) * kClearance * (1.0 + 1e-6)) {
                    for (const InReach& r : reach)
                        if (r.squared <= within) m = std::min(m, std::hypot(r.x - x, r.z - z) - kClearance);
                } else {
                    m = float(std::sqrt(nearest)) - kClearance;
                }
            }
            // Ground is a conflict only when even a steady climb would not clear it. Where the
            // ground's bound already leaves room (and more than the nearest conflict so far, when
            // the margin counts), the ground cannot change the answer: its height is not worked out.
            const float climbed = pos.y + std::max(vel.y, kClimb) * t - kGroundClear;
            const float room = climbed - ground.bound({x, y, z});
            const bool decided = room >= 0.0f && (!needsMargin || room >= std::min(m, c.margin));
            if (!decided) m = std::min(m, climbed - groundBelow({x, y, z}));
            c.margin = std::min(c.margin, m);
            if (m < 0.0f) {
                c.clearFor = t - kStep;
                break;
            }
        }
        return c;
    }

    /// The wanted bank when its path stays clear for the next seconds (no further than `reach`,
    /// after which the route turns); otherwise the clear bank nearest to it, or the one that stays
    /// clear the longest.
    float safeBank(Vec3 pos, Vec3 vel, float bank, float wanted, float reach) const {
        const float v = std::max(std::sqrt(vel.x * vel.x + vel.z * vel.z), 5.0f);
        const float horizon = clamp(reach / v, 2.0f, 8.0f);
        if (checkPath(pos, vel, bank, wanted, horizon, false).clearFor >= horizon) return wanted;
        float best = wanted, bestScore = -1e9f;
        for (float b = -kMaxBank; b <= kMaxBank + 1e-3f; b += 5.0f) {
            const PathCheck c = checkPath(pos, vel, bank, b, horizon);
            const float score = c.clearFor >= horizon ? 1000.0f - std::fabs(b - wanted)
                                                      : 10.0f * c.clearFor + 0.01f * c.margin;
            if (score > bestScore) {
                bestScore = score;
                best = b;
            }
        }
        return best;
    }

    /// Power on below the speed band (and for a climb), off above it.
    void holdSpeed(float speed, float climbNeeded) {
        // Rising ground is a climb too.
        if (climbTarget > 2.0f) climbNeeded = std::max(climbNeeded, 20.0f);
        const bool wantPower = speed < fig.slow || (climbNeeded > 15.0f && speed < fig.climbFast);
        const bool cut = speed > fig.fast && climbNeeded < 10.0f;
        if (wantPower)
            setPower(true);
        else if (cut)
            setPower(false);
        else
            setPower(engines.empty() ? true : engines.front()->startEngineThrottle);
    }

    /// Turns towards a point on an arc (the bank from the sideways acceleration the arc needs) and
    /// climbs or descends to a height.
    /// `reach`: how far ahead the ground and the explosive objects matter (metres).
    void flyTowards(Vec3 pos, Vec3 vel, Vec3 aim, float height, float dt, float pitch, float bank,
                    float reach = 1e9f) {
        const Vec3 flat{vel.x, 0.0f, vel.z};
        const float ground = std::max(flat.length(), 5.0f);
        const Vec3 d{aim.x - pos.x, 0.0f, aim.z - pos.z};
        const float dist = std::max(d.length(), 1.0f);
        // The angle from the track to the point, right positive.
        const float eta = std::atan2(flat.x * d.z - flat.z * d.x, flat.x * d.x + flat.z * d.z);
        // The sideways acceleration of the arc through the point; more than a right angle off, the
        // steepest turn.
        const float sideways = std::fabs(eta) > 0.5f * kPi ? (eta > 0 ? -1000.0f : 1000.0f)
                                                           : -2.0f * ground * ground / dist * std::sin(eta);
        const float bankTarget = safeBank(
            pos, vel, bank, clamp(std::atan(sideways / 9.81f) * kRad2Deg, -kMaxBank, kMaxBank), reach);
        const float a = 0.08f * (bankTarget - bank) - 0.03f * rollRate();
        if (traceLevel() >= 2 && std::fmod(levelTime(), 0.25) < 1.0 / 60.0)
            std::fprintf(stderr,
                         "  t %6.2f bankCmd %5.1f bank %5.1f rate %6.1f ail %5.2f eta %6.1f dist %5.0f\n",
                         levelTime(), bankTarget, bank, rollRate(), a, eta * kRad2Deg, dist);

        // Height: a vertical speed that arrives at the ring's height, kept clear of the ground.
        const float arrive = std::max(dist / ground, 3.0f);
        const float vs = vel.y;
        float vsTarget = clamp((height - pos.y) * (0.1f + 1.0f / arrive), -7.0f, 6.0f);
        // Rising ground ahead: climb in time to pass it 25 m up.
        if (pos.y - groundBelow(pos) < 18.0f) vsTarget = std::max(vsTarget, 4.0f);
        // Near the end of the reach the looks ahead stop at the same point: its ground is found once.
        float lastSeconds = -1.0f, lastGround = 0.0f;
        for (float ahead : {2.0f, 4.0f, 6.0f, 9.0f}) {
            const float seconds = std::min(ahead, reach / ground);
            if (seconds != lastSeconds) {
                lastSeconds = seconds;
                lastGround = groundBelow(pos + flat * seconds);
            }
            const float need = (lastGround + 25.0f - pos.y) / seconds;
            vsTarget = std::max(vsTarget, std::min(need, 7.0f));
        }
        pitchTrim = clamp(pitchTrim + 0.3f * (vsTarget - vs) * dt, -10.0f, 20.0f);
        climbTarget = vsTarget;
        // Near the stall the nose comes down whatever the height wants.
        const float speed = vel.length();
        const float noseLimit =
            speed < 1.25f * fig.stall ? 2.0f + 40.0f * (speed / fig.stall - 1.25f) : 22.0f;
        const float pitchCmd = clamp(pitchTrim + 1.5f * (vsTarget - vs), -12.0f, std::max(noseLimit, -12.0f));
        const float e = 0.08f * (pitchCmd - pitch) - 0.04f * noseRiseRate();
        controls(e, a, 0.0f);
    }

    void update(float dt) {
        if (result.finished || !sceneLoaded) return;
        // Level 1 opens frozen behind its help card: the pilot reads it and taps its button.
        if (SceneObject* help = engine.scenes().find("HelpPopup"))
            for (const auto& b : help->behaviours())
                callOperation(*b, "Helpbtn");
        if (!plane) {
            bind();
            if (!plane) {
                if (levelTime() > 1.0)
                    finish(false, "", "no aeroplane tagged \"Player\" in " + options.scene);
                return;
            }
        }
        if (!plane->activeInHierarchy()) {
            finish(false, "", "the aeroplane was hidden");
            return;
        }
        lastPosition = plane->transform().position();
        watchTargets();
        if (LevelTargetmanager::LevelCompleted && completedAt < 0) completedAt = now();
        if (completedAt >= 0 && now() - completedAt > 1.0) {
            finish(false, "", "the result screen did not load: " + engine.scenes().lastError());
            return;
        }
        if (levelTime() > options.timeLimit || levelRealTime() > options.timeLimit) {
            // The limit holds on game time and on unscaled time: a level that stays paused or frozen
            // (a help card nobody can close) must not keep a headless run waiting for ever.
            char why[160];
            std::snprintf(why, sizeof why, "time limit of %.0f s reached with %d of %d targets%s",
                          options.timeLimit, LevelTargetmanager::TargetsFinished,
                          LevelTargetmanager::instance ? LevelTargetmanager::instance->LevelTarget : 0,
                          levelTime() + 1.0 < levelRealTime() ? " (the game stood still: paused or frozen)"
                                                              : "");
            finish(false, "", why);
            return;
        }
        fly(dt);
    }
};

Autopilot::Autopilot(HostEngine& engine, std::ostream& out) : s_(std::make_shared<State>(engine, out)) {
    // The listeners go with the autopilot: a game that flies many levels one after another keeps
    // no idle ones.
    std::weak_ptr<State> weak = s_;
    loadListener_ = engine.scenes().addLoadListener([weak](const std::string& name) {
        if (auto s = weak.lock()) s->onLoad(name);
    });
    frameListener_ = engine.addFrameListener([weak] {
        if (auto s = weak.lock()) s->update(s->engine.clock().deltaTime());
    });
}

Autopilot::~Autopilot() {
    s_->engine.scenes().removeLoadListener(loadListener_);
    s_->engine.removeFrameListener(frameListener_);
}

int Autopilot::levelNumber(const std::string& scene) {
    if (scene.size() < 6 || !equalsIgnoringCase(scene.substr(0, 5), "level")) return 0;
    int n = 0;
    for (std::size_t i = 5; i < scene.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(scene[i])) || n > 100) return 0;
        n = n * 10 + (scene[i] - '0');
    }
    return n >= 1 && n <= 10 ? n : 0;
}

bool Autopilot::begin(const AutopilotOptions& options) {
    s_->options = options;
    const int level = levelNumber(options.scene);
    if (level == 0) {
        s_->finish(false, "", "\"" + options.scene + "\" is not a level scene (LEVEL1 to LEVEL10)");
        return false;
    }
    if (options.plane < 1 || options.plane > 5) {
        s_->finish(false, "", "plane " + std::to_string(options.plane) + " is not one of 1 to 5");
        return false;
    }
    MenuPage::currentLevel = level;
    MenuPage::planenumber = options.plane;
    MenuPage::lvlscore = 0;
    MenuPage::lvlcoins = 0.0f;
    s_->engine.scenes().load(options.scene);
    return true;
}

bool Autopilot::attach() {
    const std::string name =
        s_->engine.scenes().current() ? s_->engine.scenes().currentName() : std::string();
    if (levelNumber(name) == 0) {
        s_->finish(false, "", "\"" + name + "\" is not a level scene (LEVEL1 to LEVEL10)");
        return false;
    }
    s_->options.scene = name;
    s_->options.plane = MenuPage::planenumber;
    s_->sceneLoaded = true;
    s_->markLevelStart();
    return true;
}

bool Autopilot::finished() const {
    return s_->result.finished;
}
const AutopilotResult& Autopilot::result() const {
    return s_->result;
}

int runAutopilot(HostEngine& engine, const AutopilotOptions& options, float frameDt, bool headless,
                 std::ostream& out) {
    Autopilot pilot(engine, out);
    if (!pilot.begin(options)) return 1;
    // The first frame carries out the load; a level that cannot be loaded ends the run.
    engine.runFrame(0.0f);
    if (!pilot.finished() && !engine.scenes().current()) {
        out << "FAILED: " << engine.scenes().lastError() << "\n";
        return 1;
    }
    if (headless) {
        // Nobody sees the screen and the pilot reads none of its layout.
        engine.context().layoutUnread = true;
        // The pilot's own limit counts from the level's start; the backstop holds whatever happens
        // before or after it.
        const long backstop =
            HostEngine::backstopFrames(options.timeLimit, frameDt, engine.clock().maximumDeltaTime());
        long frames = 0;
        while (!pilot.finished() && !engine.quitRequested()) {
            engine.runFrame(frameDt);
            if (++frames >= backstop && !pilot.finished()) {
                out << "FAILED: no result after " << frames << " frames (the backstop of a "
                    << options.timeLimit << " s time limit)\n";
                return 1;
            }
        }
        return pilot.result().won ? 0 : 1;
    }
    // In a window: a demo to watch at the real frame rate, which goes on after the level ends.
    HostEngine::RunLimits limits;
    if (frameDt > 0) limits.frameDt = frameDt;
    engine.run(limits);
    return pilot.result().finished && !pilot.result().won ? 1 : 0;
}

} // namespace kestrel
