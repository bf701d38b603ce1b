/*
 * Sizes the HUD pictures from the screen and lets the pointer drag the gearBox knob up and down
 * between two bounds. onLoad settles the bounds, onStart finds the pictures and lays them out, and
 * onFrame lays them out again after a change of screen size before it handles the drag, so bounds,
 * knob and pointer are compared in the same pixels. Speedcontrols stands apart and only looks up
 * and logs a slider.
 */
#include "controls/MobileControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/UiSlider.h"

namespace kestrel {

// std::to_chars writes the shortest text that reads back as the same float and adds no terminator,
// so the string is built from the end pointer.
std::string floatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

int MobileControls::screenWidth() const {
    const Screen& s = context().screen;
    return s.width();
}

int MobileControls::screenHeight() const {
    const Screen& s = context().screen;
    return s.height();
}

void MobileControls::onLoad() {
    const float h = static_cast<float>(screenHeight());
    // NaN marks a bound that was not given. This test must come before the defaults are filled in,
    // or both would look given. At a height of 1080 the defaults are 864 and 561.6.
    boundsFromData_ = !std::isnan(topBoundary) && !std::isnan(bottomBoundary);
    if (std::isnan(topBoundary)) topBoundary = h * 0.8f;
    if (std::isnan(bottomBoundary)) bottomBoundary = h * 0.52f;
}

ScreenImage* MobileControls::findPicture(const char* name) {
    SceneObject* o = context().scenes.find(name);
    ScreenImage* image = o ? o->getBehaviour<ScreenImage>() : nullptr;
    if (!image) {
        // A HUD without one of its pictures still flies; the missing control is simply not there.
        log::error(std::string("MobileControls: no screen picture named \"") + name + "\" in the scene");
    }
    return image;
}

void MobileControls::onStart() {
    // Paired with kButtonNames by index, so both must keep the same order.
    ScreenImage** buttons[7] = {&accelerationBtn, &upBtn,   &leftBtn,      &rightBtn,
                                &breakBtn,        &downBtn, &cameraViewBtn};
    for (int i = 0; i < 7; ++i)
        *buttons[i] = findPicture(kButtonNames[i]);
    gearRodKey = findPicture("GearRodKey");
    gearBox = findPicture("GearBox");
    layOut(screenWidth(), screenHeight(), false);
}

void MobileControls::layOut(int w, int h, bool resized) {
    // Integer division drops the fraction: a width of 1900 gives 126, not 126.67.
    const float button = static_cast<float>(w / 15);
    for (ScreenImage* b : {accelerationBtn, upBtn, leftBtn, rightBtn, breakBtn, downBtn, cameraViewBtn})
        if (b) b->pixelInset = {0.0f, 0.0f, button, button};
    if (gearRodKey)
        gearRodKey->pixelInset = {0.0f, 0.0f, static_cast<float>(w / 25), static_cast<float>(w / 5)};
    if (gearBox) {
        float y = static_cast<float>(h) * 0.67f;
        if (resized) {
            // The knob keeps its place along the rod: the same share of the way between the bounds.
            const float span = topBoundary - bottomBoundary;
            // Must be taken before the bounds are replaced. With bounds 561.6 and 864, a knob at
            // 712.8 has share 0.5; at a new height of 720 the bounds become 374.4 and 576, and the
            // knob lands at 475.2. Equal bounds give share 0 instead of a division by zero.
            const float share = span != 0.0f ? (gearBox->pixelInset.y - bottomBoundary) / span : 0.0f;
            if (!boundsFromData_) {
                topBoundary = static_cast<float>(h) * 0.8f;
                bottomBoundary = static_cast<float>(h) * 0.52f;
            }
            y = bottomBoundary + share * (topBoundary - bottomBoundary);
            // Restarts the drag from the present pointer position, so a resize in mid-drag is not
            // taken for pointer movement.
            y_init = context().input.pointerPosition().y;
        }
        gearBox->pixelInset = {static_cast<float>(w) * 0.888f, y, static_cast<float>(w / 40),
                               static_cast<float>(w / 70)};
        if (!boundsFromData_) keepKnobOnRod();
    }
    laidOutW_ = w;
    laidOutH_ = h;
}

void MobileControls::keepKnobOnRod() {
    // On a screen squarer than 16:9 the rod (a fifth of the width tall) is shorter than the knob's
    // travel (0.52 to 0.8 of the height): the bounds shrink to the rod, so the knob never leaves it.
    // Only for a knob that runs along the rod (its column crosses the rod's).
    if (!gearRodKey) return;
    // The rectangles are read after layOut has set both insets, so they describe the new sizes.
    // The caller has already checked gearBox for null.
    const PixelRect rod = gearRodKey->screenRect();
    const PixelRect knob = gearBox->screenRect();
    if (knob.x + knob.width <= rod.x || knob.x >= rod.x + rod.width) return;
    topBoundary = std::min(topBoundary, rod.y + rod.height - knob.height);
    bottomBoundary = std::max(bottomBoundary, rod.y);
    gearBox->pixelInset.y = std::clamp(gearBox->pixelInset.y, bottomBoundary, topBoundary);
}

void MobileControls::onFrame() {
    const int w = screenWidth();
    const int h = screenHeight();
    if (w != laidOutW_ || h != laidOutH_) layOut(w, h, true);
    const Input& input = context().input;
    if (!gearBox) return;
    const float knobW = static_cast<float>(w / 40);
    const float knobH = static_cast<float>(w / 70);

    // Grab: tested every frame while held, so a press that slides onto the knob grabs it on arrival.
    if (input.pointerHeld()) {
        const Vec2 p = input.pointerPosition();
        // temp lets the grab happen once per press. The pointer may then leave the knob and the
        // drag goes on until release.
        if (gearBox->screenRect().contains(p) && !temp) {
            mouseHold = true;
            y_init = p.y;
            temp = true;
        }
    }
    if (input.pointerUp()) {
        mouseHold = false;
        temp = false;
        return;
    }
    if (!mouseHold) return;

    const float y = input.pointerPosition().y;
    // y_init holds the pointer height of the previous frame, so y_diff is one frame's movement.
    // The knob follows at nine tenths of it: 20 pixels of pointer move it 18.
    y_diff = y - y_init;
    y_init = y;
    gearBox->pixelInset = {static_cast<float>(w) * 0.888f, gearBox->pixelInset.y + y_diff * 0.9f, knobW,
                           knobH};
    log::info("screenHeight " + std::to_string(h) + "pixins: " + floatText(gearBox->pixelInset.y));
    // Only the knob is held at the bound; y_init keeps following the pointer. When the pointer
    // turns back after overshooting, the knob therefore leaves the bound at once.
    if (gearBox->pixelInset.y > topBoundary) {
        y_diff = 0.0f;
        gearBox->pixelInset = {gearBox->pixelInset.x, topBoundary, knobW, knobH};
    }
    if (gearBox->pixelInset.y < bottomBoundary) {
        y_diff = 0.0f;
        gearBox->pixelInset = {gearBox->pixelInset.x, bottomBoundary, knobW, knobH};
    }
}

// The log describes the slider held before this call; the lookup then refreshes bar for the next
// one.
void Speedcontrols::scrollbarcontrol() {
    log::info("barvalue...." + (bar ? bar->describe() : std::string()));
    bar = object().getBehaviour<UiSlider>();
}

KESTREL_BEHAVIOUR(MobileControls, "MobileControls", [](auto& t) {
    t.field("accelerationBtn", &MobileControls::accelerationBtn);
    t.field("upBtn", &MobileControls::upBtn);
    t.field("leftBtn", &MobileControls::leftBtn);
    t.field("rightBtn", &MobileControls::rightBtn);
    t.field("downBtn", &MobileControls::downBtn);
    t.field("breakBtn", &MobileControls::breakBtn);
    t.field("cameraViewBtn", &MobileControls::cameraViewBtn);
    t.field("gearBox", &MobileControls::gearBox);
    t.field("gearRodKey", &MobileControls::gearRodKey);
    t.field("y_init", &MobileControls::y_init);
    t.field("y_diff", &MobileControls::y_diff);
    t.field("mouseHold", &MobileControls::mouseHold);
    t.field("temp", &MobileControls::temp);
    t.field("topBoundary", &MobileControls::topBoundary);
    t.field("bottomBoundary", &MobileControls::bottomBoundary);
});

KESTREL_BEHAVIOUR(Speedcontrols, "Speedcontrols", [](auto& t) {
    t.field("bar", &Speedcontrols::bar);
    t.op("scrollbarcontrol", &Speedcontrols::scrollbarcontrol);
});

} // namespace kestrel
