// A keyboard shortcut for trying scenes: the digit keys 1 to 5 of the main keyboard's top row load
// the scenes at build-list positions 0 to 4. Only the first of those keys that went down in a frame
// counts, in the order 1, 2, 3, 4, 5.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class LoadSceneFromInput : public Behaviour {
  public:
    void onFrame() override;
};

} // namespace kestrel
