// The engine's arithmetic: power from RPM, the RPM approach, and the run sound's pitch and volume.
// Degenerate settings (MaxRPM equal to IdleRPM, IdleRPM 0) give finite, documented results.
#pragma once

namespace kestrel::flight {

/// (rpm - idle) / (max - idle), unclamped. When max equals idle the range is empty: 0 at or below
/// idle, 1 above it.
float rpmFraction(float rpm, float idleRPM, float maxRPM);

/// Thrust fraction 0..1 of ForceAtMaxRPM: none at or below idle.
float enginePower(float rpm, float idleRPM, float maxRPM);

/// rpm moved toward desired by the fraction lerpSpeed * dt (per second * s), clamped to [0, 1].
float approachRPM(float rpm, float desiredRPM, float lerpSpeed, float dt);

/// Run-sound pitch: idle pitch plus the RPM fraction (engine RPM plus windmilling RPM per knot)
/// of the pitch range. Deliberately not clamped.
float enginePitch(float rpm, float airspeedKnots, float rpmPerKnot, float idleRPM, float maxRPM,
                  float pitchAtIdle, float pitchAtMax);

/// Run-sound volume: full at or above idle, fading linearly below it, silent under a tenth of idle.
/// With IdleRPM 0 nothing is below idle except negative RPM, which is silent.
float engineVolume(float rpm, float idleRPM, float runVolume);

} // namespace kestrel::flight
