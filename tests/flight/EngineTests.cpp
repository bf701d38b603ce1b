/*
 * Checks how an Engine turns its throttle and start buttons into speed, thrust, sound and
 * propeller display, in a small scene built from JSON. Each Bench loads that scene into its own
 * Harness and keeps a pointer to the engine, so no state passes between tests. Button changes are
 * noticed when the harness steps a frame, which makes the expected states and speeds depend on the
 * exact number of steps. Thrust is sampled differently, by writing CurrentRPM and running the
 * physics step directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// An engine facing +z on a 1,000 kg body, thrust curve flat at 100 %, both buttons manual.
std::string engineScene(const std::string& settings = "", bool withBody = true) {
    // The JSON is spliced from fragments, so the commas matter: the body fragment ends with one
    // because Aircraft follows, and settings must begin with one because it lands after the last
    // Engine property.
    return R"({"objects": [{"name": "Plane", "behaviours": [)" +
           std::string(withBody ? R"({"type": "RigidBody", "mass": 1000, "useGravity": false},)" : "") +
           R"({"type": "Aircraft"}], "children": [
        {"name": "Slow", "behaviours": [{"type": "MeshFilter", "shape": "box"}, {"type": "MeshRenderer"}]},
        {"name": "Fast", "behaviours": [{"type": "MeshFilter", "shape": "box"}, {"type": "MeshRenderer"}]},
        {"name": "Pivot"},
        {"name": "Motor", "position": [0, 0, 2], "behaviours": [{"type": "Engine",
          "PercentageForceAppliedVSAirspeedKTS": [[0, 100], [300, 100]],
          "SlowPropeller": "/Plane/Slow", "FastPropeller": "/Plane/Fast", "AnimatedPropellerPivot": "/Plane/Pivot",
          "ThrottleController": {"Source": "Manual"}, "EngineStartController": {"Source": "Manual"})" +
           settings + "}]}]}]}";
}

// The scene inside h owns the engine, so the pointer is good only while this Bench and its scene
// live.
struct Bench {
    Harness h;
    Engine* engine = nullptr;
    explicit Bench(const std::string& json) {
        EXPECT_TRUE(h.loadSceneJson(json)) << h.lastError();
        engine = h.find("Motor")->getBehaviour<Engine>();
    }
    // One press lasting one frame. The release is set after the step, so the engine sees it only
    // on the next frame; step at least once before calling this again, or the two presses merge
    // into one hold.
    void throttle() {
        engine->ThrottleController.SetManualInputButtonPressed(true);
        h.step();
        engine->ThrottleController.SetManualInputButtonPressed(false);
    }
    // Sets the button level without stepping; it stays that way until changed.
    void holdStart(bool held) { engine->EngineStartController.SetManualInputButtonPressed(held); }
    // Skips the frame update, which would pull CurrentRPM towards DesiredRPM before the reading.
    // The result is a magnitude, so a reversed thrust would look positive here.
    float thrustAt(float rpm) {
        engine->CurrentRPM = rpm;
        engine->onPhysicsStep();
        return engine->Thrust.length();
    }
};

} // namespace

TEST(Engine, ThrustFollowsPowerAboveIdleAndTheAirspeedCurve) {
    Bench b(engineScene());
    struct Case {
        float rpm, thrust;
    };
    // Power rises linearly from idle to maximum: (1600 - 400) / (2800 - 400) = 0.5, half of the
    // 4000 full thrust. Above 2800 it stays at full.
    for (Case c : {Case{0, 0}, Case{400, 0}, Case{1600, 2000}, Case{2800, 4000}, Case{3500, 4000}})
        EXPECT_FLOAT_EQ(b.thrustAt(c.rpm), c.thrust) << c.rpm;
    // Reads the vector left by the loop's last case, 3500 RPM.
    EXPECT_FLOAT_EQ(b.engine->Thrust.z, 4000.0f) << "along the engine's forward axis";

    // The curve is read at the body's airspeed in knots (1.9438444 per m/s).
    b.engine->PercentageForceAppliedVSAirspeedKTS = KeyCurve::linear(0, 100, 100, 0);
    b.h.find("Plane")->getBehaviour<RigidBody>()->setVelocity({0, 0, 100.0f / 1.9438444f * 0.5f});
    EXPECT_NEAR(b.thrustAt(2800), 2000.0f, 0.5f) << "50 % at 50 kt";
    // 60 m/s is about 117 kt, past the last key. The curve must hold its end value: extending the
    // line would give about -17 %, which thrustAt would report as some 665 of thrust.
    b.h.find("Plane")->getBehaviour<RigidBody>()->setVelocity({0, 0, 60});
    EXPECT_EQ(b.thrustAt(2800), 0.0f) << "0 % beyond 100 kt";
}

TEST(Engine, ThrottleLatchesFullPowerOnAndOff) {
    Bench b(engineScene());
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off);
    b.throttle();
    EXPECT_TRUE(b.engine->startEngineThrottle);
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Running);
    EXPECT_EQ(b.engine->DesiredRPM, 2800.0f);
    EXPECT_TRUE(b.h.log().containsLine("Pressed  start engine"));
    EXPECT_TRUE(b.h.log().containsLine("startEngineThrottleTrue"));
    // First frame at 60 fps closes 2.5 % of the gap.
    EXPECT_FLOAT_EQ(b.engine->CurrentRPM, 70.0f);

    // Holding the button flips the latch only once.
    b.engine->ThrottleController.SetManualInputButtonPressed(true);
    // No frame ran between the release inside throttle() and this new press, so the engine sees
    // one unbroken hold and the latch stays on.
    b.h.step(10);
    EXPECT_TRUE(b.engine->startEngineThrottle);
    b.engine->ThrottleController.SetManualInputButtonPressed(false);
    // 71 frames at full power have now run, each closing 2.5 % of the gap, which leaves the speed
    // near 2,340 RPM.
    b.h.step(60);
    const float spinning = b.engine->CurrentRPM;
    EXPECT_GT(spinning, 1000.0f);

    b.throttle();
    EXPECT_FALSE(b.engine->startEngineThrottle);
    EXPECT_TRUE(b.h.log().containsLine("startEngineThrottleFalse"));
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off) << "through Running to Off in one frame";
    b.h.step();
    EXPECT_EQ(b.engine->DesiredRPM, 0.0f) << "from the next frame on";
    EXPECT_LT(b.engine->CurrentRPM, spinning);
    // Two frames have passed since the press, and even when aiming at 0 they leave 0.975 * 0.975,
    // about 95 %, of the speed.
    EXPECT_GT(b.engine->CurrentRPM, spinning * 0.9f) << "the speed winds down, it does not jump";
}

// DesiredRPM follows the state a frame starts in, not the one it ends in. With the button held and
// the latch off, the engine therefore cycles Off, Starting, Running, Off, and the target lags one
// frame behind.
TEST(Engine, StartButtonBringsTheEngineTowardsIdleOnlyWhileHeld) {
    Bench b(engineScene());
    b.h.step();
    b.holdStart(true);
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Starting);
    EXPECT_EQ(b.engine->DesiredRPM, 0.0f) << "the frame that leaves Off still wants 0";
    // Without a start clip the start sound has finished at once.
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Running);
    EXPECT_EQ(b.engine->DesiredRPM, 400.0f);
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off) << "the latch is off";
    EXPECT_EQ(b.engine->DesiredRPM, 400.0f);
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Starting);
    EXPECT_EQ(b.engine->DesiredRPM, 0.0f);
    b.holdStart(false);
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off) << "released while starting";

    // Not controllable: the start button is ignored, the throttle still works.
    b.engine->SetControllable(false);
    b.holdStart(true);
    b.h.step(3);
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off);
    b.throttle();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Running);
}

TEST(Engine, StartSoundMustPlayOutAndTheRunSoundFollowsTheLatch) {
    Bench b(engineScene(
        R"(, "EngineStartClip": "sounds/engine-start.wav", "EngineRunClip": "sounds/engine-run.wav")"));
    b.h.step();
    AudioSource* start = b.engine->EngineStart;
    AudioSource* run = b.engine->EngineRun;
    ASSERT_NE(start, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->isPlaying()) << "the run sound loops from the start";
    EXPECT_TRUE(run->loop);
    EXPECT_EQ(run->volume, 0.0f) << "silent below a tenth of idle";
    // EngineRunVolume keeps the full level, while the source's own volume is that level scaled by
    // speed.
    EXPECT_EQ(b.engine->EngineRunVolume, 1.0f);
    EXPECT_FALSE(start->isPlaying());

    // Let go before the start sound ends: it stops and the engine is off.
    b.holdStart(true);
    b.h.step();
    EXPECT_TRUE(start->isPlaying());
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Starting);
    b.holdStart(false);
    b.h.step();
    EXPECT_FALSE(start->isPlaying());
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off);

    // Hold it through the whole clip: Running for one frame (run sound stopped), then Off.
    b.holdStart(true);
    b.h.step();
    // Clip seconds become frames, with two spare for rounding and the state change: a 1.5 s clip
    // allows 92. The limit also ends the loop if the sound never finishes.
    const int frames = static_cast<int>(b.engine->EngineStartClip->length() * 60.0f) + 2;
    for (int i = 0; i < frames && b.engine->CurrentEngineState == EngineState::Starting; ++i)
        b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Running);
    EXPECT_EQ(b.engine->DesiredRPM, 400.0f);
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Off);
    EXPECT_FALSE(run->isPlaying());
    b.h.step();
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Starting) << "still held: the starter again";
    EXPECT_TRUE(start->isPlaying());
    EXPECT_EQ(b.engine->DesiredRPM, 0.0f);
    b.holdStart(false);

    // The throttle latch plays the run sound; volume and pitch follow the speed.
    b.throttle();
    EXPECT_TRUE(run->isPlaying());
    b.engine->CurrentRPM = 200.0f;
    // A zero lerp speed closes none of the gap, so the 200 RPM written above survives the step.
    // Volume is then 200 / 400 = 0.5.
    b.engine->RPMLerpSpeed = 0.0f;
    b.h.step();
    EXPECT_FLOAT_EQ(run->volume, 0.5f);
    // Below idle the pitch carries on down the same line, past its 0.5 idle value, to about 0.458.
    EXPECT_NEAR(run->pitch, 0.5f - 200.0f / 2400.0f * 0.5f, 1e-5f);
    b.throttle();
    EXPECT_FALSE(run->isPlaying()) << "the second press stops the run sound";
}

TEST(Engine, PropellerModelsAndSpin) {
    Bench b(engineScene(R"(, "RPMLerpSpeed": 0)"));
    b.h.step();
    SceneObject* slow = b.h.scene()->roots()[0]->findChild("Slow");
    SceneObject* fast = b.h.scene()->roots()[0]->findChild("Fast");
    struct Case {
        float rpm;
        bool fast;
    };
    // The switch is strict: exactly 300 still shows the slow model. The final 0 proves that it
    // also switches back.
    for (Case c : {Case{300.0f, false}, Case{300.01f, true}, Case{0.0f, false}}) {
        b.engine->CurrentRPM = c.rpm;
        b.h.step();
        EXPECT_EQ(fast->getBehaviour<MeshRenderer>()->enabled(), c.fast) << c.rpm;
        EXPECT_EQ(slow->getBehaviour<MeshRenderer>()->enabled(), !c.fast) << c.rpm;
        EXPECT_TRUE(fast->activeSelf() && slow->activeSelf()) << "only the renderers are switched";
    }
    // 6 degrees per second per RPM about the pivot's own z axis.
    SceneObject* pivot = b.h.scene()->roots()[0]->findChild("Pivot");
    // The frames above have already turned the pivot, so it is reset first. 10 RPM for 0.1 s then
    // gives 6 * 10 * 0.1 = 6 degrees, small enough not to wrap.
    pivot->transform().setLocalRotation(Quat::identity());
    b.engine->CurrentRPM = 10.0f;
    b.h.step(1, 0.1f);
    EXPECT_NEAR(pivot->transform().localEulerAngles().z, 6.0f, 1e-3f);
}

// The latch and state still change, but speed and target stay at 0, where a single frame with a
// body would already reach 70 RPM. Even a speed written by hand gives no thrust.
TEST(Engine, WithoutBodyOnlyTheLatchWorks) {
    Bench b(engineScene("", false));
    b.h.step();
    b.throttle();
    EXPECT_TRUE(b.engine->startEngineThrottle);
    EXPECT_EQ(b.engine->CurrentEngineState, EngineState::Running);
    b.h.step(30);
    EXPECT_EQ(b.engine->CurrentRPM, 0.0f);
    EXPECT_EQ(b.engine->DesiredRPM, 0.0f);
    EXPECT_EQ(b.thrustAt(2800), 0.0f);
}

TEST(Engine, DegenerateSettingsStayFiniteAndAreReportedOnce) {
    struct Case {
        const char* settings;
        const char* warning;
    };
    // The first two cases put a zero divisor into the power and pitch range or the volume ratio;
    // the third leaves the thrust curve nothing to read.
    for (const Case& c : {Case{R"(, "IdleRPM": 500, "MaxRPM": 500)", "MaxRPM equals IdleRPM"},
                          Case{R"(, "IdleRPM": 0)", "IdleRPM is 0"},
                          Case{R"(, "PercentageForceAppliedVSAirspeedKTS": [])", "has no keys"}}) {
        // A new Bench for each case starts a new log, so the count of one covers just this case's
        // 122 frames.
        Bench b(engineScene(c.settings));
        b.h.step();
        b.throttle();
        b.h.step(120);
        EXPECT_EQ(b.h.log().count(c.warning), 1u) << c.settings;
        // 500 sits exactly on the collapsed range of the first case, with speeds on both sides of
        // it; 0 meets the zero idle of the second.
        for (float rpm : {0.0f, 250.0f, 500.0f, 600.0f, 2800.0f}) {
            EXPECT_TRUE(std::isfinite(b.thrustAt(rpm))) << c.settings << " " << rpm;
            EXPECT_TRUE(std::isfinite(b.engine->runPitch)) << c.settings;
            EXPECT_TRUE(std::isfinite(b.engine->runVolume)) << c.settings;
        }
    }
}
