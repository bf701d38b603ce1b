// The photo button of a level: a press on its picture while the game runs opens a fresh photo page
// (a new instance of the page's prefab, so every opening runs the page's timeline and captures anew);
// a press on the page's next button closes it again, one on its share button ("Fb") saves a copy of
// the screen to share ("Screenshot_new.jpg", through saveScreenshot). The "Photo" input (F12, gamepad
// Back) opens and closes the page as the buttons do, and "Pause" (Escape, a phone's back key) closes
// an open page. The page covers the level: presses on it reach only its own buttons.
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class PhotoPageOpener : public Behaviour {
  public:
    /// The photo page's prefab, relative to the assets folder.
    std::string Page = "prefabs/overlays/photo-page.json";

    void onFrame() override;
    bool pageOpen() const { return page_ != nullptr && !page_->destroyed(); }
    SceneObject* page() const { return pageOpen() ? page_ : nullptr; }
    /// Opens a fresh page, unless one is open or the game is frozen (a frozen game would never reach
    /// the capture); true if a page opened.
    bool open();
    /// The next button: closes the page.
    void close();
    /// The share button: a copy of the screen to share.
    void share();

  private:
    SceneObject* page_ = nullptr;
};

/// A button of the photo page: a press on its picture (which takes presses) runs `Action` ("close"
/// or "share") on the opener that spawned the page.
class PhotoPageButton : public Behaviour {
  public:
    std::string Action;
    void onPressed() override;
};

} // namespace kestrel
