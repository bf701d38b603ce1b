// The loading scene's picture: before its first frame it finds the object named "LoadingScreen" and
// stretches that object's screen picture over the whole screen from the picture's anchor point.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenImage;

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class loadingScreen : public Behaviour {
  public:
    /// The full-screen picture, found at start; null when the scene lacks it.
    ScreenImage* lScreen = nullptr;

    void onStart() override;
};

} // namespace kestrel
