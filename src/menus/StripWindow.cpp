/*
 * Rescales the strip's children each frame from their current positions, measured against the
 * scales captured at start, so whatever slides the strip needs no link to this code.
 */
#include "menus/StripWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"

namespace kestrel {

void StripWindow::onStart() {
    fullScale_.clear();
    for (SceneObject* child : object().children())
        fullScale_.push_back(child->transform().localScale());
    apply();
}

void StripWindow::onFrame() {
    apply();
}

void StripWindow::apply() {
    const auto& children = object().children();
    // Scales pair with children by index, so a child added at the end after start has no stored
    // scale and is left alone.
    for (size_t i = 0; i < children.size() && i < fullScale_.size(); ++i) {
        Transform& t = children[i]->transform();
        // Negative inside the window. With centre 0, halfWidth 2.5 and fade 0.8, a child at x 2.9
        // is 0.4 outside and gets k 0.5; from 3.3 on it gets 0 and is switched off.
        const float outside = std::abs(t.localPosition().x - centre) - halfWidth;
        const float k =
            fade > 0 ? std::clamp(1.0f - outside / fade, 0.0f, 1.0f) : (outside <= 0 ? 1.0f : 0.0f);
        children[i]->setActive(k > 0.0f);
        // Multiplies the stored scale, not the current one: otherwise the shrinking would compound
        // frame by frame and a child at zero could not grow back.
        t.setLocalScale(fullScale_[i] * k);
    }
}

KESTREL_BEHAVIOUR(StripWindow, "StripWindow", [](auto& t) {
    t.field("centre", &StripWindow::centre);
    t.field("halfWidth", &StripWindow::halfWidth);
    t.field("fade", &StripWindow::fade);
});

} // namespace kestrel
