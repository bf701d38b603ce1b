// The trainer's pitch from the keyboard, as a player flies it: trimmed in level flight at full power,
// the elevators handed back to the "Pitch" input axis, then the Up key tapped. A short tap must move
// the climb rate a little and die away; the key held must still rotate the aeroplane and climb.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "testsupport/Harness.h"
#include "tools/flighttest/FlightTestPilot.h"

using namespace kestrel;
using namespace kestrel::flighttest;

namespace {

constexpr float kFpmPerMetrePerSecond = 196.85f;

struct TapResponse {
    bool flying = false;
    /// Largest change of the climb rate (ft/min) and of the pitch attitude (degrees) from the
    /// hands-off flight without the tap, over the 15 s from the key going down.
    float peakClimbChangeFpm = 0.0f;
    float peakPitchChange = 0.0f;
    /// Largest change of the climb rate in the last 5 of those seconds: what is left of the swing.
    float lateClimbChangeFpm = 0.0f;
};

/// Level flight at full power and 300 m, the wings held level by the ailerons, the elevator on the
/// keyboard axis. Returns the vertical speed and pitch each frame for `seconds`, the Up key held for
/// the first `tapSeconds`.
struct Trace {
    std::vector<float> vs, pitch;
};

Trace flyWithTap(float tapSeconds, float seconds) {
    Harness h;
    Trace t;
    h.scenes().loadText(R"({"objects": [
      {"name": "Ground", "behaviours": [{"type": "MeshCollider",
        "vertices": [[-300, 0, -1000], [300, 0, -1000], [300, 0, 20000], [-300, 0, 20000]], "triangles": [0, 2, 1, 0, 3, 2]}]},
      {"prefab": "prefabs/trainer.json", "name": "Trainer", "position": [0, 1.0, 0]}]})",
                        "KeyboardPitch");
    h.engine().runFrame(0.0f);
    SceneObject* plane = h.find("Trainer");
    if (!plane) return t;
    Pilot p(h.engine(), *plane);
    if (!p.ready()) return t;
    for (int i = 0; i < 50; ++i)
        p.step();
    p.pressThrottle();
    // Take off and climb to 300 m, then hold it until the speed has settled.
    while (p.time() < 200.0f && p.height() < 290.0f) {
        const float target = p.knots() < 50.0f ? 0.0f : p.onGround() ? 9.0f : 8.0f;
        p.fly(target);
        p.step();
    }
    Integrator pitchTarget{2.0f, -10.0f, 20.0f};
    holdAltitude(p, pitchTarget, 300.0f, 60.0f);
    // Hands off the elevator: it follows the keyboard from here on.
    std::vector<ControlSurface*> elevators;
    for (ControlSurface* cs : plane->getBehavioursInChildren<ControlSurface>())
        if (cs->Controller.AxisName == "Pitch") {
            cs->Controller.SetInputSource(InputSource::InputManager);
            elevators.push_back(cs);
        }
    bool keyDown = false;
    if (tapSeconds > 0.0f) {
        h.pressKey(Key::Up);
        keyDown = true;
    }
    const float t0 = p.time();
    while (p.time() - t0 < seconds) {
        if (keyDown && p.time() - t0 >= tapSeconds - 1e-4f) {
            h.releaseKey(Key::Up);
            keyDown = false;
        }
        // Wings level by the ailerons only: the pilot's roll hold, the elevator left to the key.
        const float a = clamp(0.05f * (0.0f - p.bank()) - 0.02f * p.rollRate(), -1.0f, 1.0f);
        for (ControlSurface* cs : plane->getBehavioursInChildren<ControlSurface>())
            if (cs->Controller.AxisName == "Roll") cs->Controller.SetManualInputMinusOneToOne(a);
        p.step();
        t.vs.push_back(p.verticalSpeed() * kFpmPerMetrePerSecond);
        t.pitch.push_back(p.pitch());
    }
    return t;
}

TapResponse tapResponse(float tapSeconds) {
    constexpr float kSeconds = 15.0f;
    const Trace base = flyWithTap(0.0f, kSeconds);
    const Trace tap = flyWithTap(tapSeconds, kSeconds);
    TapResponse r;
    if (base.vs.empty() || base.vs.size() != tap.vs.size()) return r;
    r.flying = true;
    for (std::size_t i = 0; i < tap.vs.size(); ++i) {
        const float dvs = std::fabs(tap.vs[i] - base.vs[i]);
        r.peakClimbChangeFpm = std::max(r.peakClimbChangeFpm, dvs);
        r.peakPitchChange = std::max(r.peakPitchChange, std::fabs(tap.pitch[i] - base.pitch[i]));
        if (static_cast<float>(i) * kStep > kSeconds - 5.0f)
            r.lateClimbChangeFpm = std::max(r.lateClimbChangeFpm, dvs);
    }
    return r;
}

} // namespace

// Before the gentler ramp and elevator centre, a 0.25 s tap swung the climb rate by 2,300 fpm and
// 15 degrees of pitch, and 1,200 fpm were still there 10 s later.
TEST(KeyboardPitch, TapsOfUpNudgeTheTrainerAndTheKeyHeldStillClimbs) {
    struct Case {
        float tapSeconds;
        float maxClimbChangeFpm;
        float maxPitchChange;
        float maxLateClimbChangeFpm;
    };
    for (const Case c : {Case{0.1f, 250.0f, 1.5f, 120.0f}, Case{0.25f, 900.0f, 6.0f, 450.0f},
                         Case{0.5f, 3500.0f, 22.0f, 2000.0f}}) {
        const TapResponse r = tapResponse(c.tapSeconds);
        ASSERT_TRUE(r.flying);
        std::printf("tap %.2f s: climb rate %+.0f fpm peak, pitch %.1f deg peak, %.0f fpm left after 10 s\n",
                    c.tapSeconds, r.peakClimbChangeFpm, r.peakPitchChange, r.lateClimbChangeFpm);
        EXPECT_LT(r.peakClimbChangeFpm, c.maxClimbChangeFpm) << c.tapSeconds << " s tap";
        EXPECT_LT(r.peakPitchChange, c.maxPitchChange) << c.tapSeconds << " s tap";
        EXPECT_LT(r.lateClimbChangeFpm, c.maxLateClimbChangeFpm)
            << "still bobbing after a " << c.tapSeconds << " s tap";
    }
    // Full up held for 2 s still pitches the nose well up and climbs hard.
    const TapResponse held = tapResponse(2.0f);
    ASSERT_TRUE(held.flying);
    EXPECT_GT(held.peakPitchChange, 20.0f);
    EXPECT_GT(held.peakClimbChangeFpm, 3000.0f);
}
