// The photo button of a level: a press on its picture while the game runs opens a fresh photo page
// (a new instance of the page's prefab, so every opening runs the page's timeline and captures anew);
// a press on the page's next button closes it again, one on its share button ("Fb") saves a copy of
// the screen to share ("Screenshot_new.jpg", through saveScreenshot).
#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class PhotoPageOpener : public Behaviour {
  public:
    /// The photo page's prefab, relative to the assets folder.
    std::string Page = "prefabs/overlays/photo-page.json";

    void onFrame() override;
    bool pageOpen() const { return page_ != nullptr; }

  private:
    SceneObject* page_ = nullptr;
};

} // namespace kestrel
