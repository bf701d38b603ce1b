#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/data/KeyCurve.h"

using namespace kestrel;

// Evaluating with a segment hint gives exactly the plain value, whatever the hint held before:
// sweeps up and down, jumps, repeated key times, steps, the ends and NaN.
TEST(KeyCurve, HintedEvaluationMatchesThePlainOneExactly) {
    KeyCurve c({{-180, 0, 0, 0},
                {-10, -1, 0.1f, 0.1f},
                {0, 0.2f, 0.1f, 0.1f},
                {0, 0.3f, 0.1f, 0.1f},
                {5, 0.8f, 0.1f, std::numeric_limits<float>::infinity()},
                {16, 1.6f, 0, 0},
                {180, 0, 0, 0}});
    std::vector<float> times;
    for (float t = -200.0f; t <= 200.0f; t += 0.37f)
        times.push_back(t);
    for (float t = 200.0f; t >= -200.0f; t -= 1.9f)
        times.push_back(t);
    for (float t : {0.0f, -10.0f, 5.0f, 16.0f, 179.9f, -179.9f, 3.0f, 170.0f, -170.0f,
                    std::numeric_limits<float>::quiet_NaN()})
        times.push_back(t);
    for (std::size_t start : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{1000}}) {
        std::size_t hint = start;
        for (float t : times) {
            const float plain = c.evaluate(t);
            const float hinted = c.evaluate(t, hint);
            if (std::isnan(plain))
                EXPECT_TRUE(std::isnan(hinted)) << t;
            else
                EXPECT_EQ(hinted, plain) << "t " << t << " from hint " << start;
        }
    }
    std::size_t hint = 5;
    EXPECT_EQ(KeyCurve().evaluate(3.0f, hint), 0.0f);
}

// A sample taken on one curve gives any curve with the same key times exactly its own value, steps
// and ends included; that is how an aerofoil's three curves share one search.
TEST(KeyCurve, SamplesServeEveryCurveWithTheSameKeyTimes) {
    const float inf = std::numeric_limits<float>::infinity();
    KeyCurve lift(
        {{-20, -1.2f, 0.1f, 0.1f}, {0, 0.2f, 0.1f, 0.1f}, {16, 1.6f, 0, 0}, {20, 1.1f, -0.1f, -0.1f}});
    KeyCurve drag(
        {{-20, 0.2f, -0.01f, -0.01f}, {0, 0.01f, 0, inf}, {16, 0.05f, inf, 0.02f}, {20, 0.3f, 0.05f, 0}});
    KeyCurve other({{-20, 0, 0, 0}, {1, 1, 0, 0}});
    ASSERT_TRUE(lift.sameTimes(drag));
    EXPECT_FALSE(lift.sameTimes(other));
    EXPECT_FALSE(lift.sameTimes(KeyCurve()));
    std::size_t hint = 0;
    for (float t = -25.0f; t <= 25.0f; t += 0.31f) {
        const CurveSample at = lift.sample(t, hint);
        EXPECT_EQ(lift.valueAt(at), lift.evaluate(t)) << t;
        EXPECT_EQ(drag.valueAt(at), drag.evaluate(t)) << t;
    }

    // Every change of keys is a new revision; copies keep theirs.
    const std::uint64_t before = drag.revision();
    EXPECT_EQ(KeyCurve(drag).revision(), before);
    drag.addKey({5, 0.02f, 0, 0});
    EXPECT_NE(drag.revision(), before);
    EXPECT_FALSE(lift.sameTimes(drag));
    const std::uint64_t added = drag.revision();
    drag.smoothTangents();
    EXPECT_NE(drag.revision(), added);
}
