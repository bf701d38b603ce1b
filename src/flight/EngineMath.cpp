/*
 * Computes the engine's numbers from its arguments alone. enginePower and enginePitch share
 * rpmFraction, but only the power is clamped, so the pitch can leave its range.
 */
#include "flight/EngineMath.h"

#include <cmath>

#include "math/MathUtil.h"

namespace kestrel::flight {

float rpmFraction(float rpm, float idleRPM, float maxRPM) {
    const float range = maxRPM - idleRPM;
    if (range != 0.0f) {
        const float f = (rpm - idleRPM) / range;
        if (std::isfinite(f)) return f;
    }
    // An empty (or vanishing) range: the engine is either at idle or at full power.
    return rpm > idleRPM ? 1.0f : 0.0f;
}

float enginePower(float rpm, float idleRPM, float maxRPM) {
    return clamp01(rpmFraction(rpm, idleRPM, maxRPM));
}

float approachRPM(float rpm, float desiredRPM, float lerpSpeed, float dt) {
    // The cap stops a long frame from overshooting: 1.5 per second over 1 s gives 1.5, cut to 1,
    // which lands on desiredRPM.
    const float t = clamp01(lerpSpeed * dt);
    return rpm + (desiredRPM - rpm) * t;
}

float enginePitch(float rpm, float airspeedKnots, float rpmPerKnot, float idleRPM, float maxRPM,
                  float pitchAtIdle, float pitchAtMax) {
    const float soundRPM = rpm + airspeedKnots * rpmPerKnot;
    return pitchAtIdle + rpmFraction(soundRPM, idleRPM, maxRPM) * (pitchAtMax - pitchAtIdle);
}

float engineVolume(float rpm, float idleRPM, float runVolume) {
    if (!(rpm < idleRPM)) return runVolume;
    if (rpm < idleRPM * 0.1f || idleRPM == 0.0f) return 0.0f;
    // With idle 400, 200 RPM gives half of runVolume.
    return rpm / idleRPM * runVolume;
}

} // namespace kestrel::flight
