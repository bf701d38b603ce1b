#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tools/flighttest/FlightModes.h"
#include "tools/flighttest/ModeFit.h"

using namespace kestrel;

namespace {

// A small repeatable noise in -1..1, so the fits see a response as ragged as a recorded one.
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }
};

// The free response of a second-order mode of known figures, starting at t0, with a drift beside it.
Response secondOrder(double w, double zeta, double amplitude, double offset, double slope, double t0,
                     double seconds, double dt, double noise) {
    Response r;
    Noise n;
    const double sigma = zeta * w;
    for (double t = t0; t <= t0 + seconds + 1e-9; t += dt) {
        const double s = t - t0;
        double mode;
        if (zeta < 1.0) {
            const double wd = w * std::sqrt(1.0 - zeta * zeta);
            mode = std::exp(-sigma * s) * (std::cos(wd * s) + 0.3 * std::sin(wd * s));
        } else {
            // Two real roots, in the proportions of a released displacement.
            const double root = w * std::sqrt(zeta * zeta - 1.0);
            const double r1 = -sigma + root, r2 = -sigma - root;
            mode = (r2 * std::exp(r1 * s) - r1 * std::exp(r2 * s)) / (r2 - r1);
        }
        r.t.push_back(t);
        r.y.push_back(offset + slope * s + amplitude * mode + noise * amplitude * n.next());
    }
    return r;
}

} // namespace

// Each mode the flight test meets, from a phugoid of a minute to a fast overdamped short period, is
// identified from its free response within a few per cent, with a drift and noise on it.
TEST(ModeFit, SecondOrderRecoversKnownFigures) {
    struct Case {
        const char* label;
        double w, zeta, amplitude, offset, slope, seconds, dt;
        SecondOrderSearch search;
        // Relative tolerance: two real roots under noise pin the faster one less well.
        double tolerance = 0.03;
    };
    const SecondOrderSearch phugoidSearch{0.04, 1.0, -0.5, 2.5, true, true, 0.2};
    const SecondOrderSearch fastSearch{0.8, 30.0, -0.5, 2.5, true, true, 0.2};
    const Case cases[] = {
        {"light phugoid", 0.2, 0.05, 8.0, 120.0, 0.0, 150.0, 0.02, phugoidSearch},
        {"phugoid drifting to a new trim", 0.15, 0.3, 5.0, 130.0, 0.02, 150.0, 0.02, phugoidSearch},
        {"growing phugoid", 0.25, -0.03, 3.0, 100.0, 0.0, 120.0, 0.02, phugoidSearch},
        {"short period", 5.0, 0.6, 10.0, 0.0, 0.5, 4.0, 0.02, fastSearch},
        {"stiff short period", 12.0, 0.7, 20.0, 0.0, 0.0, 3.0, 0.02, fastSearch},
        {"overdamped short period", 4.0, 1.6, 15.0, 0.0, 0.0, 4.0, 0.02, fastSearch, 0.08},
        {"lightly damped Dutch roll", 2.0, 0.1, 4.0, 0.0, 0.0, 12.0, 0.02, fastSearch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Response r =
            secondOrder(c.w, c.zeta, c.amplitude, c.offset, c.slope, 3.0, c.seconds, c.dt, 0.01);
        const SecondOrderFit fit = fitSecondOrder(r, c.search);
        EXPECT_TRUE(fit.ok) << "residual " << fit.residual;
        EXPECT_NEAR(fit.naturalFrequency, c.w, c.tolerance * c.w);
        EXPECT_NEAR(fit.dampingRatio, c.zeta, 0.02 + c.tolerance * std::fabs(c.zeta));
        EXPECT_LT(fit.residual, 0.05);
        // The fitted curve runs through the response, not merely near its figures.
        EXPECT_NEAR(fit.evaluate(r.t[r.t.size() / 3]), r.y[r.y.size() / 3], 0.05 * c.amplitude);
    }
}

TEST(ModeFit, ExponentialRecoversKnownRates) {
    struct Case {
        const char* label;
        double rate, amplitude, offset, slope, seconds;
        ExponentialSearch search;
    };
    const Case cases[] = {
        {"roll mode with a drift", -1.0 / 0.3, -40.0, 40.0, 1.5, 3.0, {-250.0, -0.05, true, true, 0.2}},
        {"very fast roll mode", -1.0 / 0.04, -15.0, 15.0, 0.0, 1.0, {-250.0, -0.05, true, true, 0.2}},
        {"divergent spiral", 0.03, 10.0, 0.0, 0.0, 50.0, {-2.0, 2.0, false, false, 0.2}},
        {"stable spiral", -0.05, 10.0, 0.0, 0.0, 50.0, {-2.0, 2.0, false, false, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Response r;
        Noise n;
        for (double s = 0.0; s <= c.seconds + 1e-9; s += 0.02) {
            r.t.push_back(s + 1.0);
            r.y.push_back(c.offset + c.slope * s + c.amplitude * std::exp(c.rate * s) +
                          0.005 * std::fabs(c.amplitude) * n.next());
        }
        const ExponentialFit fit = fitExponential(r, c.search);
        EXPECT_TRUE(fit.ok) << "residual " << fit.residual;
        EXPECT_NEAR(fit.rate, c.rate, 0.03 * std::fabs(c.rate));
        EXPECT_NEAR(fit.evaluate(r.t.back()), r.y.back(), 0.05 * std::fabs(c.amplitude));
    }
}

// A response that is not the model, or a mode outside the range searched, is reported as a poor fit
// rather than as figures.
TEST(ModeFit, PoorFitsAreNotOk) {
    Response square, flat, tooFast;
    for (double t = 0.0; t < 20.0; t += 0.02) {
        square.t.push_back(t);
        square.y.push_back(std::fmod(t, 4.0) < 2.0 ? 1.0 : -1.0);
        flat.t.push_back(t);
        flat.y.push_back(3.0);
    }
    tooFast = secondOrder(40.0, 0.3, 5.0, 0.0, 0.0, 0.0, 2.0, 0.005, 0.0);
    SecondOrderSearch s;
    s.minFrequency = 0.1;
    s.maxFrequency = 10.0;
    EXPECT_FALSE(fitSecondOrder(square, s).ok);
    EXPECT_FALSE(fitSecondOrder(flat, s).ok);
    EXPECT_FALSE(fitSecondOrder(tooFast, s).ok);
    EXPECT_FALSE(fitSecondOrder(Response{}, s).ok);
    ExponentialSearch e;
    e.withSlope = true;
    EXPECT_FALSE(fitExponential(square, e).ok);
    EXPECT_FALSE(fitExponential(flat, e).ok);
}

// The criteria at their edges: the figure on the boundary passes, just past it fails.
TEST(ModeFit, CriteriaEdges) {
    struct Case {
        const char* label;
        FlightMode mode;
        double w, zeta, timeConstant, rate;
        bool pass;
    };
    const double doubling20 = std::log(2.0) / 20.0;
    const Case cases[] = {
        {"phugoid at 0.04", FlightMode::Phugoid, 0.2, 0.04, 0, 0, true},
        {"phugoid at 0.039", FlightMode::Phugoid, 0.2, 0.039, 0, 0, false},
        {"short period at 0.30", FlightMode::ShortPeriod, 5, 0.30, 0, 0, true},
        {"short period at 0.29", FlightMode::ShortPeriod, 5, 0.29, 0, 0, false},
        {"short period at 2.0", FlightMode::ShortPeriod, 5, 2.0, 0, 0, true},
        {"short period at 2.1", FlightMode::ShortPeriod, 5, 2.1, 0, 0, false},
        {"Dutch roll well damped", FlightMode::DutchRoll, 2.0, 0.2, 0, 0, true},
        {"Dutch roll damping 0.07", FlightMode::DutchRoll, 5.0, 0.07, 0, 0, false},
        {"Dutch roll decay under 0.15", FlightMode::DutchRoll, 1.0, 0.12, 0, 0, false},
        {"Dutch roll too slow", FlightMode::DutchRoll, 0.39, 0.9, 0, 0, false},
        {"roll mode 1.4 s", FlightMode::RollMode, 0, 0, 1.4, 0, true},
        {"roll mode 1.5 s", FlightMode::RollMode, 0, 0, 1.5, 0, false},
        {"spiral stable", FlightMode::Spiral, 0, 0, 0, -0.05, true},
        {"spiral doubling in 20 s", FlightMode::Spiral, 0, 0, 0, doubling20 * 0.999, true},
        {"spiral doubling in 19 s", FlightMode::Spiral, 0, 0, 0, std::log(2.0) / 19.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meetsCriteria(c.mode, c.w, c.zeta, c.timeConstant, c.rate), c.pass) << c.label;
}
