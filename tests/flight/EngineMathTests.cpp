#include <gtest/gtest.h>

#include <cmath>

#include "flight/EngineMath.h"

using namespace kestrel::flight;

TEST(EngineMath, PowerAcrossTheRPMRange) {
    struct Case {
        float rpm, power;
    };
    for (Case c : {Case{0, 0}, Case{400, 0}, Case{1600, 0.5f}, Case{2800, 1}, Case{3500, 1}})
        EXPECT_FLOAT_EQ(enginePower(c.rpm, 400, 2800), c.power) << c.rpm;
}

TEST(EngineMath, PitchAtRestAndWindmilling) {
    EXPECT_FLOAT_EQ(enginePitch(400, 0, 10, 400, 2800, 0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(enginePitch(2800, 0, 10, 400, 2800, 0.5f, 1), 1.0f);
    EXPECT_NEAR(enginePitch(2800, 100, 10, 400, 2800, 0.5f, 1), 1.2083f, 1e-4f);
    EXPECT_NEAR(enginePitch(0, 0, 10, 400, 2800, 0.5f, 1), 0.4167f, 1e-4f);
}

TEST(EngineMath, VolumeFadesBelowIdle) {
    struct Case {
        float rpm, volume;
    };
    for (Case c : {Case{400, 1}, Case{2000, 1}, Case{200, 0.5f}, Case{40, 0.1f}, Case{39.9f, 0}, Case{0, 0}})
        EXPECT_FLOAT_EQ(engineVolume(c.rpm, 400, 1), c.volume) << c.rpm;
}

TEST(EngineMath, RPMApproachClosesAFractionOfTheGap) {
    EXPECT_FLOAT_EQ(approachRPM(0, 2800, 1.5f, 1.0f / 60.0f), 70.0f); // 2.5 % at 60 fps
    EXPECT_FLOAT_EQ(approachRPM(1000, 0, 1.5f, 10.0f), 0.0f);         // clamped: never overshoots
    EXPECT_FLOAT_EQ(approachRPM(1000, 0, 1.5f, -1.0f), 1000.0f);
}

TEST(EngineMath, DegenerateRangesStayFinite) {
    // MaxRPM == IdleRPM: at or below idle no power, above it full power; pitch picks an end.
    EXPECT_EQ(enginePower(500, 500, 500), 0.0f);
    EXPECT_EQ(enginePower(500.5f, 500, 500), 1.0f);
    EXPECT_EQ(enginePitch(0, 0, 10, 500, 500, 0.5f, 1), 0.5f);
    EXPECT_EQ(enginePitch(600, 0, 10, 500, 500, 0.5f, 1), 1.0f);
    // IdleRPM 0: everything at or above 0 is full volume; negative RPM is silent, not NaN.
    EXPECT_EQ(engineVolume(0, 0, 1), 1.0f);
    EXPECT_EQ(engineVolume(-1, 0, 1), 0.0f);
    EXPECT_TRUE(std::isfinite(enginePitch(100, 50, 10, 0, 2800, 0.5f, 1)));
    // A range so small that the quotient overflows.
    EXPECT_TRUE(std::isfinite(enginePitch(3e38f, 0, 0, 0, 1e-38f, 0.5f, 1)));
}
