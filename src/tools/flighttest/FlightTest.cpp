/*
 * Flies an aeroplane prefab through a scripted test inside the host engine and holds the figures
 * against bands. runFlightTest loads a bare ground scene, takes off and climbs, then, unless the
 * short form is asked for, goes on to level speed, hands-off flight, roll rate, dynamic modes and
 * stall. These phases share one Pilot and one pitch-target Integrator, and each starts from the
 * state the last one left, so their order matters. runFleetFlightTest repeats the test for the
 * planes of fleet(), ranks them and sets the overall pass. The report methods then turn the
 * results into text or JSON.
 */
#include "tools/flighttest/FlightTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/Wing.h"
#include "math/MathUtil.h"
#include "platform/engine/HostEngine.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "tools/flighttest/FlightTestPilot.h"

namespace kestrel {

using flighttest::Integrator;
using flighttest::kStep;
using flighttest::Pilot;

namespace {

// Nose-up degrees held through the lift-off, and the pitch target the climb starts from.
constexpr float kRotatePitch = 9.0f;
constexpr float kFeetPerMetre = flighttest::kFeetPerMetre;
using flight::kKnotsPerMetrePerSecond;

// Builds the scene text: a flat ground 600 m wide from z = -1000 to z = 5000, and the aeroplane 1
// m up, so it has to settle on its wheels before anything is measured. The HUD is added only for
// the run that presses its buttons.
std::string sceneJson(const std::string& prefab, bool withHud = false) {
    return R"({"objects": [
      {"name": "Ground", "behaviours": [{"type": "MeshCollider",
        "vertices": [[-300, 0, -1000], [300, 0, -1000], [300, 0, 5000], [-300, 0, 5000]], "triangles": [0, 2, 1, 0, 3, 2]}]},
      {"prefab": ")" +
           prefab + R"(", "name": "FlightTestAircraft", "position": [0, 1.0, 0]})" +
           (withHud ? R"(, {"prefab": "prefabs/hud.json"})" : "") + "]}";
}

// Gives the middle of the named image in screen pixels, or (-1, -1) when the object or its image
// is missing; the caller takes a negative x as not found.
Vec2 centreOf(HostEngine& engine, const char* name) {
    SceneObject* o = engine.scenes().find(name);
    ScreenImage* image = o ? o->getBehaviour<ScreenImage>() : nullptr;
    if (!image) return {-1.0f, -1.0f};
    const PixelRect r = image->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// The take-off a player makes from the level HUD: a finger on the throttle button, slid onto the up
// button and held until the aeroplane is off the ground and climbing, then lifted (held on, the
// climb runs out of speed and stalls).
void screenTakeOff(HostEngine& engine, const std::string& prefab, float climbKnots, FlightTestReport& r) {
    // Set before the checks that can return early, so that a loaded aeroplane still gets its
    // screen row in table() when the try breaks off.
    r.screenTried = true;
    const int loads = engine.scenes().loadCount();
    engine.scenes().loadText(sceneJson(prefab, true), "FlightTestHud");
    // The load count and the button positions are read only after this frame, which advances no
    // simulated time.
    engine.runFrame(0.0f);
    if (engine.scenes().loadCount() == loads) return; // the old scene is still there
    SceneObject* plane = engine.scenes().find("FlightTestAircraft");
    const Vec2 throttle = centreOf(engine, "AccelerationKey");
    const Vec2 up = centreOf(engine, "UpKey");
    if (!plane || throttle.x < 0 || up.x < 0) return;
    auto* body = plane->getBehaviour<RigidBody>();
    const auto wheels = plane->getBehavioursInChildren<WheelCollider>();
    if (!body) return;
    // One wheel touching is enough; an aeroplane with no wheel colliders never counts as on the
    // ground.
    auto onGround = [&] {
        for (const WheelCollider* w : wheels)
            if (w->isGrounded()) return true;
        return false;
    };
    float t = 0.0f;
    float groundHeight = plane->transform().position().y;
    // Every wait below goes through this, so t and the time limits are simulated seconds, however
    // long the frames take to run.
    auto step = [&] {
        engine.runFrame(kStep);
        t += kStep;
        // Prints about once a second, on the step that reaches a whole second. The 0.001 absorbs
        // rounding: a t of 0.9999 leaves a remainder of 0.0009 and still counts as 1.
        if (std::getenv("KESTREL_FLIGHT_TRACE") && std::fmod(t + 0.001f, 1.0f) < kStep)
            std::fprintf(
                stderr,
                "screen t %6.1f x %6.1f height %7.1f kt %6.1f vs %6.1f pitch %5.1f heading %5.1f ground %d\n",
                t, plane->transform().position().x, plane->transform().position().y - groundHeight,
                body->velocity().length() * kKnotsPerMetrePerSecond, body->velocity().y,
                std::asin(clamp(plane->transform().forward().y, -1.0f, 1.0f)) * kRad2Deg,
                plane->transform().eulerAngles().y, onGround() ? 1 : 0);
    };
    // Lets the aeroplane settle, so that the height taken next is its standing height; the 3 m
    // test below is measured from it.
    for (int i = 0; i < 50; ++i)
        step();
    groundHeight = plane->transform().position().y;
    // The finger goes down here and stays down: after five steps it is moved to the up button
    // without being lifted, so both buttons are worked by a single touch.
    engine.input().injectPointer(throttle, true);
    const float pressed = t;
    for (int i = 0; i < 5; ++i)
        step();
    engine.input().injectPointerMove(up);
    // Held until clear of the ground and climbing.
    while (t - pressed < 120.0f) {
        step();
        // Height and climb rate must both pass, so a bounce that is already falling back does not
        // end the hold.
        if (plane->transform().position().y - groundHeight > 3.0f && body->velocity().y > 2.0f) break;
    }
    engine.input().injectPointerButton(false);
    r.screenReleaseSeconds = t - pressed;
    // A take-off that used up the 120 s stops here with its release time recorded; the gain, the
    // climb rate and the lowest speed are left untouched.
    if (t - pressed >= 120.0f) return;
    // Then on up, the way a player keeps a climb going: a finger back on the up button while the nose
    // is below the climb attitude and the speed is near the climb speed or above.
    const float released = t, releaseHeight = plane->transform().position().y;
    float climbSum = 0.0f;
    int samples = 0;
    bool holding = false;
    // Starts from the speed at release, so the minimum covers only the climb and not the standing
    // start.
    r.screenMinKnots = body->velocity().length() * kKnotsPerMetrePerSecond;
    while (t - released < 60.0f) {
        const float knots = body->velocity().length() * kKnotsPerMetrePerSecond;
        const float pitch = std::asin(clamp(plane->transform().forward().y, -1.0f, 1.0f)) * kRad2Deg;
        // Both conditions are needed to press. With a climb speed of 70 kt, 66 kt at 8 degrees
        // holds the button, while 64 kt or 11 degrees lets it go, so the nose is lowered before
        // the speed runs out.
        const bool hold = knots > climbKnots - 5.0f && pitch < 10.0f;
        // Input is sent only when hold changes; in between, the touch simply lasts.
        if (hold && !holding) engine.input().injectPointer(up, true);
        if (!hold && holding) engine.input().injectPointerButton(false);
        holding = hold;
        step();
        r.screenMinKnots = std::min(r.screenMinKnots, knots);
        // Only the second half is averaged, so the speed traded for height just after the release
        // does not flatter the climb rate.
        if (t - released > 30.0f) {
            climbSum += body->velocity().y;
            ++samples;
        }
    }
    // Lifted whatever the last state was, so that no touch is still down when the next scene is
    // loaded.
    engine.input().injectPointerButton(false);
    r.screenGainFeet = (plane->transform().position().y - releaseHeight) * kFeetPerMetre;
    // The mean is in metres per second: 3 m/s is about 9.84 ft/s, or 590 feet per minute.
    r.screenClimbFpm = climbSum / static_cast<float>(samples) * kFeetPerMetre * 60.0f;
    // A hop that sinks back fails: the aeroplane must be off the ground, over 300 ft above its
    // release height and still climbing at more than 200 fpm on average.
    r.screenClimbed = !onGround() && r.screenGainFeet > 300.0f && r.screenClimbFpm > 200.0f;
}

} // namespace

namespace {

// Settles on the wheels, then full power: elevator neutral until the rotation speed, then the
// lift-off attitude held. True once it has flown two seconds without touching the ground.
bool takeOff(Pilot& p, float rotateKnots, FlightTestReport& r) {
    // The start point is taken only after the settling, because the ground roll is measured from
    // it.
    for (int i = 0; i < 50; ++i)
        p.step();
    const Vec3 start = p.position();
    // The throttle press acts as a toggle: stall() makes the same call to take the power off.
    // Another press anywhere between the two would leave the phases after it with the wrong power.
    p.pressThrottle();

    float lastGroundTime = p.time();
    while (p.time() < 120.0f) {
        if (p.knots() < rotateKnots) {
            p.controls(0.0f, 0.0f, 0.0f);
        } else {
            // Rotate firmly: the tail has little authority at this speed.
            const float e = clamp(0.25f * (kRotatePitch - p.pitch()) - 0.1f * p.pitchRate(), -1.0f, 1.0f);
            // The pitch rate is taken off as damping, so the nose does not swing past the target.
            // At 5 degrees and rising 2 degrees per second the elevator is 0.25 * 4 - 0.1 * 2 =
            // 0.8.
            p.controls(e, 0.0f, 0.0f);
        }
        p.step();
        if (p.onGround()) {
            lastGroundTime = p.time();
        } else if (!r.liftedOff) {
            // Caught on the first airborne step. A bounce clears the flag below, so the next
            // lift-off overwrites the speed and the roll, and the figures kept are those of the
            // last one.
            r.liftedOff = true;
            r.liftOffKnots = p.knots();
            const Vec3 d = p.position() - start;
            // The height difference is left out, as the roll is a distance along the ground.
            r.groundRollMetres = std::sqrt(d.x * d.x + d.z * d.z);
        }
        if (r.liftedOff && p.onGround()) r.liftedOff = false; // bounced: lift-off again later
        if (r.liftedOff && p.time() - lastGroundTime > 2.0f) break;
    }
    return r.liftedOff;
}

// Climbs at full power and the climb speed for `seconds`; the rate and speed are the means of the
// second half.
void climb(Pilot& p, Integrator& pitchTarget, float climbKnots, float seconds, FlightTestReport& r) {
    const float climbStart = p.time();
    float climbSum = 0.0f, speedSum = 0.0f;
    int climbSamples = 0;
    while (p.time() - climbStart < seconds) {
        // Speed by pitch: proportional and a slow integral, so the phugoid stays damped.
        pitchTarget.add(0.08f * (p.knots() - climbKnots), kStep);
        // Too fast raises the nose and too slow lowers it: 4 kt above the climb speed adds 2
        // degrees to the integral's value at once. The sum is limited to -5 to 20 degrees, so a
        // large speed error cannot ask for an extreme attitude.
        p.fly(clamp(pitchTarget.value + 0.5f * (p.knots() - climbKnots), -5.0f, 20.0f));
        p.step();
        if (p.time() - climbStart > seconds * 0.5f) {
            climbSum += p.verticalSpeed();
            speedSum += p.knots();
            ++climbSamples;
        }
    }
    // The division relies on samples from the second half; the 30 or 60 seconds passed in give
    // plenty, but a length near zero would give none.
    r.climbFpm = climbSum / climbSamples * kFeetPerMetre * 60.0f;
    r.climbSpeedKnots = speedSum / climbSamples;
}

// Levels off and accelerates to the maximum level speed.
void maxLevelSpeed(Pilot& p, Integrator& pitchTarget, FlightTestReport& r) {
    // The target lies above the height where the climb ended, which leaves 20 m to round out into
    // level flight.
    const float cruiseHeight = p.height() + 20.0f;
    // holdAltitude fills in the speed and the elevator through the two pointers; the calls that
    // only need the flying pass null or leave them out.
    flighttest::holdAltitude(p, pitchTarget, cruiseHeight, 150.0f, &r.maxLevelKnots, &r.maxLevelElevator);
}

// Hands off for a minute, after a nudge in pitch and roll such as a gust would give.
void handsOff(Pilot& p, FlightTestReport& r) {
    const float h0 = p.height();
    const float t0 = p.time();
    // The nudge lasts 25 steps. After it all three controls go to zero and not to a trim position,
    // so the figures show what the aeroplane does by itself.
    p.controls(0.3f, 0.3f, 0.0f);
    for (int i = 0; i < 25; ++i)
        p.step();
    p.controls(0.0f, 0.0f, 0.0f);
    // The clock started before the nudge, so the nudge is part of the minute, but height and bank
    // are sampled only after it. The height is compared with the one before the nudge.
    while (p.time() - t0 < 60.0f) {
        p.step();
        r.handsOffAltitudeDeviationFeet =
            std::max(r.handsOffAltitudeDeviationFeet, std::fabs(p.height() - h0) * kFeetPerMetre);
        r.handsOffMaxBankDegrees = std::max(r.handsOffMaxBankDegrees, std::fabs(p.bank()));
    }
    r.handsOffWithinBounds = r.handsOffAltitudeDeviationFeet <= 300.0f && r.handsOffMaxBankDegrees <= 20.0f;
}

// Back to level flight, then full aileron to the right, then level again.
void rollRate(Pilot& p, Integrator& pitchTarget, FlightTestReport& r) {
    // The attitude has wandered since the integral was last used. Restarting it from the present
    // pitch, within its limits, avoids a jerk when holdAltitude takes over.
    pitchTarget.value = clamp(p.pitch(), pitchTarget.lo, pitchTarget.hi);
    const float rollHeight = p.height();
    flighttest::holdAltitude(p, pitchTarget, rollHeight, 20.0f, nullptr);
    const float t0 = p.time();
    // Stops at 75 degrees of bank even if the 3 seconds are not up, so that level flight can still
    // be recovered afterwards.
    while (p.time() - t0 < 3.0f && std::fabs(p.bank()) < 75.0f) {
        // Only steadies the pitch during the roll: 5 degrees below the target with no pitch rate
        // gives 0.08 * 5 = 0.4 of elevator.
        const float e = clamp(0.08f * (pitchTarget.value - p.pitch()) - 0.04f * p.pitchRate(), -1.0f, 1.0f);
        p.controls(e, 1.0f, 0.0f);
        p.step();
        // Keeps the peak and not the mean, so the time the roll takes to build up does not lower
        // the figure.
        r.rollRateDegreesPerSecond = std::max(r.rollRateDegreesPerSecond, p.rollRate());
    }
    flighttest::holdAltitude(p, pitchTarget, rollHeight, 30.0f, nullptr);
}

// Power off; slows down at 1 knot per second at constant height until the wing lets go.
void stall(Pilot& p, Integrator& pitchTarget, float stallWarningAngle, FlightTestReport& r) {
    p.pressThrottle();
    float targetKnots = p.knots();
    float minKnots = p.knots();
    const float t0 = p.time();
    // Flight near the stall needs more nose-up than the 20 degrees allowed so far. Nothing lowers
    // the limit again, so a phase added after this one would inherit it, along with the power
    // being off.
    pitchTarget.hi = 30.0f;
    while (p.time() - t0 < 120.0f) {
        // 1 kt/s, or as fast as the drag slows it with the power off: never ask for more speed
        // than it has, or the nose goes down to find it.
        targetKnots = std::min(targetKnots - kStep, p.knots());
        // The same speed-by-pitch law as in climb(), with a sinking target. If the target is 60 kt
        // and the aeroplane is already down to 55, the target becomes 55, the error is zero and
        // the integral alone sets the attitude.
        pitchTarget.add(0.08f * (p.knots() - targetKnots), kStep);
        p.fly(clamp(pitchTarget.value + 0.5f * (p.knots() - targetKnots), -10.0f, 30.0f));
        p.step();
        minKnots = std::min(minKnots, p.knots());
        // Records only the first time the wing reaches the warning angle, and does not end the
        // loop, since the stall itself comes later.
        if (!r.stallWarningReached && p.mainWingAngle() >= stallWarningAngle) {
            r.stallWarningReached = true;
            r.stallWarningKnots = p.knots();
        }
        // The stall: the nose drops against full back pressure, or the wing is far past its peak.
        const bool noseDrops = p.pitchInput() >= 0.99f && p.pitchRate() < -3.0f;
        // Any one sign is enough. The sink rate of 8 m/s catches an aeroplane that mushes down
        // with its nose still up.
        if (noseDrops || p.mainWingAngle() > 20.0f || p.verticalSpeed() < -8.0f) break;
    }
    // This is the lowest speed seen in the whole phase, whether a sign of the stall or the 120 s
    // limit ended it.
    r.stallKnots = minKnots;
}

} // namespace

FlightTestReport runFlightTest(HostEngine& engine, const FlightTestOptions& options) {
    FlightTestReport r;
    // Copied before anything can fail, because FleetReport::table() prints the bands even of a
    // plane that did not load.
    r.stallWarningAngle = options.stallWarningAngle;
    r.bands = options.bands;
    // The screen take-off uses a scene of its own. The load below brings in a new aeroplane
    // standing on the ground, and its load count is taken afterwards so that the first load is not
    // mistaken for the second.
    if (options.screenTakeOff) screenTakeOff(engine, options.prefab, options.climbKnots, r);
    const int loads = engine.scenes().loadCount();
    engine.scenes().loadText(sceneJson(options.prefab), "FlightTest");
    engine.runFrame(0.0f);
    // A failed load keeps the scene before it, which may hold another aeroplane of the same name.
    SceneObject* plane =
        engine.scenes().loadCount() == loads ? nullptr : engine.scenes().find("FlightTestAircraft");
    if (!plane) {
        r.screenTried = false;
        r.error = engine.scenes().lastError().empty() ? "no aircraft in the flight-test scene"
                                                      : engine.scenes().lastError();
        return r;
    }
    Pilot p(engine, *plane);
    if (!p.ready()) {
        r.error =
            options.prefab + ": the prefab needs a RigidBody, an Aircraft and an Engine on its root tree";
        return r;
    }
    // From here the report methods print figures instead of the error. It does not mean the flight
    // was completed: a failed take-off also returns with loaded set.
    r.loaded = true;

    if (!takeOff(p, options.rotateKnots, r)) {
        r.simulatedSeconds = p.time();
        return r;
    }
    // Starts at the attitude the take-off was holding, so the climb begins without a jump, and is
    // limited to -10 to 20 degrees.
    Integrator pitchTarget{kRotatePitch, -10.0f, 20.0f};
    climb(p, pitchTarget, options.climbKnots, options.shortForm ? 30.0f : 60.0f, r);
    r.simulatedSeconds = p.time();
    // The short form ends after the climb, so the figures of the later phases are never filled in
    // and must not be judged.
    if (options.shortForm) return r;
    maxLevelSpeed(p, pitchTarget, r);
    // Has to follow the level run, because the height deviation is counted from the height and the
    // state in which it starts.
    handsOff(p, r);
    rollRate(p, pitchTarget, r);
    r.modes = flyModeManoeuvres(p, pitchTarget, r.rollRateDegreesPerSecond);
    stall(p, pitchTarget, options.stallWarningAngle, r);
    r.simulatedSeconds = p.time();
    return r;
}

// Covers only the figures that have a band, and requires a lift-off. The stall warning and the
// hands-off bounds are marked separately in table().
bool FlightTestReport::steadyOk() const {
    return liftedOff && bands.liftOffKnots.holds(liftOffKnots) &&
           bands.groundRollMetres.holds(groundRollMetres) && bands.climbFpm.holds(climbFpm) &&
           bands.maxLevelKnots.holds(maxLevelKnots) && bands.stallKnots.holds(stallKnots) &&
           bands.rollRate.holds(rollRateDegreesPerSecond);
}

// An empty list fails instead of passing for want of anything to check; the list is empty after a
// short run or a failed take-off.
bool FlightTestReport::modesOk() const {
    if (modes.empty()) return false;
    for (const ModeMeasurement& m : modes)
        if (!m.meetsTarget) return false;
    return true;
}

std::string FlightTestReport::table() const {
    if (!loaded) return "flight test: " + error + "\n";
    char buf[2048];
    auto verdict = [](bool ok) { return ok ? "ok" : "OUT"; };
    // Returns a string by value. The temporaries whose c_str() goes into the large call below live
    // until that call has finished, so the pointers stay valid while it prints.
    auto band = [](SteadyBands::Band b, const char* unit) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f-%.0f %s", b.lo, b.hi, unit);
        return std::string(text);
    };
    const SteadyBands& b = bands;
    // The arguments follow the format row by row: label, value, target, verdict and any extra
    // figures in brackets. A row added to one must be added at the same place in the other, with
    // matching types. The elevator row is for information only and has no verdict.
    std::snprintf(buf, sizeof buf,
                  "Bands of %s\n"
                  "%-34s %12s %16s %s\n"
                  "%-34s %9.1f kt %16s %s\n"
                  "%-34s %10.0f m %16s %s\n"
                  "%-34s %8.0f fpm %16s %s  (at %.0f kt)\n"
                  "%-34s %9.1f kt %16s %s\n"
                  "%-34s %9.1f kt %16s %s\n"
                  "%-34s %9.1f deg %15s %s  (at %.1f kt)\n"
                  "%-34s %7.1f deg/s %16s %s\n"
                  "%-34s %+12.3f %16s\n"
                  "%-34s %12s %16s %s  (%.0f ft, %.1f deg)\n",
                  b.realType, "Measure", "Value", "Target", "", //
                  "Lift-off speed (full power)", liftOffKnots, band(b.liftOffKnots, "kt").c_str(),
                  verdict(liftedOff && b.liftOffKnots.holds(liftOffKnots)), "Ground roll (full power)",
                  groundRollMetres, band(b.groundRollMetres, "m").c_str(),
                  verdict(liftedOff && b.groundRollMetres.holds(groundRollMetres)),
                  "Steady climb rate (full power)", climbFpm, band(b.climbFpm, "fpm").c_str(),
                  verdict(b.climbFpm.holds(climbFpm)), climbSpeedKnots, "Maximum level speed", maxLevelKnots,
                  band(b.maxLevelKnots, "kt").c_str(), verdict(b.maxLevelKnots.holds(maxLevelKnots)),
                  "Power-off stall speed", stallKnots, band(b.stallKnots, "kt").c_str(),
                  verdict(b.stallKnots.holds(stallKnots)), "Stall warning angle of attack", stallWarningAngle,
                  "reached", verdict(stallWarningReached), stallWarningKnots, "Roll rate at full aileron",
                  rollRateDegreesPerSecond, band(b.rollRate, "deg/s").c_str(),
                  verdict(b.rollRate.holds(rollRateDegreesPerSecond)), "Elevator held at max level speed",
                  maxLevelElevator, "", "Hands-off level flight, 60 s",
                  handsOffWithinBounds ? "within" : "outside", "300 ft, 20 deg",
                  verdict(handsOffWithinBounds), handsOffAltitudeDeviationFeet, handsOffMaxBankDegrees);
    std::string out = buf;
    if (screenTried) {
        std::snprintf(buf, sizeof buf,
                      "%-34s %12s %16s %s  (up let go after %.0f s; %+.0f ft, %.0f fpm, %.0f kt min)\n",
                      "Take-off from the screen buttons", screenClimbed ? "climbs" : "no climb",
                      "300 ft in 60 s", verdict(screenClimbed), screenReleaseSeconds, screenGainFeet,
                      screenClimbFpm, screenMinKnots);
        out += buf;
    }
    // A flight that ended before the modes were flown leaves out the heading as well.
    if (!modes.empty()) out += "Dynamic modes, trimmed at full power in level flight:\n" + modeTable(modes);
    return out;
}

// Built on the first call and shared by reference afterwards. In each entry the two speeds are
// rotation and climb. The names are compared in the ranking checks and the prefab paths are what
// optionsFor() searches by, so changing either here means changing its other uses too.
const std::vector<FleetAeroplane>& fleet() {
    // Rotation a little above the lift-off speed the wing allows; the climb at the best rate.
    // The bands are those of a real aeroplane of each kind (book figures at sea level, widened a
    // little for our lighter, simpler aeroplanes): lift-off, ground roll, climb, top speed, stall and
    // roll rate.
    static const std::vector<FleetAeroplane> planes{
        {"Trainer",
         "prefabs/trainer.json",
         50.0f,
         70.0f,
         {{50, 60},
          {250, 400},
          {600, 900},
          {105, 130},
          {40, 50},
          {30, 90},
          "a Cessna 172S (four-seat high wing, 180 hp)"}},
        {"Sports",
         "prefabs/sports.json",
         55.0f,
         80.0f,
         {{52, 65},
          {200, 350},
          {800, 1200},
          {130, 150},
          {45, 56},
          {50, 120},
          "a Grumman AA-5B Tiger (low wing, 180 hp)"}},
        {"Biplane",
         "prefabs/biplane.json",
         52.0f,
         75.0f,
         {{50, 65},
          {150, 350},
          {1000, 1900},
          {115, 145},
          {46, 58},
          {180, 300},
          "a Pitts S-2A (aerobatic biplane, 200 hp)"}},
        {"Racer",
         "prefabs/racer.json",
         65.0f,
         100.0f,
         {{60, 75},
          {300, 500},
          {1000, 1500},
          {195, 230},
          {52, 64},
          {60, 150},
          "a Lancair 360 (fast two-seat low wing)"}},
        {"Twin",
         "prefabs/twin.json",
         58.0f,
         85.0f,
         {{55, 70},
          {180, 350},
          {1200, 1600},
          {145, 175},
          {50, 60},
          {30, 90},
          "a Piper PA-44 Seminole (light twin, 2 x 180 hp)"}},
    };
    return planes;
}

// The prefab path must match the fleet's entry exactly; any other aeroplane keeps the default
// speeds and bands.
FlightTestOptions optionsFor(const std::string& prefab) {
    FlightTestOptions o;
    o.prefab = prefab;
    for (const FleetAeroplane& a : fleet())
        if (prefab == a.prefab) {
            o.rotateKnots = a.rotateKnots;
            o.climbKnots = a.climbKnots;
            o.bands = a.bands;
        }
    return o;
}

FleetReport runFleetFlightTest(HostEngine& engine, bool shortForm) {
    FleetReport f;
    for (const FleetAeroplane& a : fleet()) {
        FlightTestOptions o = optionsFor(a.prefab);
        o.shortForm = shortForm;
        o.screenTakeOff = true;
        f.rows.emplace_back(a.name, runFlightTest(engine, o));
    }
    // Picks the name of the loaded plane with the best figure, or "none" if none loaded. The
    // comparisons passed in are strict, so on a tie the earlier row stays. It keeps a pointer into
    // f.rows, so it must be used only once the rows are complete.
    auto leader = [&](auto better) {
        const std::pair<std::string, FlightTestReport>* best = nullptr;
        for (const auto& row : f.rows)
            if (row.second.loaded && (!best || better(row.second, best->second))) best = &row;
        return best ? best->first : std::string("none");
    };
    f.fastest = leader([](const FlightTestReport& a, const FlightTestReport& b) {
        return a.maxLevelKnots > b.maxLevelKnots;
    });
    f.slowestStall = leader(
        [](const FlightTestReport& a, const FlightTestReport& b) { return a.stallKnots < b.stallKnots; });
    f.bestRoll = leader([](const FlightTestReport& a, const FlightTestReport& b) {
        return a.rollRateDegreesPerSecond > b.rollRateDegreesPerSecond;
    });
    f.bestClimb =
        leader([](const FlightTestReport& a, const FlightTestReport& b) { return a.climbFpm > b.climbFpm; });
    f.ok = f.rows.size() == fleet().size();
    // From here on f.ok can only be cleared, so a single failing plane fails the fleet.
    for (const auto& row : f.rows)
        f.ok = f.ok && row.second.loaded && row.second.screenClimbed;
    if (!shortForm)
        for (const auto& row : f.rows)
            f.ok = f.ok && row.second.handsOffWithinBounds && row.second.steadyOk() && row.second.modesOk();
    // The short form does not fly the level speed, roll or stall, so its leaders in those say
    // nothing about the planes; only the climb ranking is checked.
    if (!shortForm)
        f.ok = f.ok && f.fastest == "Racer" && f.slowestStall == "Trainer" && f.bestRoll == "Biplane" &&
               f.bestClimb == "Twin";
    else
        f.ok = f.ok && f.bestClimb == "Twin";
    return f;
}

std::string FleetReport::figuresJson() const {
    std::string out =
        "{\n  \"_comment\": \"Written by kestrel --flight-test all --figures: the fleet's flight-test "
        "figures, read by the plane pages.\",\n  \"passed\": ";
    out += ok ? "true" : "false";
    out += ",\n  \"planes\": [";
    char line[256];
    // The comma depends on whether a plane has been written and not on the row's position, so the
    // list stays valid JSON when the first row is skipped for a failed load.
    bool first = true;
    for (const auto& [name, r] : rows) {
        if (!r.loaded) continue;
        // A row carries only the plane's name, so the path is looked up in fleet(); an unknown
        // name would give an empty path.
        const char* prefab = "";
        for (const FleetAeroplane& a : fleet())
            if (name == a.name) prefab = a.prefab;
        std::snprintf(
            line, sizeof line,
            "%s\n    {\"name\": \"%s\", \"prefab\": \"%s\", \"topSpeedKnots\": %.1f, \"climbFpm\": %.0f, "
            "\"rollRateDegreesPerSecond\": %.1f}",
            first ? "" : ",", name.c_str(), prefab, r.maxLevelKnots, r.climbFpm, r.rollRateDegreesPerSecond);
        out += line;
        first = false;
    }
    out += "\n  ]\n}\n";
    return out;
}

std::string FleetReport::table() const {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%-8s %-26s %9s %8s %16s %10s %9s %11s %-6s %s\n", "Plane",
                  "Screen take-off", "Lift-off", "Roll", "Climb", "Max level", "Stall", "Roll rate", "Bands",
                  "Hands-off 60 s");
    out += line;
    for (const auto& [name, r] : rows) {
        // A plane that did not load gets its error in place of the figures, and the table goes on
        // with the next one.
        if (!r.loaded) {
            out += name + ": " + r.error + "\n";
            continue;
        }
        // Cells made of several figures are formatted first, so that each can be padded as one
        // column in the row below and stay under its heading.
        char screen[64], climb[32], handsOff[48];
        std::snprintf(screen, sizeof screen, "%s %4.0f s, %+5.0f ft", r.screenClimbed ? "ok " : "OUT",
                      r.screenReleaseSeconds, r.screenGainFeet);
        std::snprintf(climb, sizeof climb, "%5.0f fpm @%3.0f kt", r.climbFpm, r.climbSpeedKnots);
        std::snprintf(handsOff, sizeof handsOff, "%s (%.0f ft, %.1f deg)",
                      r.handsOffWithinBounds ? "within" : "outside", r.handsOffAltitudeDeviationFeet,
                      r.handsOffMaxBankDegrees);
        std::snprintf(line, sizeof line,
                      "%-8s %-26s %6.1f kt %6.0f m %16s %7.1f kt %6.1f kt %5.1f deg/s %-6s %s\n",
                      name.c_str(), screen, r.liftOffKnots, r.groundRollMetres, climb, r.maxLevelKnots,
                      r.stallKnots, r.rollRateDegreesPerSecond, r.steadyOk() ? "ok" : "OUT", handsOff);
        out += line;
    }
    out += "Bands of a real aeroplane of each kind (lift-off kt, ground roll m, climb fpm, top kt, stall kt, "
           "roll "
           "deg/s):\n";
    for (const auto& [name, r] : rows) {
        const SteadyBands& b = r.bands;
        std::snprintf(line, sizeof line,
                      "  %-8s %.0f-%.0f, %.0f-%.0f, %.0f-%.0f, %.0f-%.0f, %.0f-%.0f, %.0f-%.0f: %s\n",
                      name.c_str(), b.liftOffKnots.lo, b.liftOffKnots.hi, b.groundRollMetres.lo,
                      b.groundRollMetres.hi, b.climbFpm.lo, b.climbFpm.hi, b.maxLevelKnots.lo,
                      b.maxLevelKnots.hi, b.stallKnots.lo, b.stallKnots.hi, b.rollRate.lo, b.rollRate.hi,
                      b.realType);
        out += line;
    }
    out += "Dynamic modes, trimmed at full power in level flight (flying-qualities criteria, MIL-F-8785C, "
           "Level 1, Class I):\n";
    for (const auto& [name, r] : rows)
        if (!r.modes.empty()) out += name + "\n" + modeTable(r.modes);
    // A leader of Racer where Racer is expected gives "Racer (ok)"; Twin gives "Twin (OUT:
    // expected Racer)". The expected names passed below repeat those in runFleetFlightTest, and
    // the two places must be changed together.
    auto verdict = [](const std::string& who, const char* expected) {
        return who + (who == expected ? " (ok)" : std::string(" (OUT: expected ") + expected + ")");
    };
    out += "Fastest: " + verdict(fastest, "Racer") + "; lowest stall: " + verdict(slowestStall, "Trainer") +
           "; best roll: " + verdict(bestRoll, "Biplane") + "; best climb: " + verdict(bestClimb, "Twin") +
           "\n";
    // In a full run this also depends on the bands, the hands-off bounds and the modes, so the
    // fleet can be OUT even with all four rankings marked ok.
    out += ok ? "All five take off from the screen and rank as their types.\n"
              : "The fleet is OUT of its figures.\n";
    return out;
}

} // namespace kestrel
