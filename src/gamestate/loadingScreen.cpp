/*
 * Fits the loading picture to the screen size read once at start; a later change of size is not
 * followed here.
 */
#include "gamestate/loadingScreen.h"

#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

void loadingScreen::onStart() {
    SceneObject* holder = object().scene()->find("LoadingScreen");
    // A missing object and a missing ScreenImage both leave lScreen null, so one check covers
    // both.
    lScreen = holder ? holder->getBehaviour<ScreenImage>() : nullptr;
    if (!lScreen) {
        log::warning("loadingScreen: no active object \"LoadingScreen\" with a ScreenImage in scene \"" +
                     object().scene()->name() + "\"");
        return;
    }
    const Screen& screen = context().screen;
    const int width = screen.width();
    const int height = screen.height();
    // A 1920 by 1080 screen gives the rectangle 0, 0, 1920, 1080.
    lScreen->pixelInset = PixelRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

KESTREL_BEHAVIOUR(loadingScreen, "loadingScreen", [](auto&) {});

} // namespace kestrel
