// A button of the flat menus and result screens: a three-dimensional object with a collider. A press
// makes it pulse; when the 0.2 s pulse ends, btnfun acts by the button object's own name (load a
// scene, ask for an ad, slide a strip, leave the level-complete screen). A second press during the
// pulse issues an identical pulse, which the Tweener drops, so a double tap acts once.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class Onbtnclick : public Behaviour {
  public:
    /// Seconds of the press pulse (and so the delay of the action).
    static constexpr float kPulseSeconds = 0.2f;

    /// The button's own object name, stored at the first press.
    std::string btn;

    void onPressed() override;
    /// The button's action, by btn; other names do nothing.
    void btnfun();
};

} // namespace kestrel
