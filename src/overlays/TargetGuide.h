// The target guide: a small arrow that keeps the player on the route. It points at the next target
// (RouteStop order: the first one still standing after the one taken last), over the ring while the
// ring is on the screen and from the edge of the screen towards it when it is not, with the distance
// from the aeroplane beside it. It works from whatever the main camera shows, so every view has it.
//
//     {"name": "TargetGuide", "behaviours": [{"type": "TargetGuide", "arrow": "GuideArrow",
//                                             "distanceText": "GuideDistance"}]}
// The arrow picture points up when unturned; the guide turns it and moves its object's anchor.
#pragma once

#include <string>
#include <vector>

#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class RouteStop;
class ScreenImage;
class ScreenText;

class TargetGuide : public Behaviour {
  public:
    ScreenImage* arrow = nullptr;
    /// "640 m", "1.2 km"; optional.
    ScreenText* distanceText = nullptr;
    /// Distance between the arrow's centre and the screen's sides (fraction of the width) and its top
    /// and bottom (fraction of the height) when the target is off screen: inside the HUD's corner
    /// buttons, the throttle rod and the counter.
    float edgeMarginX = 0.15f;
    float edgeMarginY = 0.17f;
    /// Height (px) of the arrow's centre above the ring's centre when the ring is on the screen.
    float aboveTarget = 44.0f;

    /// The target pointed at; null when none stands (or before the first GUI pass).
    SceneObject* target() const { return target_; }
    /// Unit direction of the arrow on the screen (x right, y up); down while it sits over the ring.
    Vec2 pointing() const { return pointing_; }
    /// The ring is in front of the camera and inside the screen.
    bool targetOnScreen() const { return onScreen_; }
    /// Metres from the aeroplane ("Player"; the camera without one) to the target.
    float distance() const { return distance_; }
    // The pointing, the screen test and the distance are the arrow's layout: while the context's
    // layout goes unread they, the arrow and its label stay as they were (the target still follows
    // the route, and the arrow still shows and hides).

    /// Where the arrow stands for a target off the screen: from the screen's centre along `dir` (unit)
    /// to the ellipse that touches the sides `marginX` px in and the top and bottom `marginY` px in
    /// (pixels, origin bottom-left).
    static Vec2 edgePoint(Vec2 dir, float width, float height, float marginX, float marginY);
    /// The distance as the guide writes it: whole metres below 1 km, tenths of a kilometre above.
    static std::string distanceLabel(float metres);

    void onStart() override;
    void onGui() override;

  private:
    void followRoute();
    void show(bool visible);

    struct Stop {
        int order;
        SceneObject* object;
    };
    std::vector<Stop> stops_;
    std::uint64_t seenVersion_ = ~std::uint64_t{0};
    int lastTaken_ = 0;
    SceneObject* target_ = nullptr;
    Vec2 pointing_{0, -1};
    bool onScreen_ = false;
    float distance_ = 0.0f;
};

} // namespace kestrel
