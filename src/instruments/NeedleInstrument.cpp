/*
 * Drives a dial needle from one aircraft readout. Start stores the needle's rest rotation and
 * finds the aircraft; each frame then passes through reading, which fetches and adjusts the value,
 * and angleFor, which turns it into degrees. The start step has to come first, as the frame step
 * builds on the stored rotation and the normalised axis.
 */
#include "instruments/NeedleInstrument.h"

#include <cmath>

#include "flight/Aircraft.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

namespace {
// Floor-based, so a reading just below zero wraps to the top of the dial: -0.05 reads 9.95.
float wrapTen(float v) {
    // For example, 12.3 gives 12.3 - 1 * 10 = 2.3, and -0.05 gives -0.05 + 10 = 9.95.
    return v - std::floor(v / 10.0f) * 10.0f;
}

// Lower bound first, then upper: defined even when lo > hi.
float clampTo(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
} // namespace

void NeedleInstrument::onStart() {
    RotationAxis = RotationAxis.normalized();
    // Taken before the first turn is applied; read later, it would already include a needle angle.
    InitialRotation = transform().localRotation();
    Parent = object().root().getBehaviour<Aircraft>();
    if (!Parent)
        log::warning("NeedleInstrument \"" + object().name() + "\": no Aircraft on the root object \"" +
                     object().root().name() + "\"; the needle stays at its start rotation.");
    if (RotationAxis == Vec3::zero())
        log::warning("NeedleInstrument \"" + object().name() +
                     "\": RotationAxis is zero; the needle does not turn.");
}

float NeedleInstrument::reading() const {
    if (!Parent) return 0.0f;
    switch (Source) {
    case InstrumentSource::AirspeedKnots:
        return Parent->GetAirspeedKnots();
    case InstrumentSource::AltitudeThousandsFeet:
        return wrapTen(Parent->GetAltitudeThousandsFeet());
    case InstrumentSource::AltitudeHundredsFeet:
        return wrapTen(Parent->GetAltitudeHundredsFeet());
    case InstrumentSource::RateOfClimbFPM:
        return Parent->GetRateOfClimbFPM();
    case InstrumentSource::EngineRPM:
        return Parent->GetEngineRPM();
    case InstrumentSource::Heading:
        return Parent->GetHeadingDegrees();
    case InstrumentSource::Bank: {
        const float bank = Parent->GetBankDegrees();
        // A bank of 350 becomes -10, while exactly 180 stays 180, so a dial centred on zero can
        // show both sides.
        return bank > 180.0f ? bank - 360.0f : bank;
    }
    }
    // Reached only when Source holds a number outside the enum, since every named source returns
    // above.
    return 0.0f;
}

// Readings beyond the bounds stop at the ends of the dial. With values 0 to 200 and angles 0 to
// 360, a reading of 50 gives f = 0.25 and 90 degrees, and 250 is held at 200 and gives 360. With
// the angles reversed, 360 to 0, the same 50 gives 270.
float NeedleInstrument::angleFor(float value) const {
    const float v = clampTo(value, MinValue, MaxValue);
    const float span = MaxValue - MinValue;
    // Equal bounds would divide by zero: such a dial has one reading and shows it at its first angle.
    const float f = span != 0.0f ? clampTo((v - MinValue) / span, 0.0f, 1.0f) : 0.0f;
    return MinAngleDegrees + f * (MaxAngleDegrees - MinAngleDegrees);
}

void NeedleInstrument::onFrame() {
    // Leaves the rotation untouched; going on would turn the needle to the angle for a reading of
    // 0.
    if (!Parent) return;
    // Rebuilt from the start rotation every frame, so turns never accumulate.
    transform().setLocalRotation(InitialRotation * Quat::angleAxis(angleFor(reading()), RotationAxis));
}

KESTREL_ENUM(InstrumentSource, {"AirspeedKnots", InstrumentSource::AirspeedKnots},
             {"AltitudeThousandsFeet", InstrumentSource::AltitudeThousandsFeet},
             {"AltitudeHundredsFeet", InstrumentSource::AltitudeHundredsFeet},
             {"RateOfClimbFPM", InstrumentSource::RateOfClimbFPM}, {"EngineRPM", InstrumentSource::EngineRPM},
             {"Heading", InstrumentSource::Heading}, {"Bank", InstrumentSource::Bank});

KESTREL_BEHAVIOUR(NeedleInstrument, "NeedleInstrument", [](auto& t) {
    t.field("Source", &NeedleInstrument::Source);
    t.field("MinValue", &NeedleInstrument::MinValue);
    t.field("MaxValue", &NeedleInstrument::MaxValue);
    t.field("MinAngleDegrees", &NeedleInstrument::MinAngleDegrees);
    t.field("MaxAngleDegrees", &NeedleInstrument::MaxAngleDegrees);
    t.field("RotationAxis", &NeedleInstrument::RotationAxis);
});

} // namespace kestrel
