// The behaviour on the root of a flyable aeroplane (the object with the rigid body). At start it
// gathers its attachments, views and engines and switches the controls on; every frame it cycles
// the views on the change-camera button and writes the readout labels. The readouts turn the
// rigid body's state into display units (knots, feet, feet per minute, degrees, RPM) on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "flight/InputController.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class AircraftAttachment;
class AircraftCamera;
class Engine;
class RigidBody;
class Scene;
class ScreenText;

class Aircraft : public Behaviour {
  public:
    bool AircraftEnabledAtStart = true;
    /// If set, InertiaTensor (principal moments, kg m^2) replaces the body's computed one at start.
    bool OverrideInertiaTensor = false;
    Vec3 InertiaTensor{0, 0, 0};
    /// Scale (0..1) on the airflow that the aircraft's own rotation makes at each wing section.
    float RollwiseDamping = 1.0f;
    InputController ChangeCameraController;

    bool AircraftEnabled = false;
    int CurrentCameraIndex = 0;
    std::vector<AircraftAttachment*> AircraftAttachments;
    std::vector<AircraftCamera*> AircraftCameras;
    std::vector<Engine*> AircraftEngines;
    ScreenText* AirspeedText = nullptr;
    ScreenText* AltitudeText = nullptr;
    ScreenText* RateOfClimbText = nullptr;

    void onStart() override;
    void onFrame() override;

    /// Switches every attachment's Controllable and makes only the first view active (or none).
    void EnableControl(bool enable);

    /// |velocity| in knots (readout factor 1.94).
    float GetAirspeedKnots() const;
    /// World height in feet (readout factor 3.28) above the world's zero height.
    float GetAltitude() const;
    float GetAltitudeThousandsFeet() const;
    float GetAltitudeHundredsFeet() const;
    /// Vertical speed in feet per minute; positive when climbing.
    float GetRateOfClimbFPM() const;
    /// World yaw, degrees in [0, 360).
    float GetHeadingDegrees() const;
    /// Roll relative to the parent, degrees in [0, 360).
    float GetBankDegrees() const;
    /// CurrentRPM of the engine at the (clamped) index; 0 without engines.
    float GetEngineRPM(int engineIndex) const;
    float GetEngineRPM() const { return GetEngineRPM(0); }

    /// The rigid body on the aircraft's object, or null.
    RigidBody* body() const;

  private:
    void updateLabels();
    /// Marks which of AircraftEngines are still below the aircraft (an engine destroyed or moved away
    /// since start reads 0). Looked up again only when the list or the scene's shape has changed.
    void checkEngines() const;

    mutable std::vector<Engine*> checkedEngines_;
    mutable std::vector<bool> engineHere_;
    mutable const Scene* checkedScene_ = nullptr;
    mutable std::uint64_t checkedVersion_ = 0;
};

} // namespace kestrel
