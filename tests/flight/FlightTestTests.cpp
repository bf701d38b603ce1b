#include <gtest/gtest.h>

#include "flight/FlightTest.h"
#include "platform/testing/Harness.h"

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
