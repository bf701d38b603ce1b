#include "controls/MobileControls.h"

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

std::string floatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

int MobileControls::screenWidth() const {
    const Screen* s = context().screen;
    return s ? s->width() : 1280;
}

int MobileControls::screenHeight() const {
    const Screen* s = context().screen;
    return s ? s->height() : 720;
}

void MobileControls::onLoad() {
    // Fixed for the life of the scene: a later change of screen size is not followed.
    const float h = static_cast<float>(screenHeight());
    if (std::isnan(topBoundary)) topBoundary = h * 0.8f;
    if (std::isnan(bottomBoundary)) bottomBoundary = h * 0.52f;
}

ScreenImage* MobileControls::findPicture(const char* name) {
    SceneObject* o = context().scenes ? context().scenes->find(name) : nullptr;
    ScreenImage* image = o ? o->getBehaviour<ScreenImage>() : nullptr;
    if (!image) {
        // A HUD without one of its pictures still flies; the missing control is simply not there.
        log::error(std::string("MobileControls: no screen picture named \"") + name + "\" in the scene");
    }
    return image;
}

void MobileControls::onStart() {
    const int w = screenWidth();
    const int h = screenHeight();
    const float button = static_cast<float>(w / 15);
    ScreenImage** buttons[7] = {&accelerationBtn, &upBtn,   &leftBtn,      &rightBtn,
                                &breakBtn,        &downBtn, &cameraViewBtn};
    for (int i = 0; i < 7; ++i) {
        *buttons[i] = findPicture(kButtonNames[i]);
        if (*buttons[i]) (*buttons[i])->pixelInset = {0.0f, 0.0f, button, button};
    }
    gearRodKey = findPicture("GearRodKey");
    if (gearRodKey)
        gearRodKey->pixelInset = {0.0f, 0.0f, static_cast<float>(w / 25), static_cast<float>(w / 5)};
    gearBox = findPicture("GearBox");
    if (gearBox) {
        gearBox->pixelInset = {static_cast<float>(w) * 0.888f, static_cast<float>(h) * 0.67f,
                               static_cast<float>(w / 40), static_cast<float>(w / 70)};
    }
}

void MobileControls::onFrame() {
    const Input* input = context().input;
    if (!input || !gearBox) return;
    const int w = screenWidth();
    const int h = screenHeight();
    const float knobW = static_cast<float>(w / 40);
    const float knobH = static_cast<float>(w / 70);

    // Grab: tested every frame while held, so a press that slides onto the knob grabs it on arrival.
    if (input->pointerHeld()) {
        const Vec2 p = input->pointerPosition();
        if (gearBox->screenRect().contains(p) && !temp) {
            mouseHold = true;
            y_init = p.y;
            temp = true;
        }
    }
    if (input->pointerUp()) {
        mouseHold = false;
        temp = false;
        return;
    }
    if (!mouseHold) return;

    const float y = input->pointerPosition().y;
    y_diff = y - y_init;
    y_init = y;
    gearBox->pixelInset = {static_cast<float>(w) * 0.888f, gearBox->pixelInset.y + y_diff * 0.9f, knobW,
                           knobH};
    log::info("screenHeight " + std::to_string(h) + "pixins: " + floatText(gearBox->pixelInset.y));
    if (gearBox->pixelInset.y > topBoundary) {
        y_diff = 0.0f;
        gearBox->pixelInset = {gearBox->pixelInset.x, topBoundary, knobW, knobH};
    }
    if (gearBox->pixelInset.y < bottomBoundary) {
        y_diff = 0.0f;
        gearBox->pixelInset = {gearBox->pixelInset.x, bottomBoundary, knobW, knobH};
    }
}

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
