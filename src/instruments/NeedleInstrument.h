// A gauge needle: every frame it maps one of the aircraft's readouts linearly onto an angle and turns
// about its own axis from the rotation it had at start. The two altitude sources wrap into [0, 10)
// to serve the two hands of an altimeter (range 0..10 over a full turn: the thousands hand turns once
// per 10 000 ft, the hundreds hand once per 1 000 ft).
#pragma once

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Aircraft;

enum class InstrumentSource : int {
    AirspeedKnots = 0,
    AltitudeThousandsFeet = 1,
    AltitudeHundredsFeet = 2,
    RateOfClimbFPM = 3,
    EngineRPM = 4,
    Heading = 5,
    /// Degrees; shown in (-180, 180].
    Bank = 6,
};

class NeedleInstrument : public Behaviour {
  public:
    InstrumentSource Source = InstrumentSource::AirspeedKnots;
    /// Readings at which the needle stands at MinAngleDegrees and MaxAngleDegrees (the readout's
    /// units: knots, thousands or hundreds of feet, feet per minute, RPM, degrees).
    float MinValue = 0.0f;
    float MaxValue = 1.0f;
    /// Needle angles, degrees; a reversed dial has MinAngleDegrees > MaxAngleDegrees.
    float MinAngleDegrees = 0.0f;
    float MaxAngleDegrees = 360.0f;
    /// Axis of the turn in the needle's own frame; normalised at start.
    Vec3 RotationAxis{0, 0, 1};
    /// Rotation relative to the parent at start: the angle 0.
    Quat InitialRotation = Quat::identity();
    /// The aircraft at the root of the needle's tree, found at start.
    Aircraft* Parent = nullptr;

    void onStart() override;
    void onFrame() override;

    /// The reading for Source, adjusted (altitudes wrapped, bank signed); 0 without an aircraft or
    /// for an unknown source.
    float reading() const;
    /// The needle angle, degrees, for a reading.
    float angleFor(float value) const;
};

} // namespace kestrel
