// Sizing of full-screen pages built from screen pictures, shared by the pause page and the photo
// page, at start and again when the screen changes size. Pictures are authored in pixels of a 1280-pixel-wide
// reference screen; laid out, each keeps its aspect ratio, takes the same share of the screen's width and is
// centred on its anchor. Pictures tagged "bg" (backgrounds) cover the whole screen instead.
#pragma once

#include <utility>
#include <vector>

namespace kestrel {

class ScreenImage;
class SceneObject;

struct PageLayout {
    /// Working values of the last picture laid out (authored aspect, width on a 480 px screen, ...).
    float xval = 0.0f;
    float xdashval = 0.0f;
    float ydashval = 0.0f;
    float zval = 0.0f;

    void xfun(float buttonwidth, float buttonheight);
    void xdashfun(float buttonwidth, float pageres, float minscreen);
    void ydashfun(float minscreen, float xdashvalArg);
    void zfun();
    void buttoncalculations(float buttonwidth, float buttonheight, float pageres, float minscreen);

    /// Lays out every picture for a screen of W × H whole pixels, in order.
    void layOut(const std::vector<ScreenImage*>& pictures, int screenWidth, int screenHeight);
    /// Notes the pictures' authored sizes and the screen they are first laid out for.
    void rememberAuthored(const std::vector<ScreenImage*>& pictures, int screenWidth, int screenHeight);
    /// When the screen is no longer the one of the last layout, puts the authored sizes back (the
    /// layout reads them, so sizes would compound otherwise) and lays the pictures out again.
    void followScreen(const std::vector<ScreenImage*>& pictures, int screenWidth, int screenHeight);

    /// The pictures on the object and its active descendants, depth first.
    static std::vector<ScreenImage*> collect(const SceneObject& page);
    /// Whether the point (px) is inside the picture's on-screen rectangle; false for no picture.
    static bool pressedOn(const SceneObject* button, float x, float y);

  private:
    std::vector<std::pair<float, float>> authored_;
    int laidOutW_ = 0;
    int laidOutH_ = 0;
};

} // namespace kestrel
