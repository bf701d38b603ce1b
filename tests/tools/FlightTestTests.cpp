#include <gtest/gtest.h>

#include "tools/flighttest/FlightTest.h"
#include "testsupport/Harness.h"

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
