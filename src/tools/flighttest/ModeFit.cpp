/*
 * Fits a recorded response by searching the nonlinear parameters and solving the rest directly:
 * for a trial frequency and damping, or a trial rate, leastSquares finds the linear coefficients
 * and returns the misfit. Both fits thin the samples, scan a grid, then refine from its best
 * point, with a simplex for two parameters and a golden section for one. A last solve at the
 * refined point gives the coefficients that are stored. The residual and the distance from the
 * search limits decide ok; unusable input returns early with ok still false, so check it before
 * using the figures.
 */
#include "tools/flighttest/ModeFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

namespace {

// At most this many samples go into a fit: a 120 s phugoid at 50 steps a second is 6,000 samples,
// and every fifth or so describes it as well.
constexpr size_t kMaxSamples = 800;

// Cuts both vectors to the shorter length, so later code can index t and y together.
Response thinned(const Response& r) {
    const size_t n = std::min(r.t.size(), r.y.size());
    if (n <= kMaxSamples)
        return {std::vector<double>(r.t.begin(), r.t.begin() + static_cast<long>(n)),
                std::vector<double>(r.y.begin(), r.y.begin() + static_cast<long>(n))};
    Response out;
    // Rounded up, so the result never exceeds kMaxSamples: 801 samples give a stride of 2 and 401
    // kept, where rounding down would keep all 801.
    const size_t stride = (n + kMaxSamples - 1) / kMaxSamples;
    for (size_t i = 0; i < n; i += stride) {
        out.t.push_back(r.t[i]);
        out.y.push_back(r.y[i]);
    }
    return out;
}

// Exponential of x, kept finite: a strongly growing trial mode must lose the fit, not poison it.
double safeExp(double x) {
    // e^200 is about 7e86, and its square summed over 800 samples still fits in a double, so the
    // dot products in leastSquares stay finite.
    return std::exp(std::min(x, 200.0));
}

// Least squares y ~ sum_k coef_k cols_k by modified Gram-Schmidt. A column that adds nothing the
// others do not already span (two equal roots, a rate of zero beside the offset) is left out with a
// coefficient of 0 instead of making the system singular. Returns the residual sum of squares.
double leastSquares(const std::vector<std::vector<double>>& cols, const std::vector<double>& y,
                    std::vector<double>& coef) {
    const size_t k = cols.size(), n = y.size();
    std::vector<std::vector<double>> q(k);
    std::vector<std::vector<double>> rm(k, std::vector<double>(k, 0.0));
    std::vector<bool> kept(k, false);
    std::vector<double> d(k, 0.0);
    // Each accepted column's share is taken out of res at once, so after the loop it holds the
    // part of y that no column explains.
    std::vector<double> res = y;
    for (size_t j = 0; j < k; ++j) {
        std::vector<double> v = cols[j];
        // The squared length before projection is the yardstick for how much of the column is new.
        double original = 0.0;
        for (double x : v)
            original += x * x;
        for (size_t i = 0; i < j; ++i) {
            if (!kept[i]) continue;
            double dot = 0.0;
            for (size_t s = 0; s < n; ++s)
                dot += q[i][s] * v[s];
            rm[i][j] = dot;
            for (size_t s = 0; s < n; ++s)
                v[s] -= dot * q[i][s];
        }
        double norm = 0.0;
        for (double x : v)
            norm += x * x;
        // These are squared lengths, so 1e-20 means that less than 1e-10 of the column's length is
        // left after projection. The negated comparisons also reject NaN.
        if (!(original > 0.0) || !(norm > 1e-20 * original) || !std::isfinite(norm)) continue;
        norm = std::sqrt(norm);
        for (double& x : v)
            x /= norm;
        rm[j][j] = norm;
        q[j] = std::move(v);
        kept[j] = true;
        double dot = 0.0;
        for (size_t s = 0; s < n; ++s)
            dot += q[j][s] * res[s];
        d[j] = dot;
        for (size_t s = 0; s < n; ++s)
            res[s] -= dot * q[j][s];
    }
    coef.assign(k, 0.0);
    // Back substitution from the last column to the first, as each coefficient depends on those
    // after it. Dropped columns have no pivot in rm and are skipped, which keeps their 0.
    for (size_t jj = k; jj-- > 0;) {
        if (!kept[jj]) continue;
        double sum = d[jj];
        for (size_t i = jj + 1; i < k; ++i)
            if (kept[i]) sum -= rm[jj][i] * coef[i];
        coef[jj] = sum / rm[jj][jj];
    }
    double rss = 0.0;
    for (double x : res)
        rss += x * x;
    return rss;
}

// Sum of squares about the mean, not divided by the count, so it compares directly with the sum
// leastSquares returns. y must not be empty; both callers check the sample count first.
double spread(const std::vector<double>& y) {
    double mean = 0.0;
    for (double v : y)
        mean += v;
    mean /= static_cast<double>(y.size());
    double ss = 0.0;
    for (double v : y)
        ss += (v - mean) * (v - mean);
    return ss;
}

// The two mode shapes of a second-order response at time s after the start.
void modeShapes(double w, double zeta, double s, double& c1, double& c2) {
    const double sigma = zeta * w;
    const double decay = safeExp(-sigma * s);
    const double disc = 1.0 - zeta * zeta;
    // The size of the root serves both regimes: zeta 0.6 gives 0.8 w as the oscillation frequency,
    // and zeta 1.25 gives 0.75 w, for real roots at -0.5 w and -2 w.
    const double root = w * std::sqrt(std::fabs(disc));
    // Near critical damping, or at the start, the division by root below would become 0/0, so the
    // limit is used instead.
    if (root * s < 1e-9 || root < 1e-12) {
        c1 = decay;
        c2 = s * decay; // the limit of sin(root s)/root and sinh(root s)/root
    } else if (disc > 0.0) {
        c1 = decay * std::cos(root * s);
        c2 = decay * std::sin(root * s) / root;
    } else {
        // cosh and sinh with the decay folded in, so neither overflows on its own.
        const double up = safeExp((root - sigma) * s), down = safeExp(-(root + sigma) * s);
        c1 = 0.5 * (up + down);
        c2 = 0.5 * (up - down) / root;
    }
}

struct SecondOrderTrial {
    double rss = std::numeric_limits<double>::infinity();
    std::vector<double> coef;
};

// Cost of one trial frequency and damping. The column order (two mode shapes, offset, slope) fixes
// the order of coef, which fitSecondOrder relies on when it unpacks them. A misfit that is not
// finite becomes infinity, because a NaN would break the ordering in the grid scan and in
// nelderMead's sort.
SecondOrderTrial trySecondOrder(const Response& r, const SecondOrderSearch& search, double w, double zeta) {
    const size_t n = r.t.size();
    std::vector<std::vector<double>> cols(2, std::vector<double>(n));
    for (size_t i = 0; i < n; ++i)
        modeShapes(w, zeta, r.t[i] - r.t[0], cols[0][i], cols[1][i]);
    if (search.withOffset) cols.emplace_back(n, 1.0);
    if (search.withSlope) {
        cols.emplace_back(n);
        for (size_t i = 0; i < n; ++i)
            cols.back()[i] = r.t[i] - r.t[0];
    }
    SecondOrderTrial trial;
    trial.rss = leastSquares(cols, r.y, trial.coef);
    if (!std::isfinite(trial.rss)) trial.rss = std::numeric_limits<double>::infinity();
    return trial;
}

// Nelder-Mead on two parameters within a box: a few hundred evaluations from a grid's best point.
template <typename F>
void nelderMead(F f, double x[2], const double step[2], const double lo[2], const double hi[2]) {
    // Every point is clamped before it is evaluated, so f is never asked about a place outside the
    // box.
    auto clampIn = [&](double p[2]) {
        for (int k = 0; k < 2; ++k)
            p[k] = std::clamp(p[k], lo[k], hi[k]);
    };
    double pts[3][2] = {{x[0], x[1]}, {x[0] + step[0], x[1]}, {x[0], x[1] + step[1]}};
    double val[3];
    for (auto& p : pts) {
        clampIn(p);
    }
    for (int i = 0; i < 3; ++i)
        val[i] = f(pts[i][0], pts[i][1]);
    for (int iter = 0; iter < 300; ++iter) {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int a, int b) { return val[a] < val[b]; });
        const int best = order[0], mid = order[1], worst = order[2];
        // Stops once the three costs agree to about one part in 1e12. The tiny addend keeps the
        // threshold above zero when the best cost is exactly 0.
        if (std::fabs(val[worst] - val[best]) <= 1e-12 * (std::fabs(val[best]) + 1e-30)) break;
        double c[2] = {(pts[best][0] + pts[mid][0]) / 2, (pts[best][1] + pts[mid][1]) / 2};
        // Points on the line from the centre of the two better points through the worst. With
        // centre 2 and worst 5, t = -1 reflects to -1, t = -2 extends to -4 and t = 0.5 contracts
        // to 3.5.
        auto along = [&](double t, double out[2]) {
            for (int k = 0; k < 2; ++k)
                out[k] = c[k] + t * (pts[worst][k] - c[k]);
            clampIn(out);
        };
        double refl[2];
        along(-1.0, refl);
        const double fr = f(refl[0], refl[1]);
        if (fr < val[best]) {
            double ext[2];
            along(-2.0, ext);
            const double fe = f(ext[0], ext[1]);
            const bool useExt = fe < fr;
            pts[worst][0] = useExt ? ext[0] : refl[0];
            pts[worst][1] = useExt ? ext[1] : refl[1];
            val[worst] = useExt ? fe : fr;
        } else if (fr < val[mid]) {
            pts[worst][0] = refl[0];
            pts[worst][1] = refl[1];
            val[worst] = fr;
        } else {
            double con[2];
            along(0.5, con);
            const double fc = f(con[0], con[1]);
            if (fc < val[worst]) {
                pts[worst][0] = con[0];
                pts[worst][1] = con[1];
                val[worst] = fc;
            } else {
                // No move along the line helped, so the two other points move halfway towards the
                // best one and are evaluated again.
                for (int i : {mid, worst}) {
                    for (int k = 0; k < 2; ++k)
                        pts[i][k] = pts[best][k] + 0.5 * (pts[i][k] - pts[best][k]);
                    val[i] = f(pts[i][0], pts[i][1]);
                }
            }
        }
    }
    // The last step may have replaced a point after the sort, so the best is looked up afresh.
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (val[i] < val[best]) best = i;
    x[0] = pts[best][0];
    x[1] = pts[best][1];
}

bool nearEdge(double v, double lo, double hi, double tolerance) {
    return v - lo < tolerance || hi - v < tolerance;
}

} // namespace

double SecondOrderFit::period() const {
    // At a damping ratio of 1 or beyond in either direction the square root below would be zero or
    // of a negative number.
    if (dampingRatio >= 1.0 || dampingRatio <= -1.0) return std::numeric_limits<double>::infinity();
    return 2.0 * M_PI / (naturalFrequency * std::sqrt(1.0 - dampingRatio * dampingRatio));
}

double SecondOrderFit::evaluate(double t) const {
    double c1, c2;
    modeShapes(naturalFrequency, dampingRatio, t - t0, c1, c2);
    return a * c1 + b * c2 + trend(t);
}

double SecondOrderFit::amplitude() const {
    if (std::fabs(dampingRatio) < 1.0) {
        // The cosine and sine parts are a quarter turn apart and combine as a right triangle: a =
        // 3, b = 8 and wd = 2 give sqrt(9 + 16) = 5.
        const double wd = naturalFrequency * std::sqrt(1.0 - dampingRatio * dampingRatio);
        return std::sqrt(a * a + (b / wd) * (b / wd));
    }
    // Overdamped: the largest excursion of the two real roots together.
    double peak = 0.0;
    // The peak is sampled at 401 points over ten units of 1/w. The floor keeps the horizon finite
    // for a frequency of zero.
    const double horizon = 10.0 / std::max(naturalFrequency, 1e-6);
    for (int i = 0; i <= 400; ++i) {
        double c1, c2;
        modeShapes(naturalFrequency, dampingRatio, horizon * i / 400.0, c1, c2);
        peak = std::max(peak, std::fabs(a * c1 + b * c2));
    }
    return peak;
}

SecondOrderFit fitSecondOrder(const Response& raw, const SecondOrderSearch& search) {
    SecondOrderFit fit;
    const Response r = thinned(raw);
    // Frequency, damping, a and b are four unknowns; offset and slope add one each, so the default
    // search needs six samples.
    const size_t minSamples = 4 + (search.withOffset ? 1 : 0) + (search.withSlope ? 1 : 0);
    if (r.t.size() < minSamples || !(search.maxFrequency > search.minFrequency) ||
        !(search.minFrequency > 0.0) || !(search.maxDamping > search.minDamping))
        return fit;
    fit.t0 = r.t[0];
    const double total = spread(r.y);
    // A constant signal has no motion to explain, and the residual would divide by zero.
    if (!(total > 0.0)) return fit;

    // Grid over the log of the frequency and the damping, then refined from the best grid point.
    const double lo[2] = {std::log(search.minFrequency), search.minDamping};
    const double hi[2] = {std::log(search.maxFrequency), search.maxDamping};
    auto cost = [&](double logW, double zeta) { return trySecondOrder(r, search, std::exp(logW), zeta).rss; };
    // That makes 49 x 41 = 2,009 trials. With the default ranges neighbouring frequencies differ
    // by about 10 % and damping ratios by 0.075.
    constexpr int kFreqSteps = 48, kDampSteps = 40;
    double best[2] = {lo[0], lo[1]};
    double bestCost = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kFreqSteps; ++i)
        for (int j = 0; j <= kDampSteps; ++j) {
            const double lw = lo[0] + (hi[0] - lo[0]) * i / kFreqSteps;
            const double z = lo[1] + (hi[1] - lo[1]) * j / kDampSteps;
            const double c = cost(lw, z);
            // If no trial has a finite cost, best stays at the lower corner.
            if (c < bestCost) {
                bestCost = c;
                best[0] = lw;
                best[1] = z;
            }
        }
    // The simplex starts one grid cell wide, the distance within which the grid has located the
    // minimum.
    const double step[2] = {(hi[0] - lo[0]) / kFreqSteps, (hi[1] - lo[1]) / kDampSteps};
    nelderMead(cost, best, step, lo, hi);

    // The search kept costs but no coefficients, so the chosen point is solved once more.
    const SecondOrderTrial trial = trySecondOrder(r, search, std::exp(best[0]), best[1]);
    fit.naturalFrequency = std::exp(best[0]);
    fit.dampingRatio = best[1];
    fit.a = trial.coef[0];
    fit.b = trial.coef[1];
    size_t k = 2;
    if (search.withOffset) fit.offset = trial.coef[k++];
    if (search.withSlope) fit.slope = trial.coef[k++];
    // Both sums run over the same samples, so their count cancels: a misfit of 1 against a spread
    // of 100 gives 0.1.
    fit.residual = std::sqrt(trial.rss / total);
    // A best point on the edge of the search means the mode lies outside it (or is not there).
    const bool edge = nearEdge(best[0], lo[0], hi[0], 0.01) || nearEdge(best[1], lo[1], hi[1], 0.005);
    fit.ok = std::isfinite(fit.residual) && fit.residual <= search.maxResidual && !edge;
    return fit;
}

double ExponentialFit::evaluate(double t) const {
    return offset + slope * (t - t0) + amplitude * safeExp(rate * (t - t0));
}

ExponentialFit fitExponential(const Response& raw, const ExponentialSearch& search) {
    ExponentialFit fit;
    const Response r = thinned(raw);
    // One sample more than the unknowns with an offset: amplitude, rate and offset need four, and
    // a slope makes it five.
    if (r.t.size() < 4u + (search.withSlope ? 1u : 0u) || !(search.maxRate > search.minRate)) return fit;
    fit.t0 = r.t[0];
    const double total = spread(r.y);
    if (!(total > 0.0)) return fit;
    const size_t n = r.t.size();
    // Solves the linear coefficients for one rate, overwriting coef on each call. At rate 0 the
    // exponential is a constant like the offset column; leastSquares then drops the later one, so
    // the offset becomes 0 and the amplitude carries the level.
    auto trial = [&](double rate, std::vector<double>& coef) {
        std::vector<std::vector<double>> cols(1, std::vector<double>(n));
        for (size_t i = 0; i < n; ++i)
            cols[0][i] = safeExp(rate * (r.t[i] - r.t[0]));
        if (search.withOffset) cols.emplace_back(n, 1.0);
        if (search.withSlope) {
            cols.emplace_back(n);
            for (size_t i = 0; i < n; ++i)
                cols.back()[i] = r.t[i] - r.t[0];
        }
        const double rss = leastSquares(cols, r.y, coef);
        return std::isfinite(rss) ? rss : std::numeric_limits<double>::infinity();
    };
    std::vector<double> coef;
    constexpr int kSteps = 400;
    const double h = (search.maxRate - search.minRate) / kSteps;
    int bestI = 0;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kSteps; ++i) {
        const double c = trial(search.minRate + h * i, coef);
        if (c < bestCost) {
            bestCost = c;
            bestI = i;
        }
    }
    // Golden section between the grid neighbours of the best point.
    double a = search.minRate + h * std::max(bestI - 1, 0),
           b = search.minRate + h * std::min(bestI + 1, kSteps);
    // About 0.618. Because g squared equals 1 - g, one inner point of the old bracket is also an
    // inner point of the new one, so each round costs a single trial.
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = trial(x1, coef), f2 = trial(x2, coef);
    // Eighty rounds shrink the bracket by a factor of about 2e-17, down to rounding error.
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = trial(x1, coef);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = trial(x2, coef);
        }
    }
    fit.rate = (a + b) / 2;
    // coef still holds the last trial's values, so it is solved again for the rate that is stored.
    const double rss = trial(fit.rate, coef);
    fit.amplitude = coef[0];
    size_t k = 1;
    if (search.withOffset) fit.offset = coef[k++];
    if (search.withSlope) fit.slope = coef[k++];
    fit.residual = std::sqrt(rss / total);
    // Half a grid step, 0.01375 per second with the default range.
    const bool edge = nearEdge(fit.rate, search.minRate, search.maxRate, h * 0.5);
    fit.ok = std::isfinite(fit.residual) && fit.residual <= search.maxResidual && !edge;
    return fit;
}

} // namespace kestrel
