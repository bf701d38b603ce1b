// A development aid for scenes with several cameras: a key passes the "MainCamera" tag from one
// camera object to the next in a list, so the renderer draws through that one.
#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ViewSwitchKey : public Behaviour {
  public:
    /// The camera objects, in switching order.
    std::vector<SceneObject*> views;

    void onFrame() override;
};

} // namespace kestrel
