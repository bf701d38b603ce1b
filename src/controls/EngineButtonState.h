// Shows on the throttle button whether the flown aeroplane's engine is on: the button's picture takes
// OnColor or OffColor and its label (if any) OnText or OffText. The aeroplane is the one tagged
// "Player"; its engine is on while any of its engines is running.
#pragma once

#include <string>

#include "math/Color.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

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
};

} // namespace kestrel
