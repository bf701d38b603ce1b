#include "tools/flighttest/FlightModes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/flighttest/FlightTestPilot.h"
#include "tools/flighttest/ModeFit.h"

namespace kestrel {

using flighttest::Integrator;
using flighttest::kStep;
using flighttest::Pilot;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;

// The least damping, decay and speed of the criteria.
constexpr double kPhugoidMinDamping = 0.04;
constexpr double kShortPeriodMinDamping = 0.30, kShortPeriodMaxDamping = 2.0;
constexpr double kDutchRollMinDamping = 0.08, kDutchRollMinDecay = 0.15, kDutchRollMinFrequency = 0.4;
constexpr double kRollModeMaxTimeConstant = 1.4;
constexpr double kSpiralMinDoublingSeconds = 20.0;

// The control positions that hold level flight, and the attitude they hold it at.
struct Trim {
    float elevator = 0.0f, aileron = 0.0f, rudder = 0.0f;
    float height = 0.0f, pitch = 0.0f, knots = 0.0f;
};

// Level flight at full power until settled, then the mean of the inputs over five more seconds.
Trim trimLevel(Pilot& p, Integrator& pitchTarget) {
    Trim trim;
    trim.height = p.height();
    flighttest::holdAltitude(p, pitchTarget, trim.height, 25.0f);
    const float t0 = p.time();
    int n = 0;
    while (p.time() - t0 < 5.0f) {
        flighttest::holdAltitude(p, pitchTarget, trim.height, kStep * 0.5f);
        trim.elevator += p.pitchInput();
        trim.aileron += p.rollInput();
        trim.pitch += p.pitch();
        trim.knots += p.knots();
        ++n;
    }
    trim.elevator /= static_cast<float>(n);
    trim.aileron /= static_cast<float>(n);
    trim.pitch /= static_cast<float>(n);
    trim.knots /= static_cast<float>(n);
    return trim;
}

// Elevator at its trim plus a deflection; the ailerons keep the wings level, gently (an aileron
// that hunted would stir the response), so that a slow roll away does not mix into the pitching.
void pitchInput(Pilot& p, const Trim& trim, float elevator) {
    const float a = clamp(trim.aileron - 0.01f * p.bank() - 0.002f * p.rollRate(), -1.0f, 1.0f);
    p.controls(clamp(trim.elevator + elevator, -1.0f, 1.0f), a, trim.rudder);
}

// All three controls at their trim plus the given deflections.
void stickFixed(Pilot& p, const Trim& trim, float elevator, float aileron, float rudder) {
    p.controls(clamp(trim.elevator + elevator, -1.0f, 1.0f), clamp(trim.aileron + aileron, -1.0f, 1.0f),
               clamp(trim.rudder + rudder, -1.0f, 1.0f));
}

Response window(const ModeMeasurement& m, double from, double to = 1e30) {
    Response r;
    for (size_t i = 0; i < m.t.size(); ++i)
        if (m.t[i] >= from && m.t[i] <= to) {
            r.t.push_back(m.t[i]);
            r.y.push_back(m.y[i]);
        }
    return r;
}

// Least decay rate (1/s) the criteria allow an oscillation of this frequency.
double minimumDecay(FlightMode mode, double w) {
    switch (mode) {
    case FlightMode::Phugoid:
        return kPhugoidMinDamping * w;
    case FlightMode::ShortPeriod:
        return kShortPeriodMinDamping * w;
    case FlightMode::DutchRoll:
        return std::max(kDutchRollMinDamping * w, kDutchRollMinDecay);
    default:
        return 0.0;
    }
}

void applyOscillation(ModeMeasurement& m, const SecondOrderFit& fit) {
    m.measured = true;
    m.fitOk = fit.ok;
    m.residual = fit.residual;
    m.naturalFrequency = fit.naturalFrequency;
    m.dampingRatio = fit.dampingRatio;
    m.period = fit.period();
    const double envelope = fit.amplitude();
    const double decay = minimumDecay(m.mode, fit.naturalFrequency);
    for (double t : m.t) {
        const bool in = t >= m.fitStart;
        m.fitted.push_back(in ? fit.evaluate(t) : kNaN);
        const double half = envelope * std::exp(-decay * (t - m.fitStart));
        m.bandLo.push_back(in ? fit.trend(t) - half : kNaN);
        m.bandHi.push_back(in ? fit.trend(t) + half : kNaN);
    }
    m.meetsTarget = m.fitOk && meetsCriteria(m.mode, m.naturalFrequency, m.dampingRatio, 0.0, 0.0);
}

ModeMeasurement phugoid(Pilot& p, const Trim& trim) {
    ModeMeasurement m;
    m.mode = FlightMode::Phugoid;
    const float t0 = p.time();
    // Up elevator until the nose is three degrees above its trim (or for two seconds), then back to
    // the trim: the same small disturbance for every aeroplane, whatever its elevator's power. Then
    // the speed swaps with height for minutes.
    bool pulling = true;
    while (p.time() - t0 < 180.0f) {
        pulling = pulling && p.time() - t0 < 2.0f && p.pitch() < trim.pitch + 3.0f;
        pitchInput(p, trim, pulling ? 0.3f : 0.0f);
        p.step();
        m.t.push_back(p.time() - t0);
        m.y.push_back(p.knots());
    }
    // From when the short period has died away.
    m.fitStart = 5.0;
    SecondOrderSearch s;
    s.minFrequency = kTwoPi / 150.0;
    s.maxFrequency = kTwoPi / 6.0;
    applyOscillation(m, fitSecondOrder(window(m, m.fitStart), s));
    return m;
}

ModeMeasurement shortPeriod(Pilot& p, const Trim& trim) {
    ModeMeasurement m;
    m.mode = FlightMode::ShortPeriod;
    const float t0 = p.time();
    while (p.time() - t0 < 4.0f) {
        const float t = p.time() - t0;
        pitchInput(p, trim, t < 0.3f ? 0.25f : t < 0.6f ? -0.25f : 0.0f);
        p.step();
        m.t.push_back(p.time() - t0);
        m.y.push_back(p.pitchRate());
    }
    m.fitStart = 0.62;
    SecondOrderSearch s;
    s.minFrequency = 0.8;
    s.maxFrequency = 30.0;
    applyOscillation(m, fitSecondOrder(window(m, m.fitStart), s));
    return m;
}

ModeMeasurement dutchRoll(Pilot& p, const Trim& trim) {
    ModeMeasurement m;
    m.mode = FlightMode::DutchRoll;
    const float t0 = p.time();
    while (p.time() - t0 < 12.0f) {
        const float t = p.time() - t0;
        stickFixed(p, trim, 0.0f, 0.0f, t < 0.5f ? 0.4f : t < 1.0f ? -0.4f : 0.0f);
        p.step();
        m.t.push_back(p.time() - t0);
        m.y.push_back(p.sideslip());
    }
    m.fitStart = 1.02;
    SecondOrderSearch s;
    s.minFrequency = 0.2;
    s.maxFrequency = 12.0;
    applyOscillation(m, fitSecondOrder(window(m, m.fitStart), s));
    return m;
}

ModeMeasurement rollMode(Pilot& p, const Trim& trim) {
    ModeMeasurement m;
    m.mode = FlightMode::RollMode;
    const float t0 = p.time();
    const float bank0 = p.bank();
    m.t.push_back(0.0);
    m.y.push_back(p.rollRate());
    // A third of the aileron, held until the bank has gone 60 degrees or for five seconds.
    while (p.time() - t0 < 5.0f && std::fabs(p.bank() - bank0) < 60.0f) {
        stickFixed(p, trim, 0.0f, 0.3f, 0.0f);
        p.step();
        m.t.push_back(p.time() - t0);
        m.y.push_back(p.rollRate());
    }
    // The surfaces take the step in the frame stage and the wings feel it at the next physics step:
    // the response starts one frame late.
    m.fitStart = kStep;
    // The bank taken drifts the rate slowly on: a straight line beside the exponential. A second
    // pass fits ten time constants (at least a second), so that a fast rise is not drowned in a long
    // drift.
    ExponentialSearch s;
    s.minRate = -250.0;
    s.maxRate = -0.05;
    s.withSlope = true;
    ExponentialFit fit = fitExponential(window(m, m.fitStart * 0.99), s);
    double fitEnd = 1e30;
    if (fit.rate < 0.0) {
        fitEnd = m.fitStart + std::max(1.0, -10.0 / fit.rate);
        fit = fitExponential(window(m, m.fitStart * 0.99, fitEnd), s);
    }
    m.measured = true;
    m.fitOk = fit.ok;
    m.residual = fit.residual;
    m.rate = fit.rate;
    m.timeConstant = fit.rate < 0.0 ? -1.0 / fit.rate : std::numeric_limits<double>::infinity();
    for (double t : m.t) {
        const bool in = t >= fit.t0 && t <= fitEnd;
        m.fitted.push_back(in ? fit.evaluate(t) : kNaN);
        // Between the slowest rise the criteria allow and the steady rate.
        const double steady = fit.offset + fit.slope * (t - fit.t0);
        const double slowest = steady + fit.amplitude * std::exp(-(t - fit.t0) / kRollModeMaxTimeConstant);
        m.bandLo.push_back(in ? std::min(slowest, steady) : kNaN);
        m.bandHi.push_back(in ? std::max(slowest, steady) : kNaN);
    }
    m.meetsTarget = m.fitOk && meetsCriteria(m.mode, 0.0, 0.0, m.timeConstant, 0.0);
    return m;
}

ModeMeasurement spiral(Pilot& p, const Trim& trim) {
    ModeMeasurement m;
    m.mode = FlightMode::Spiral;
    // Into a 10 degree bank, held for ten seconds at the trim attitude, then let go.
    float t0 = p.time();
    while (p.time() - t0 < 10.0f) {
        p.fly(trim.pitch, 10.0f);
        p.step();
    }
    t0 = p.time();
    const float height0 = p.height();
    m.t.push_back(0.0);
    m.y.push_back(p.bank());
    while (p.time() - t0 < 60.0f && std::fabs(p.bank()) < 60.0f && height0 - p.height() < 300.0f) {
        stickFixed(p, trim, 0.0f, 0.0f, 0.0f);
        p.step();
        m.t.push_back(p.time() - t0);
        m.y.push_back(p.bank());
    }
    // After the Dutch roll the release starts has died away.
    m.fitStart = 4.0;
    ExponentialSearch s;
    s.minRate = -2.0;
    s.maxRate = 2.0;
    s.withOffset = false;
    const ExponentialFit fit = fitExponential(window(m, m.fitStart), s);
    m.measured = m.t.back() > m.fitStart + 2.0;
    m.fitOk = m.measured && fit.ok;
    m.residual = fit.residual;
    m.rate = fit.rate;
    const double start = fit.evaluate(m.fitStart);
    for (double t : m.t) {
        const bool in = t >= m.fitStart;
        m.fitted.push_back(in ? fit.evaluate(t) : kNaN);
        const double limit = std::fabs(start) * std::exp2((t - m.fitStart) / kSpiralMinDoublingSeconds);
        m.bandLo.push_back(in ? -limit : kNaN);
        m.bandHi.push_back(in ? limit : kNaN);
    }
    m.meetsTarget = m.fitOk && meetsCriteria(m.mode, 0.0, 0.0, 0.0, m.rate);
    return m;
}

} // namespace

bool meetsCriteria(FlightMode mode, double w, double zeta, double timeConstant, double rate) {
    switch (mode) {
    case FlightMode::Phugoid:
        return zeta >= kPhugoidMinDamping;
    case FlightMode::ShortPeriod:
        return zeta >= kShortPeriodMinDamping && zeta <= kShortPeriodMaxDamping;
    case FlightMode::DutchRoll:
        return zeta >= kDutchRollMinDamping && zeta * w >= kDutchRollMinDecay && w >= kDutchRollMinFrequency;
    case FlightMode::RollMode:
        return timeConstant > 0.0 && timeConstant <= kRollModeMaxTimeConstant;
    case FlightMode::Spiral:
        return rate <= 0.0 || std::log(2.0) / rate >= kSpiralMinDoublingSeconds;
    }
    return false;
}

std::vector<ModeMeasurement> flyModeManoeuvres(Pilot& p, Integrator& pitchTarget, float rollAuthority) {
    // Each manoeuvre starts from its own trim: the one before leaves the aeroplane disturbed.
    using Manoeuvre = ModeMeasurement (*)(Pilot&, const Trim&);
    std::vector<ModeMeasurement> modes;
    p.scheduleGains(true, rollAuthority);
    for (Manoeuvre fly : {phugoid, shortPeriod, dutchRoll, rollMode, spiral}) {
        pitchTarget.value = clamp(p.pitch(), pitchTarget.lo, pitchTarget.hi);
        const Trim trim = trimLevel(p, pitchTarget);
        modes.push_back(fly(p, trim));
        modes.back().trimElevator = trim.elevator;
        modes.back().trimAileron = trim.aileron;
        modes.back().trimKnots = trim.knots;
    }
    // Back to level flight for what follows, flown as it was before.
    p.scheduleGains(false);
    pitchTarget.value = clamp(p.pitch(), pitchTarget.lo, pitchTarget.hi);
    flighttest::holdAltitude(p, pitchTarget, p.height(), 30.0f);
    return modes;
}

const char* ModeMeasurement::name() const {
    switch (mode) {
    case FlightMode::Phugoid:
        return "Phugoid";
    case FlightMode::ShortPeriod:
        return "Short period";
    case FlightMode::DutchRoll:
        return "Dutch roll";
    case FlightMode::RollMode:
        return "Roll mode";
    case FlightMode::Spiral:
        return "Spiral";
    }
    return "";
}

const char* ModeMeasurement::signal() const {
    switch (mode) {
    case FlightMode::Phugoid:
        return "airspeed, kt";
    case FlightMode::ShortPeriod:
        return "pitch rate, deg/s";
    case FlightMode::DutchRoll:
        return "sideslip, deg";
    case FlightMode::RollMode:
        return "roll rate, deg/s";
    case FlightMode::Spiral:
        return "bank, deg";
    }
    return "";
}

const char* ModeMeasurement::target() const {
    switch (mode) {
    case FlightMode::Phugoid:
        return "damping >= 0.04";
    case FlightMode::ShortPeriod:
        return "damping 0.30-2.0";
    case FlightMode::DutchRoll:
        return "damping >= 0.08, zeta*w >= 0.15, w >= 0.4";
    case FlightMode::RollMode:
        return "time constant <= 1.4 s";
    case FlightMode::Spiral:
        return "stable, or doubles in >= 20 s";
    }
    return "";
}

std::string ModeMeasurement::figures() const {
    if (!measured) return "not measured";
    char buf[128];
    switch (mode) {
    case FlightMode::Phugoid:
        std::snprintf(buf, sizeof buf, "period %.1f s, damping %.3f", period, dampingRatio);
        break;
    case FlightMode::ShortPeriod:
        std::snprintf(buf, sizeof buf, "w %.2f rad/s, damping %.2f", naturalFrequency, dampingRatio);
        break;
    case FlightMode::DutchRoll:
        std::snprintf(buf, sizeof buf, "w %.2f rad/s, damping %.3f, zeta*w %.2f", naturalFrequency,
                      dampingRatio, naturalFrequency * dampingRatio);
        break;
    case FlightMode::RollMode:
        std::snprintf(buf, sizeof buf, "time constant %.2f s", timeConstant);
        break;
    case FlightMode::Spiral:
        if (std::fabs(rate) < 1e-4)
            std::snprintf(buf, sizeof buf, "neutral");
        else if (rate > 0.0)
            std::snprintf(buf, sizeof buf, "doubles in %.1f s", std::log(2.0) / rate);
        else
            std::snprintf(buf, sizeof buf, "stable, halves in %.1f s", std::log(2.0) / -rate);
        break;
    }
    return buf;
}

std::string modeTable(const std::vector<ModeMeasurement>& modes) {
    std::string out;
    char line[256];
    for (const ModeMeasurement& m : modes) {
        const char* verdict = !m.measured     ? "OUT (not measured)"
                              : !m.fitOk      ? "OUT (poor fit)"
                              : m.meetsTarget ? "ok"
                                              : "OUT";
        std::snprintf(line, sizeof line, "  %-13s %-44s residual %5.3f  %-42s %s\n", m.name(),
                      m.figures().c_str(), m.residual, m.target(), verdict);
        out += line;
    }
    if (!modes.empty()) {
        std::snprintf(line, sizeof line, "  Trim at %.0f kt: elevator %+.3f, aileron %+.3f\n",
                      modes[0].trimKnots, modes[0].trimElevator, modes[0].trimAileron);
        out += line;
    }
    return out;
}

} // namespace kestrel
