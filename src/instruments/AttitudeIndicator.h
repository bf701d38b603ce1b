// The moving part of the attitude indicator: every frame it is turned level along the aircraft's
// heading, then its pitch relative to the cockpit is negated, so the ball shows the aircraft's pitch
// the way a pilot reads it.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class AttitudeIndicator : public Behaviour {
  public:
    void onFrame() override;
};

} // namespace kestrel
