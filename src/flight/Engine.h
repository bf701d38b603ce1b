// The engine: keeps a speed in RPM that approaches a desired speed, pushes the aircraft's rigid
// body along the engine object's forward axis in proportion to the power above idle, and spins
// and swaps the propeller models. The throttle button latches full power on and off; the start
// button, held until the start sound has played, brings the engine towards idle.
#pragma once

#include "flight/AircraftAttachment.h"
#include "flight/InputController.h"
#include "math/Vec3.h"
#include "platform/audio/AudioClip.h"
#include "platform/data/KeyCurve.h"

namespace kestrel {

class AudioSource;
class RigidBody;
class SceneObject;

enum class EngineState : int { Off = 0, Starting = 1, Running = 2 };

class Engine : public AircraftAttachment {
  public:
    /// The on/off latch that each fresh press of the throttle button flips.
    bool startEngineThrottle = false;
    /// The latch as a number for a Reflected axis (the cockpit's throttle lever): 1 while latched to
    /// full power, 0 at idle. Written every frame.
    float ThrottleLatch = 0.0f;
    /// Pivot spun at the engine's speed about AnimatedPropellerPivotRotateAxis (its local frame).
    SceneObject* AnimatedPropellerPivot = nullptr;
    Vec3 AnimatedPropellerPivotRotateAxis{0, 0, 1};
    /// Propeller models shown at low and high RPM.
    SceneObject* SlowPropeller = nullptr;
    SceneObject* FastPropeller = nullptr;
    /// Above this RPM the fast model shows.
    float RPMToUseFastProp = 300.0f;
    /// RPM while starting; the zero point of the thrust and pitch ranges.
    float IdleRPM = 400.0f;
    /// Full-power RPM.
    float MaxRPM = 2800.0f;
    /// Thrust (N) at MaxRPM before the airspeed curve.
    float ForceAtMaxRPM = 4000.0f;
    /// Airspeed (knots) to the percentage (0..100) of thrust applied.
    KeyCurve PercentageForceAppliedVSAirspeedKTS;
    /// Sound pitch only: RPM added per knot of airspeed (windmilling).
    float RPMToAddPerKTOfSpeed = 10.0f;
    /// How fast CurrentRPM approaches DesiredRPM, per second.
    float RPMLerpSpeed = 1.5f;
    /// The starter sound (played once) and the running sound (looped).
    Asset<AudioClip> EngineStartClip;
    Asset<AudioClip> EngineRunClip;
    /// Playback pitch of the run sound at IdleRPM and at MaxRPM.
    float PitchAtIdleRPM = 0.5f;
    float PitchAtMaxRPM = 1.0f;

    EngineState CurrentEngineState = EngineState::Off;
    /// The last thrust force applied (N, world).
    Vec3 Thrust{0, 0, 0};
    InputController ThrottleController;
    InputController EngineStartController;
    /// Engine speed in RPM; approaches DesiredRPM every frame.
    float CurrentRPM = 0.0f;
    RigidBody* Parent = nullptr;
    float DesiredRPM = 0.0f;
    /// The sources that play the two clips, made on the engine's object at start.
    AudioSource* EngineStart = nullptr;
    AudioSource* EngineRun = nullptr;
    /// Full volume of the run sound.
    float EngineRunVolume = 0.0f;

    // What the run sound was last given (also kept without a run clip).
    float runPitch = 0.0f;
    float runVolume = 0.0f;

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;

    float GetRPM() const { return CurrentRPM; }
    void UpdateOff();
    void UpdateStarting();
    void UpdateRunning();

  private:
    bool startSoundPlaying() const;
    void checkSettings();

    bool reportedThrust_ = false;
    bool reportedCurve_ = false;
    /// The thrust curve's segment at the last airspeed; the next step's airspeed is close by.
    std::size_t thrustHint_ = 0;
};

} // namespace kestrel
