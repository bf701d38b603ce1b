#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"
#include "tools/flighttest/FlightTest.h"

using namespace kestrel;

// The trainer takes off at full power and climbs, flown only through its own controllers.
TEST(FlightTest, TrainerTakesOffAndClimbs) {
    Harness h;
    FlightTestOptions options;
    options.shortForm = true;
    const FlightTestReport r = runFlightTest(h.engine(), options);
    ASSERT_TRUE(r.loaded) << r.error;
    ASSERT_TRUE(r.liftedOff);
    EXPECT_GE(r.liftOffKnots, 50.0f);
    EXPECT_LE(r.liftOffKnots, 60.0f);
    EXPECT_GE(r.groundRollMetres, 250.0f);
    EXPECT_LE(r.groundRollMetres, 400.0f);
    EXPECT_GE(r.climbFpm, 600.0f);
    EXPECT_LE(r.climbFpm, 900.0f);
    EXPECT_NEAR(r.climbSpeedKnots, 70.0f, 3.0f);
}

TEST(FlightTest, MissingPrefabIsReportedNotFlown) {
    Harness h;
    FlightTestOptions options;
    options.prefab = "prefabs/no-such-plane.json";
    const FlightTestReport r = runFlightTest(h.engine(), options);
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.error.find("no-such-plane"), std::string::npos) << r.error;
    EXPECT_NE(r.table().find("no-such-plane"), std::string::npos);
}

TEST(FlightTest, TwoRunsFlyTheSameTrajectory) {
    FlightTestOptions options;
    options.shortForm = true;
    Harness a, b;
    const FlightTestReport ra = runFlightTest(a.engine(), options);
    const FlightTestReport rb = runFlightTest(b.engine(), options);
    ASSERT_TRUE(ra.liftedOff);
    EXPECT_EQ(ra.liftOffKnots, rb.liftOffKnots);
    EXPECT_EQ(ra.groundRollMetres, rb.groundRollMetres);
    EXPECT_EQ(ra.climbFpm, rb.climbFpm);
    const Vec3 pa = a.find("FlightTestAircraft")->transform().position();
    const Vec3 pb = b.find("FlightTestAircraft")->transform().position();
    EXPECT_EQ(pa, pb);
}

namespace {

/// FNV-1a over the bit patterns of the floats: any change in any bit of the state moves it.
struct StateHash {
    std::uint64_t value = 14695981039346656037ull;
    void add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            value ^= (bits >> (8 * i)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

} // namespace

// One figure pins the whole flight model: the trainer's state after the short flight test (take-off
// at full power, then the climb, flown through its own controllers at the fixed step, headless) hashes
// to a committed value. Position, orientation, velocities, every control surface's deflection and the
// engine's throttle and speed go in, so a change anywhere in the integration moves it.
TEST(FlightTest, TrainerStateAfterTheShortFlightMatchesThePinnedHash) {
    // Deliberate changes to the flight model, the physics or the flight test's pilot move this figure:
    // fly the test once, check the flight-test tables and the autopilot matrix, then paste the hash it
    // printed here.
    constexpr std::uint64_t kPinned = 0xa893a4485492df7bull;
    Harness h;
    FlightTestOptions options;
    options.shortForm = true;
    const FlightTestReport r = runFlightTest(h.engine(), options);
    ASSERT_TRUE(r.liftedOff) << r.error;
    SceneObject* plane = h.find("FlightTestAircraft");
    ASSERT_NE(plane, nullptr);
    const RigidBody* body = plane->getBehaviour<RigidBody>();
    ASSERT_NE(body, nullptr);
    const auto surfaces = plane->getBehavioursInChildren<ControlSurface>(true);
    const auto engines = plane->getBehavioursInChildren<Engine>(true);
    ASSERT_FALSE(surfaces.empty());
    ASSERT_FALSE(engines.empty());

    StateHash hash;
    hash.add(plane->transform().position());
    const Quat q = plane->transform().rotation();
    for (float c : {q.x, q.y, q.z, q.w})
        hash.add(c);
    hash.add(body->velocity());
    hash.add(body->angularVelocity());
    for (const ControlSurface* s : surfaces)
        hash.add(s->CurrentDeflection);
    for (const Engine* e : engines)
        for (float f : {e->ThrottleLatch, e->DesiredRPM, e->CurrentRPM})
            hash.add(f);

    char printed[32];
    std::snprintf(printed, sizeof printed, "0x%016llx", static_cast<unsigned long long>(hash.value));
    EXPECT_EQ(hash.value, kPinned)
        << "The trainer's state after the short flight test hashes to " << printed
        << ". If a flight-model change meant to move it, set kPinned in tests/tools/FlightTestTests.cpp to "
        << printed << "; otherwise the flight is no longer what it was.";
}

// The trainer's five modes, measured in the whole engine from its trim at full power: every fit
// explains its response and every figure meets the flying-qualities criteria.
TEST(FlightTest, TrainerModesAreIdentifiedAndMeetTheCriteria) {
    Harness h;
    const FlightTestReport r = runFlightTest(h.engine(), optionsFor("prefabs/trainer.json"));
    ASSERT_TRUE(r.loaded) << r.error;
    ASSERT_EQ(r.modes.size(), 5u);
    for (const ModeMeasurement& m : r.modes) {
        SCOPED_TRACE(m.name());
        EXPECT_TRUE(m.measured);
        EXPECT_TRUE(m.fitOk) << m.figures() << ", residual " << m.residual;
        EXPECT_TRUE(m.meetsTarget) << m.figures();
        EXPECT_EQ(m.t.size(), m.y.size());
        EXPECT_EQ(m.t.size(), m.fitted.size());
    }
    // A light aeroplane's phugoid lasts tens of seconds; its short period and Dutch roll seconds.
    EXPECT_GT(r.modes[0].period, 15.0);
    EXPECT_LT(r.modes[0].period, 90.0);
    EXPECT_GT(r.modes[1].naturalFrequency, 1.0);
    EXPECT_GT(r.modes[2].naturalFrequency, 0.4);
    EXPECT_NE(r.table().find("Dutch roll"), std::string::npos);
}

// Each aeroplane is held to its own type's bands: a figure inside the trainer's band but outside the
// racer's fails the racer, and the table names the real type and the band it missed.
TEST(FlightTest, SteadyFiguresAreHeldToTheirTypesBands) {
    FlightTestReport r;
    r.loaded = r.liftedOff = true;
    r.liftOffKnots = 70.0f;
    r.groundRollMetres = 450.0f;
    r.climbFpm = 1200.0f;
    r.maxLevelKnots = 210.0f;
    r.stallKnots = 58.0f;
    r.rollRateDegreesPerSecond = 90.0f;
    r.handsOffWithinBounds = r.stallWarningReached = true;
    r.bands = optionsFor("prefabs/racer.json").bands;
    EXPECT_TRUE(r.steadyOk()) << r.table();
    EXPECT_EQ(r.table().find("OUT"), std::string::npos) << r.table();
    struct Case {
        const char* label;
        float FlightTestReport::*figure;
        float value;
    };
    for (const Case& c : {Case{"trainer's top speed", &FlightTestReport::maxLevelKnots, 125.0f},
                          Case{"stall below the band", &FlightTestReport::stallKnots, 50.0f},
                          Case{"climb above the band", &FlightTestReport::climbFpm, 1600.0f},
                          Case{"ground roll too long", &FlightTestReport::groundRollMetres, 520.0f}}) {
        FlightTestReport out = r;
        out.*c.figure = c.value;
        EXPECT_FALSE(out.steadyOk()) << c.label;
        EXPECT_NE(out.table().find("OUT"), std::string::npos) << c.label;
    }
    EXPECT_NE(r.table().find("Lancair"), std::string::npos);
    EXPECT_NE(r.table().find("195-230 kt"), std::string::npos);
    // A prefab outside the fleet keeps the trainer's bands.
    EXPECT_EQ(optionsFor("prefabs/other.json").bands.maxLevelKnots.hi, 130.0f);
}
