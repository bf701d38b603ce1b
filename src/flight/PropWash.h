// Names the engine whose slipstream blows over some sections of the wing on the same object, and
// how strongly: an affected section feels an extra airflow of -Thrust * PropWashStrength (m/s).
#pragma once

#include <vector>

#include "flight/AircraftAttachment.h"
#include "math/Vec3.h"

namespace kestrel {

class Engine;

class PropWash : public AircraftAttachment {
  public:
    /// One entry per wing section; true where the section lies in the slipstream.
    std::vector<bool> AffectedSections;
    Engine* PropWashSource = nullptr;
    /// Wash speed in m/s per newton of thrust.
    float PropWashStrength = 0.01f;

    /// The source engine's current thrust (N, world), or zero without a source.
    Vec3 GetPropWash() const;
    /// The configuration tool's validation: one entry per section of the wing on this object.
    void ClampEditorValues();
};

} // namespace kestrel
