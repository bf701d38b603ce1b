// Base of everything on an aeroplane that flies it or reacts to it (wings, control surfaces,
// engines, ground effect, prop wash, centre of gravity, cockpit controls). The aircraft switches
// Controllable on and off; each kind decides what the flag gates.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class AircraftAttachment : public Behaviour {
  public:
    /// Whether the attachment currently obeys its input controllers.
    bool Controllable = false;

    void SetControllable(bool enable) { Controllable = enable; }
};

} // namespace kestrel
