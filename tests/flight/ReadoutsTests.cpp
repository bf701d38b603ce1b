#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flight/Conversions.h"
#include "flight/GroundEffectMath.h"
#include "flight/Readouts.h"

using namespace kestrel;
using namespace kestrel::flight;

TEST(Readouts, ConversionsAndLabelsTruncateTowardZero) {
    EXPECT_FLOAT_EQ(airspeedKnots({0, 0, 10}), 19.4f);
    EXPECT_EQ(readoutLabel("Airspeed:", airspeedKnots({6, 0, 8}), "kts"), "Airspeed:19kts");
    EXPECT_FLOAT_EQ(altitudeFeet(100), 328.0f);
    EXPECT_FLOAT_EQ(altitudeFeet(100) / 1000.0f, 0.328f);
    EXPECT_FLOAT_EQ(altitudeFeet(100) / 100.0f, 3.28f);
    EXPECT_FLOAT_EQ(rateOfClimbFPM(-1), -196.8f);
    EXPECT_EQ(readoutLabel("RateOfClimb:", rateOfClimbFPM(-1), "fpm"), "RateOfClimb:-196fpm");
    EXPECT_FLOAT_EQ(altitudeFeet(-0.5f), -1.64f);
    EXPECT_EQ(readoutLabel("Altitude:", altitudeFeet(-0.5f), "ft"), "Altitude:-1ft");
    EXPECT_EQ(readoutLabel("Altitude:", -0.9f, "ft"), "Altitude:0ft");
}

TEST(Readouts, NonFiniteAndHugeValuesGiveNumbers) {
    EXPECT_EQ(truncateTowardZero(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(truncateTowardZero(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());
    EXPECT_EQ(truncateTowardZero(-1e20f), std::numeric_limits<int>::min());
    EXPECT_EQ(truncateTowardZero(-7.9f), -7);
}

TEST(GroundEffectInputs, HeightAndFacing) {
    const Vec3 down{0, -1, 0};
    // Flat ground facing the probe, 1 m below a section of mean chord 2 m, wingspan 10 m.
    GroundEffectInputs in = groundEffectInputs(1.0f, {0, 1, 0}, down, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(in.lift, 0.5f);
    EXPECT_FLOAT_EQ(in.drag, 0.1f);
    // Tilted ground (facing 0.5) touching the probe origin.
    const float c = 0.5f, s = std::sqrt(0.75f);
    in = groundEffectInputs(0.0f, {s, c, 0}, down, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(in.lift, 0.5f);
    EXPECT_FLOAT_EQ(in.drag, 0.5f);
    // Seen from behind: no effect.
    in = groundEffectInputs(0.5f, {0, -1, 0}, down, 2.0f, 10.0f);
    EXPECT_FLOAT_EQ(in.lift, 1.0f);
    EXPECT_FLOAT_EQ(in.drag, 1.0f);
    // A zero chord or span counts as far away instead of dividing by zero.
    in = groundEffectInputs(0.0f, {0, 1, 0}, down, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(in.lift, 1.0f);
    EXPECT_FLOAT_EQ(in.drag, 1.0f);
}
