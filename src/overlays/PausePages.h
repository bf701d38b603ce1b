// The pause page of a level, drawn from screen pictures: a press on the pause button slides the upper
// and lower panels in from outside the screen and freezes the game one second later (time scale 0);
// close slides them out and resumes at once; retry and home leave the level with the time scale back
// at 1. At start, and again whenever the screen changes size, every picture of the page is sized for
// the screen. The "Pause" input (Escape, P, gamepad Start; a phone's back key arrives as Escape)
// opens and closes the page as its buttons do. In level 1 the page opens frozen and its pause button
// does nothing until the help popup is closed (helpnew clears lvlhelp).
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
    /// Set at start in level 1; the pause button is ignored while it is set. Closing the level-1 help
    /// popup clears it, so the level can be paused and left like every other.
    bool lvlhelp = false;

    void onStart() override;
    void onFrame() override;

    void resolutionIndependent();
    /// One press at `position` (screen pixels, origin bottom-left).
    void ButtonsFuntionality(Vec2 position);
    /// Freezes the game one second of game time after the panels start sliding in.
    Sequence forpause();

    /// What the page's buttons do, for the keys and the stuck prompt too.
    void pause();
    void resume();
    void retry();
    void home();
    /// The panels are in or on their way in (paused or about to be).
    bool isOpen() const { return open_; }

  private:
    void slide(SceneObject* panel, SceneObject* marker);
    bool photoPageOpen() const;

    bool open_ = false;
};

} // namespace kestrel
