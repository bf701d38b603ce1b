// The pause page of a level, drawn from screen pictures: a press on the pause button slides the upper
// and lower panels in from outside the screen and freezes the game one second later (time scale 0);
// close slides them out and resumes at once; retry and home leave the level with the time scale back
// at 1. At start every picture of the page is sized for the screen. In level 1 the page opens frozen
// and its pause button does nothing (the help popup holds the level).
#pragma once

#include <vector>

#include "math/Vec2.h"
#include "overlays/PageLayout.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenImage;

class PausePages : public Behaviour, public PageLayout {
  public:
    SceneObject* pauseup = nullptr;
    SceneObject* pausedown = nullptr;
    std::vector<ScreenImage*> allscreens;
    /// Height markers (world y): the lower panel hidden and shown, the upper panel hidden and shown.
    SceneObject* downdownposs = nullptr;
    SceneObject* downmainposs = nullptr;
    SceneObject* upupposs = nullptr;
    SceneObject* upmainposs = nullptr;
    SceneObject* pausePageBtn = nullptr;
    SceneObject* retryBtn = nullptr;
    SceneObject* homeBtn = nullptr;
    SceneObject* closeBtn = nullptr;
    /// Set at start in level 1; the pause button is ignored while it is set.
    bool lvlhelp = false;

    void onStart() override;
    void onFrame() override;

    void resolutionIndependent();
    /// One press at `position` (screen pixels, origin bottom-left).
    void ButtonsFuntionality(Vec2 position);
    /// Freezes the game one second of game time after the panels start sliding in.
    Sequence forpause();

  private:
    void slide(SceneObject* panel, SceneObject* marker);
};

} // namespace kestrel
