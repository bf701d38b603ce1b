// The simple kinematic flight mover: it flies its object without the flight model, straight from the
// host's named axes "Horizontal", "Vertical" and "Jump". Each physics step it pitches and turns by
// small fixed angles and steps the position along the nose at the current speed.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class FlightMove : public Behaviour {
  public:
    /// Scale of all three inputs.
    float force = 10.0f;
    /// The object's world height (metres), refreshed every frame.
    float currentAlitude = 0.0f;
    /// Forward speed, metres per second.
    float currentSpeed = 0.0f;
    /// Set once the object has climbed above 190 m; never cleared.
    bool isTakenOff = false;

    /// Host axis "Horizontal" × force (turn).
    float horizontal() const;
    /// Host axis "Vertical" × force (pitch).
    float vertical() const;
    /// Host axis "Jump" × force (speed while held).
    float takeoff() const;

    /// The debug label of the GUI pass: "takeoff" and the takeoff input.
    std::string debugText() const;

    void onStart() override;
    void onFrame() override;
    void onGui() override;
    void onPhysicsStep() override;

    /// Height above which the mover counts as flying, metres.
    static constexpr float kTakenOffHeight = 190.0f;
    /// Cruise speed once flying, metres per second.
    static constexpr float kCruiseSpeed = 100.0f;

  private:
    float axis(const char* name) const;
};

} // namespace kestrel
