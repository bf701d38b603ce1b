// Section coefficient curves shared by wings, each indexed by angle of attack in degrees
// (-180..180): lift, drag, and pitching moment about the lift line (positive nose-up).
// MirrorWing marks the mirrored half of a wing pair in scene data; nothing reads it.
#pragma once

#include "platform/data/KeyCurve.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Aerofoil : public Behaviour {
  public:
    KeyCurve CL;
    KeyCurve CD;
    KeyCurve CM;
};

class MirrorWing : public Behaviour {};

} // namespace kestrel
