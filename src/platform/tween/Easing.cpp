/*
 * Evaluates the tween easing curves in closed form and gives their log names. Both functions are
 * stateless, so calls can come in any order.
 */
#include "platform/tween/Easing.h"

#include <cmath>

#include "math/MathUtil.h"

namespace kestrel {

float easeValue(Ease ease, float t) {
    t = clamp01(t);
    // The ends are returned outright because some formulas miss them: OutExpo at 1 would give 1 -
    // 2^-10, about 0.999.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
    case Ease::OutExpo:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::OutCirc: {
        const float u = t - 1.0f;
        return std::sqrt(1.0f - u * u);
    }
    case Ease::OutBack: {
        constexpr float s = 1.70158f;
        const float u = t - 1.0f;
        // At t = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425, about 1.088, already past the
        // end.
        return 1.0f + (s + 1.0f) * u * u * u + s * u * u;
    }
    case Ease::InQuad:
        return t * t;
    case Ease::InOutQuad:
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InOutElastic: {
        // Oscillation of period 0.225 of the duration, growing as 2^(20 t) toward the middle and
        // decaying after it; the two halves meet at 0.5.
        const float phase = (20.0f * t - 11.125f) * (2.0f * kPi / 4.5f);
        // At t = 0.5 the phase is -90 degrees, so both formulas give 0.5 there.
        if (t < 0.5f) return -0.5f * std::pow(2.0f, 20.0f * t - 10.0f) * std::sin(phase);
        return 0.5f * std::pow(2.0f, -20.0f * t + 10.0f) * std::sin(phase) + 1.0f;
    }
    }
    return t;
}

const char* easeName(Ease ease) {
    switch (ease) {
    case Ease::OutExpo:
        return "easeOutExpo";
    case Ease::OutCirc:
        return "easeOutCirc";
    case Ease::OutBack:
        return "easeOutBack";
    case Ease::InQuad:
        return "easeInQuad";
    case Ease::InOutQuad:
        return "easeInOutQuad";
    case Ease::InOutElastic:
        return "easeInOutElastic";
    }
    return "?";
}

} // namespace kestrel
