// Least-squares fits that identify an aeroplane's dynamic modes from a recorded response: a free
// second-order response (a damped oscillation, or two real roots when overdamped) and a single
// exponential. The flight test fits the motion after each manoeuvre and prints the figures with the
// residual; a poor fit is reported as such rather than as a number that means nothing.
#pragma once

#include <vector>

namespace kestrel {

/// Samples of one recorded signal: times (seconds, increasing) and values.
struct Response {
    std::vector<double> t, y;
};

/// y(s) = trend + a e^{-zeta w s} cos(wd s) + b e^{-zeta w s} sin(wd s)/wd, with s the time since the
/// first sample and wd = w sqrt(1 - zeta^2); above zeta = 1 the cosine and sine become cosh and sinh,
/// so the model passes smoothly from underdamped to overdamped.
struct SecondOrderFit {
    /// The fit converged inside the search ranges and explains the response (residual at most the
    /// limit given).
    bool ok = false;
    /// rad/s.
    double naturalFrequency = 0.0;
    double dampingRatio = 0.0;
    /// RMS misfit over the RMS of the response about its mean: 0 is exact, 1 explains nothing.
    double residual = 1.0;
    /// Time of the first fitted sample (s) and the linear coefficients: a, b, then the offset and the
    /// slope (per second) of the trend when fitted.
    double t0 = 0.0;
    double a = 0.0, b = 0.0, offset = 0.0, slope = 0.0;

    /// Damped period (s); infinite when the response does not oscillate.
    double period() const;
    /// The fitted curve at time t (s, same clock as the samples).
    double evaluate(double t) const;
    /// The fitted trend (offset and slope) at time t.
    double trend(double t) const { return offset + slope * (t - t0); }
    /// The amplitude of the oscillation at the first fitted sample.
    double amplitude() const;
};

struct SecondOrderSearch {
    /// Range of the natural frequency searched, rad/s.
    double minFrequency = 0.1, maxFrequency = 10.0;
    /// Range of the damping ratio searched (negative: a growing oscillation).
    double minDamping = -0.5, maxDamping = 2.5;
    /// Fit an offset and a straight-line drift besides the mode (a slower mode under a fast one).
    bool withOffset = true;
    bool withSlope = true;
    /// Largest residual the fit may keep and still be ok.
    double maxResidual = 0.2;
};

SecondOrderFit fitSecondOrder(const Response& r, const SecondOrderSearch& search = {});

/// y(s) = offset + slope s + amplitude e^{rate s}, s the time since the first sample.
struct ExponentialFit {
    bool ok = false;
    /// 1/s: negative decays, positive grows.
    double rate = 0.0;
    double residual = 1.0;
    double t0 = 0.0;
    double amplitude = 0.0, offset = 0.0, slope = 0.0;

    double evaluate(double t) const;
};

struct ExponentialSearch {
    /// Range of the rate searched, 1/s.
    double minRate = -10.0, maxRate = 1.0;
    bool withOffset = true;
    /// A straight-line drift besides the exponential (a slower motion under a fast one).
    bool withSlope = false;
    double maxResidual = 0.2;
};

ExponentialFit fitExponential(const Response& r, const ExponentialSearch& search = {});

} // namespace kestrel
