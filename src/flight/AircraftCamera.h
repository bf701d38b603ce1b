// Base of the aircraft's views. The aircraft activates one view at a time through
// SetCameraActive; the views decide what activation does in their hooks.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class AircraftCamera : public Behaviour {
  public:
    /// Stores the flag and runs OnCameraEnabled or OnCameraDisabled, only when the flag changes.
    void SetCameraActive(bool active) {
        if (CameraActive == active) return;
        CameraActive = active;
        if (active)
            OnCameraEnabled();
        else
            OnCameraDisabled();
    }
    bool cameraActive() const { return CameraActive; }

  protected:
    virtual void OnCameraEnabled() {}
    virtual void OnCameraDisabled() {}

    /// True while this view is the aircraft's current view.
    bool CameraActive = false;
};

} // namespace kestrel
