// Lets on-screen pictures drive a named input axis and button, so the controls that read the input
// settings answer to the keyboard, a gamepad and the screen at once. While the mouse or any finger is
// on `positive` the axis is pushed to +1 (on `negative`, to -1), easing like a key; while one is on
// `button` the named button is held. Each pair of pictures needs its own ScreenControlInput, since
// one on-screen value is kept per name.
//
//     {"type": "ScreenControlInput", "axisName": "Pitch", "positive": "UpKey", "negative": "DownKey"}
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenImage;

class ScreenControlInput : public Behaviour {
  public:
    /// The axis of the input settings fed by `positive` and `negative`; empty for none.
    std::string axisName;
    ScreenImage* positive = nullptr;
    ScreenImage* negative = nullptr;
    /// The button (or axis read as a button) held while `button` is touched; empty for none.
    std::string buttonName;
    ScreenImage* button = nullptr;

    void onFrame() override;
    /// Lets go, so that a hidden control does not leave its axis deflected.
    void onDisable() override;

  private:
    bool touched(const ScreenImage* picture) const;
};

} // namespace kestrel
