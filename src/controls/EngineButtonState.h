// Shows on the throttle button whether the flown aeroplane's engine is on: the button's picture takes
// OnColor or OffColor and its label (if any) OnText or OffText. The aeroplane is the one tagged
// "Player"; its engine is on while any of its engines is running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/Color.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Engine;
class Scene;
class SceneObject;
class ScreenText;

class EngineButtonState : public Behaviour {
  public:
    Color OnColor{0.6f, 1.0f, 0.6f, 1.0f};
    Color OffColor{1.0f, 1.0f, 1.0f, 0.7f};
    /// A label beside the button; none for no text.
    ScreenText* Label = nullptr;
    std::string OnText = "ENGINE ON";
    std::string OffText = "ENGINE OFF";

    void onFrame() override;
    bool engineOn() const;

  private:
    // The aeroplane's engines, live or not, found again only when the aeroplane or the tree changes.
    mutable const Scene* seenScene_ = nullptr;
    mutable const SceneObject* seenPlane_ = nullptr;
    mutable std::uint64_t seenVersion_ = 0;
    mutable std::vector<Engine*> engines_;
};

} // namespace kestrel
