/*
 * Sizes a page's pictures to the screen and tests presses on them. layOut overwrites the very
 * sizes it works from, so rememberAuthored has to run before the first layOut; followScreen can
 * then put the authored sizes back and lay out afresh when the screen changes. These calls need
 * the same pictures in the same order.
 */
#include "overlays/PageLayout.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

void PageLayout::xfun(float buttonwidth, float buttonheight) {
    xval = buttonwidth / buttonheight;
}

void PageLayout::xdashfun(float buttonwidth, float pageres, float minscreen) {
    xdashval = buttonwidth * minscreen / pageres;
}

void PageLayout::ydashfun(float minscreen, float xdashvalArg) {
    ydashval = minscreen / xdashvalArg;
}

void PageLayout::zfun() {
    zval = xval * ydashval;
}

// The order matters, as each step reads results of earlier ones. For a 256 by 128 button with
// pageres 1280 and minscreen 480, xval is 2, xdashval 96, ydashval 5 and zval 10.
void PageLayout::buttoncalculations(float buttonwidth, float buttonheight, float pageres, float minscreen) {
    xfun(buttonwidth, buttonheight);
    xdashfun(buttonwidth, pageres, minscreen);
    ydashfun(minscreen, xdashval);
    zfun();
}

void PageLayout::layOut(const std::vector<ScreenImage*>& pictures, int screenWidth, int screenHeight) {
    const float w = static_cast<float>(screenWidth);
    for (ScreenImage* picture : pictures) {
        if (picture->object().compareTag("bg")) {
            // Halves truncate toward zero on the negated value: 1081 gives -540.
            picture->pixelInset = {static_cast<float>(-screenWidth / 2),
                                   static_cast<float>(-screenHeight / 2), w,
                                   static_cast<float>(screenHeight)};
            continue;
        }
        const float w0 = picture->pixelInset.width;
        const float h0 = picture->pixelInset.height;
        // Both sizes are divisors and must not be zero. The result is the authored size times
        // screen width over 1280, centred on the origin: 256 by 128 on a 1920 wide screen becomes
        // 384 by 192 at -192, -96. Screen height plays no part.
        xval = w0 / h0;
        xdashval = w0 * 480.0f / 1280.0f;
        ydashval = 480.0f / xdashval;
        zval = ydashval * xval;
        picture->pixelInset = {(w / ydashval) * -0.5f, (w / zval) * -0.5f, w / ydashval, w / zval};
    }
}

void PageLayout::rememberAuthored(const std::vector<ScreenImage*>& pictures, int screenWidth,
                                  int screenHeight) {
    authored_.clear();
    // Only width and height are kept, because layOut works out the offsets again.
    for (const ScreenImage* picture : pictures)
        authored_.emplace_back(picture->pixelInset.width, picture->pixelInset.height);
    laidOutW_ = screenWidth;
    laidOutH_ = screenHeight;
}

void PageLayout::followScreen(const std::vector<ScreenImage*>& pictures, int screenWidth, int screenHeight) {
    // Nothing is done until the size differs from the last one recorded, so this can be called
    // each frame.
    if (screenWidth == laidOutW_ && screenHeight == laidOutH_) return;
    // Restoring comes before layOut, which would otherwise scale sizes that were already scaled.
    for (std::size_t i = 0; i < pictures.size() && i < authored_.size(); ++i) {
        pictures[i]->pixelInset.width = authored_[i].first;
        pictures[i]->pixelInset.height = authored_[i].second;
    }
    laidOutW_ = screenWidth;
    laidOutH_ = screenHeight;
    layOut(pictures, screenWidth, screenHeight);
}

std::vector<ScreenImage*> PageLayout::collect(const SceneObject& page) {
    return page.getBehavioursInChildren<ScreenImage>();
}

// A null button, or one without a picture, counts as not pressed.
bool PageLayout::pressedOn(const SceneObject* button, float x, float y) {
    if (!button) return false;
    const ScreenImage* picture = button->getBehaviour<ScreenImage>();
    return picture && picture->hitTest({x, y});
}

} // namespace kestrel
