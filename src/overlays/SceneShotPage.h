// The photo page: a full-screen page that shows the current level's background picture, slides its
// upper and lower panels in, spins two fan pictures, scrolls a sky texture and, 1.3 s of game time
// after it starts, captures the whole screen into "KestrelScreenshot.jpg" in the data folder.
// saveScreenshot captures the screen into its own file as soon as it starts.
#pragma once

#include <string>
#include <vector>

#include "math/Vec2.h"
#include "overlays/PageLayout.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenImage;

class SceneShotPage : public Behaviour, public PageLayout {
  public:
    SceneObject* menuup = nullptr;
    SceneObject* menudown = nullptr;
    std::vector<ScreenImage*> allscreens;
    /// The sky ("Plane") whose texture scrolls: a surface's material, or else a screen picture.
    SceneObject* menuSky1 = nullptr;
    /// Sky scroll speed, texture-offset units per second.
    float movementSpeed = 10.0f;
    SceneObject* left_fan = nullptr;
    SceneObject* right_fan = nullptr;
    SceneObject* downdownposs = nullptr;
    SceneObject* downmainposs = nullptr;
    SceneObject* upupposs = nullptr;
    SceneObject* upmainposs = nullptr;
    SceneObject* nextBtn = nullptr;
    /// One background per level, "MainBg1" ... "MainBg10".
    SceneObject* mainBg[10] = {};
    /// Raised 0.1 s of game time after start.
    bool countactive = false;
    /// The captured image file, in the data folder.
    static inline std::string fileName = "KestrelScreenshot.jpg";

    void onStart() override;
    void onFrame() override;

    void resolutionIndependent();
    /// Hides every level background.
    void VisiblelityBgs();
    /// The page's press handler: it reads the next and "Fb" buttons but acts on neither.
    void ButtonsFuntionality(Vec2 position);
    Sequence forscore();
    Sequence forscreenshot();
};

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class saveScreenshot : public Behaviour {
  public:
    /// The picture-saved notice, hidden at start.
    ScreenImage* picSave = nullptr;
    std::string fileName = "Screenshot_new.jpg";
    static inline std::string screenshotFilename = "screenshotName.jpg";

    void onStart() override;
};

} // namespace kestrel
