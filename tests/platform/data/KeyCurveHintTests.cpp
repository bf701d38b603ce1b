#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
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
