// The loading scene's forwarder. A caller stores the destination in Loading::levelName and loads
// "Loading"; when the Loading object is loaded it schedules loadlvl 0.2 s of game time later, which
// loads the destination (a time scale of 0 holds the forward). levelName is never cleared. A forward
// that fails (a level whose files cannot be loaded) goes back to "Menu" a few seconds later.
//   Loading::levelName = "TruckSelection";
//   context().scenes.load("Loading");
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class Loading : public Behaviour {
  public:
    /// Scene the loading scene forwards to; empty at process start.
    static inline std::string levelName;
    /// Game seconds between the loading scene's load and the forward.
    static constexpr float kForwardDelay = 0.2f;

    /// Real seconds the loading scene stays after its forward failed (the engine shows why on the
    /// screen meanwhile) before it goes back to "Menu".
    static constexpr float kFailedForwardSeconds = 3.0f;

    void onLoad() override;
    void onFrame() override;
    /// Loads the scene named by levelName (by name, without regard to case).
    void loadlvl();

  private:
    bool forwarded_ = false;
    int failuresBeforeForward_ = 0;
    float backToMenuIn_ = -1.0f;
};

} // namespace kestrel
