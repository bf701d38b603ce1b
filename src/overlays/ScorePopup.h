// The "+100" beside the target counter: whenever the level score goes up, this text shows the gain,
// rises from the counter and fades out on game time (a paused game holds it). It sits on its own
// ScreenText and places itself from the counter's anchor each GUI pass, so it follows the counter
// wherever the HUD puts it.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenText;

class ScorePopup : public Behaviour {
  public:
    /// The counter it rises from; without one it rises from its own object's place.
    ScreenText* counter = nullptr;
    /// Pixels from the counter's anchor to where the text starts (left of and below it: the right
    /// of the counter holds the level's clock).
    float startX = -46.0f;
    float startY = -30.0f;
    /// Pixels it climbs over its life.
    float rise = 34.0f;
    /// Game seconds from appearing to gone.
    float duration = 1.2f;

    /// Seconds since the last gain, or a negative value while nothing shows.
    float age() const { return age_; }

    void onStart() override;
    void onGui() override;

  private:
    ScreenText* text_ = nullptr;
    int lastScore_ = 0;
    float age_ = -1.0f;
};

} // namespace kestrel
