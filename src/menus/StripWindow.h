// A window onto a sliding strip of buttons (the three-dimensional menu's level tiles): children whose
// centre lies inside the window keep their size, those sliding out shrink to nothing over one fade
// width and are switched off (so they can be neither seen past the screen's edge nor pressed), and
// those sliding in grow back. Distances are along the strip object's local x axis, in its local units.
#pragma once

#include <vector>

#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class StripWindow : public Behaviour {
  public:
    /// Local x of the window's middle.
    float centre = 0.0f;
    /// Children whose centre lies within this distance of the middle show at full size.
    float halfWidth = 2.5f;
    /// Past halfWidth a child shrinks linearly to nothing over this distance.
    float fade = 0.8f;

    void onStart() override;
    void onFrame() override;
    /// Applies the window to the children's current positions.
    void apply();

  private:
    std::vector<Vec3> fullScale_; // each child's scale as loaded
};

} // namespace kestrel
