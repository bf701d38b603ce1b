/*
 * Turns pointer movement into a slider value and draws the result as three flat quads. Each frame
 * the pointer state goes through pointer(), which maps the position along the track to a value,
 * hands it to setValue() and calls the named operation only if the value really changed. A value
 * set directly through setValue() calls no operation, so code can move the slider without setting
 * off its listeners.
 */
#include "platform/ui/UiSlider.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

bool UiSlider::setValue(float v) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN must be stopped here: it would pass through the clamp and compare unequal to everything,
    // so it would be stored and reported as a change on every call.
    if (!std::isfinite(v)) return false;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value) return false;
    value = v;
    return true;
}

float UiSlider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // Works for a reversed range too: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

PixelRect UiSlider::screenRect() const {
    const Vec3 p = transform().position();
    const float w = static_cast<float>(context().screen.width());
    const float h = static_cast<float>(context().screen.height());
    return {p.x * w + rect.x, p.y * h + rect.y, rect.width, rect.height};
}

void UiSlider::pointer(Vec2 pos, bool held, bool wentDown) {
    const PixelRect r = screenRect();
    // Only the press is tested against the rectangle, so a drag goes on when the pointer slides
    // off it. The same call then moves the value to the pressed point.
    if (wentDown && r.contains(pos)) dragging_ = true;
    if (!held) {
        dragging_ = false;
        return;
    }
    if (!dragging_ || r.width <= 0) return;
    // With the left edge at 100 and a width of 200, a pointer at 150 gives t = 0.25, which is 2.5
    // in a range of 0 to 10.
    const float t = std::clamp((pos.x - r.x) / r.width, 0.0f, 1.0f);
    if (setValue(minValue + t * (maxValue - minValue)) && !onValueChanged.empty()) {
        SceneObject& o = target ? *target : object();
        // The operation gets no argument, so a handler has to read the new value from the slider.
        for (const auto& b : o.behaviours())
            callOperation(*b, onValueChanged);
    }
}

void UiSlider::onFrame() {
    const Input& in = context().input;
    pointer(in.pointerPosition(), in.pointerHeld(), in.pointerDown());
}

std::string UiSlider::describe() const {
    std::ostringstream s;
    s << object().name() << " (slider value " << value << ")";
    return s.str();
}

void UiSlider::submit(FrameBuilder& b) {
    const Vec3 p = transform().position();
    const PixelRect r{p.x * b.screenWidth + rect.x, p.y * b.screenHeight + rect.y, rect.width, rect.height};
    if (r.width <= 0 || r.height <= 0) return;
    const float trackH = std::max(2.0f, r.height * 0.3f);
    const float ty = r.y + (r.height - trackH) * 0.5f;
    const float fillW = r.width * normalizedValue();
    const float handleW = std::max(6.0f, r.height * 0.6f);
    auto quad = [](float x, float y, float w, float h, Color c) {
        OverlayQuad q;
        q.x = x;
        q.y = y;
        q.w = w;
        q.h = h;
        q.color = c;
        return q;
    };
    const OverlayQuad track = quad(r.x, ty, r.width, trackH, trackColor);
    const OverlayQuad fill = quad(r.x, ty, fillW, trackH, fillColor);
    // Centred on the end of the fill, so at either end of the track half the handle sticks out: a
    // height of 24 gives a width of 14.4 and an overhang of 7.2 px.
    const OverlayQuad handle = quad(r.x + fillW - handleW * 0.5f, r.y, handleW, r.height, handleColor);
    b.addOverlay(p.z, {track, fill, handle});
}

KESTREL_BEHAVIOUR(UiSlider, "UiSlider", [](auto& t) {
    t.field("value", &UiSlider::value);
    t.field("minValue", &UiSlider::minValue);
    t.field("maxValue", &UiSlider::maxValue);
    t.field("wholeNumbers", &UiSlider::wholeNumbers);
    t.field("rect", &UiSlider::rect);
    t.field("trackColor", &UiSlider::trackColor);
    t.field("fillColor", &UiSlider::fillColor);
    t.field("handleColor", &UiSlider::handleColor);
    t.field("target", &UiSlider::target);
    t.field("onValueChanged", &UiSlider::onValueChanged);
});

} // namespace kestrel
