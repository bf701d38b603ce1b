/*
 * Checks how the stall horn, the wheel's rolling sound and the wind respond to flight state, by
 * reading the audio sources' properties and not the mixed output. Plane loads a small scene built
 * by aeroplane() and steps once so the behaviours can create their sources. The tests then set the
 * wing's angle directly, impose a velocity and height through fly(), and read whether a source
 * plays and at what volume and pitch. The wheel and wind sources loop from the start and vary in
 * volume, whereas the horn is started and stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/Wing.h"
#include "instruments/StallWarner.h"
#include "instruments/WheelAudio.h"
#include "instruments/WindAudio.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Must equal the "radius" in the scene text below, because the wheel test uses it to turn rpm into
// ground speed.
constexpr float kWheelRadius = 0.5f;

// A weightless aeroplane over a long runway: a wing with a stall warner, a wheel whose ray reaches
// the ground (no spring, no grip, so the body's velocity alone sets its spin) and the wind on the root.
std::string aeroplane(const std::string& warner = R"("StallWarnerClip": "sounds/stall-horn.wav")") {
    // `warner` is pasted in after a comma, so it must hold at least one complete JSON member. The
    // runway's top is at height 0 and the wheel's centre at 1.5 - 0.6 = 0.9 m, within the 0.6 m of
    // suspension plus 0.5 m of radius; the body's box ends at 1.3 m and stays clear of the ground.
    return R"({"objects": [
      {"name": "Runway", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"name": "Plane", "position": [0, 1.5, 0], "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false},
        {"type": "BoxCollider", "size": [1, 0.4, 4]},
        {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}},
        {"type": "WindAudio", "WindClip": "sounds/wind.wav"}],
       "children": [
        {"name": "LeftWing", "behaviours": [{"type": "Wing"}, {"type": "StallWarner", )" +
           warner + R"(}]},
        {"name": "NoseWheel", "position": [0, -0.6, 2], "behaviours": [
          {"type": "WheelCollider", "radius": 0.5, "suspensionDistance": 0.6, "spring": 0, "damper": 0,
           "forwardGrip": 0, "sidewaysGrip": 0},
          {"type": "WheelAudio", "WheelRollClip": "sounds/wheel-roll.wav"}]}]}]})";
}

struct Plane {
    Harness h;
    RigidBody* body = nullptr;
    Wing* wing = nullptr;

    explicit Plane(const std::string& json = aeroplane()) {
        // EXPECT because GoogleTest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(h.loadSceneJson(json)) << h.lastError();
        body = h.find("Plane")->getBehaviour<RigidBody>();
        wing = h.find("LeftWing")->getBehaviour<Wing>();
        // The wing's own step would write its angle of attack from the airflow; the tests set it.
        wing->setEnabled(false);
        // The first frame lets the behaviours start; source() dereferences what they create, so it
        // may be used only after this.
        h.step();
    }
    // Dereferences without a check: the object and the behaviour must both exist.
    template <class T> T& on(const char* name) { return *h.find(name)->getBehaviour<T>(); }
    // The source a behaviour made on its object at start.
    AudioSource& source(const char* name) { return on<AudioSource>(name); }
    // A few frames at `velocity` from the middle of the runway (or `height` metres above it).
    void fly(Vec3 velocity, int frames = 3, float height = 1.5f) {
        // The position is set once and then changes with the flight, while velocity and spin are
        // imposed again before each frame, so that forces from the previous step cannot build up
        // and the plane stays level.
        h.find("Plane")->transform().setPosition({0, height, 0});
        for (int i = 0; i < frames; ++i) {
            body->setVelocity(velocity);
            body->setAngularVelocity(Vec3::zero());
            h.step();
        }
    }
};

} // namespace

// Silent here means not playing: the volume is already 1, so starting the source is all it takes
// to sound the horn.
TEST(StallWarner, SetsUpALoopedSilentSourceAtStart) {
    Plane p;
    StallWarner& w = p.on<StallWarner>("LeftWing");
    ASSERT_NE(w.StallWarnerSource, nullptr);
    EXPECT_EQ(w.StallWarnerSource, &p.source("LeftWing"));
    EXPECT_TRUE(w.StallWarnerSource->loop);
    EXPECT_FLOAT_EQ(w.StallWarnerSource->volume, 1.0f);
    EXPECT_FLOAT_EQ(w.StallWarnerSource->dopplerLevel, 0.0f);
    EXPECT_FALSE(w.StallWarnerSource->isPlaying());
    EXPECT_EQ(w.AttachedWing, p.wing);
    EXPECT_EQ(w.Parent, p.body);
}

TEST(StallWarner, SoundsFromTheThresholdOnlyInTheAirAboveTaxiSpeedAndStopsBelowIt) {
    Plane p;
    AudioSource& horn = p.source("LeftWing");
    constexpr float kGround = 1.5f, kAir = 50.0f;
    struct Step {
        float alpha, speed, height;
        bool sounding;
        const char* why;
    };
    // The rows run in order on one plane and some depend on the state left by the one before: 30
    // degrees at rest sounds only because the previous row started the horn, whereas 90 degrees at
    // rest in the first row does not. Together they place the default threshold at 12 degrees
    // inclusive and the speed gate between 4.9 and 5.5 m/s.
    for (const Step& s : {Step{90, 0, kAir, false, "at rest the horn does not start, whatever the wing says"},
                          Step{40, 0.9f, kGround, false, "settling onto the wheels, the air from below"},
                          Step{20, 4, kGround, false, "taxiing slowly tail down"},
                          Step{20, 20, kGround, false, "rolling fast on the wheels"},
                          Step{20, 4.9f, kAir, false, "4.9 m/s is under the gate even in the air"},
                          Step{12, 20, kAir, true, "exactly the threshold at 20 m/s in the air starts it"},
                          Step{30, 0, kAir, true, "once sounding the speed no longer matters"},
                          Step{11.9f, 0, kAir, false, "below the threshold it stops"},
                          Step{11.9f, 50, kAir, false, "below the threshold it stays silent at any speed"},
                          Step{-40, 50, kAir, false, "a negative angle is below the threshold"},
                          Step{15, 24, kAir, true, "airborne near the stall it sounds again"},
                          Step{15, 24, kGround, false, "the wheels touching the ground stop it"},
                          Step{15, 5.5f, kAir, true, "just above the gate in the air starts it"}}) {
        p.wing->AngleOfAttack = s.alpha;
        p.fly({0, 0, s.speed}, 3, s.height);
        EXPECT_EQ(horn.isPlaying(), s.sounding) << s.why;
    }
    // Sounding on: it is not restarted frame after frame.
    const float t0 = horn.time();
    // The wing still has the last row's 15 degrees, so the horn keeps sounding. Restarting it each
    // frame would hold its playing time near zero.
    p.fly({0, 0, 30}, 30, kAir);
    EXPECT_GT(horn.time(), t0);
}

TEST(StallWarner, WithoutClipOrWingItWarnsAndStaysQuiet) {
    Plane p(aeroplane(R"("AngleOfAttackToTrigger": 5)"));
    EXPECT_TRUE(p.h.log().contains("StallWarner \"LeftWing\": StallWarnerClip is not set"));
    // Without a clip no source is created at all, so the flight below, at 40 degrees against a
    // trigger of 5, also shows that the behaviour copes with having none.
    EXPECT_EQ(p.h.find("LeftWing")->getBehaviour<AudioSource>(), nullptr);
    p.wing->AngleOfAttack = 40;
    p.fly({0, 0, 30});

    Harness h;
    // The opposite lack: a clip is given but there is no wing to read an angle from.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Lone", "behaviours": [
        {"type": "StallWarner", "StallWarnerClip": "sounds/stall-horn.wav"}]}]})"));
    h.step(3);
    EXPECT_TRUE(h.log().contains("StallWarner \"Lone\": no Wing on the same object"));
}

TEST(WheelAudio, VolumeFollowsTheWheelsSpinOnTheGroundOnly) {
    Plane p;
    AudioSource& roll = p.source("NoseWheel");
    WheelCollider& wheel = p.on<WheelCollider>("NoseWheel");
    EXPECT_TRUE(roll.isPlaying()) << "the rolling sound loops from the start, at volume 0";
    EXPECT_TRUE(roll.loop);
    EXPECT_FLOAT_EQ(roll.dopplerLevel, 0.0f);

    struct Case {
        float rpm, volume;
    };
    // The volume is rpm / 4000 held between 0 and 1: 1000 gives 0.25, 6000 stays at 1, and rolling
    // backwards at -1500 gives 0.
    for (auto [rpm, volume] : {Case{1000, 0.25f}, Case{2000, 0.5f}, Case{4000, 1.0f}, Case{6000, 1.0f},
                               Case{0, 0.0f}, Case{-1500, 0.0f}, Case{100, 0.025f}}) {
        // Speed is turns per second times circumference: 1000 rpm is 16.67 turns of 3.14 m, about
        // 52.4 m/s.
        p.fly({0, 0, rpm / 60.0f * 2.0f * kPi * kWheelRadius});
        ASSERT_TRUE(wheel.isGrounded()) << rpm;
        // Allows 0.1 % plus 0.5 rpm; the fixed part keeps the tolerance above zero when the wheel
        // stands still.
        EXPECT_NEAR(wheel.rpm(), rpm, std::fabs(rpm) * 1e-3f + 0.5f);
        EXPECT_NEAR(roll.volume, volume, 1e-3f) << rpm << " rpm";
    }

    // The same spin in the air is silent.
    p.fly({0, 0, 1000 / 60.0f * 2.0f * kPi * kWheelRadius});
    // Makes sure the wheel was audible first, so the zero below is a change and not a sound that
    // never rose.
    ASSERT_GT(roll.volume, 0.2f);
    p.fly({0, 0, 1000 / 60.0f * 2.0f * kPi * kWheelRadius}, 3, 50.0f);
    ASSERT_FALSE(wheel.isGrounded());
    EXPECT_FLOAT_EQ(roll.volume, 0.0f);

    // A switched-off wheel collider is silent too.
    p.fly({0, 0, 50});
    // 50 m/s turns the wheel at about 955 rpm, a volume near 0.24.
    ASSERT_GT(roll.volume, 0.2f);
    wheel.setEnabled(false);
    p.fly({0, 0, 50});
    EXPECT_FLOAT_EQ(roll.volume, 0.0f);
}

TEST(WindAudio, VolumeAndPitchRiseWithSpeedAndOnlyThePitchStops) {
    Plane p;
    AudioSource& wind = p.source("Plane");
    EXPECT_TRUE(wind.isPlaying());
    EXPECT_TRUE(wind.loop);
    EXPECT_FLOAT_EQ(wind.dopplerLevel, 0.0f);
    struct Case {
        Vec3 velocity;
        float volume, pitch;
    };
    // Volume is speed / 200 and pitch is 0.5 + speed / 100, so 50 m/s gives 0.25 and 1.0. The
    // pitch reaches its cap of 1.5 at 100 m/s, while the volume goes on rising to 1 at 200 m/s.
    // Speed is the length of the whole velocity: (0, -60, 80) counts as 100 m/s, and sideways
    // motion counts like forward motion.
    for (const Case& k :
         {Case{{0, 0, 0}, 0.0f, 0.5f}, Case{{0, 0, 50}, 0.25f, 1.0f}, Case{{0, -60, 80}, 0.5f, 1.5f},
          Case{{150, 0, 0}, 0.75f, 1.5f}, Case{{0, 0, 200}, 1.0f, 1.5f}, Case{{0, 0, 350}, 1.0f, 1.5f},
          Case{{0, 0, 20}, 0.1f, 0.7f}}) {
        p.fly(k.velocity);
        EXPECT_NEAR(wind.volume, k.volume, 1e-3f) << k.velocity;
        EXPECT_NEAR(wind.pitch, k.pitch, 1e-3f) << k.velocity;
    }
}
