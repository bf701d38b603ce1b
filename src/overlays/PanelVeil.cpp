/*
 * Each frame, turns the panel's height between two markers into a share from 0 to 1 and writes it
 * as the opacity of the picture on its own object.
 */
#include "overlays/PanelVeil.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"

namespace kestrel {

void PanelVeil::onStart() {
    onFrame();
}

float PanelVeil::progress() const {
    if (!panel || !hiddenAt || !shownAt) return 0.0f;
    const float hidden = hiddenAt->transform().position().y, shown = shownAt->transform().position().y;
    // Markers at equal heights would put a zero under the division, so the panel counts as hidden.
    if (std::abs(shown - hidden) < 1e-6f) return 0.0f;
    // With hidden at -10 and shown at 0, a panel at -4 gives 6 / 10 = 0.6.
    return std::clamp((panel->transform().position().y - hidden) / (shown - hidden), 0.0f, 1.0f);
}

void PanelVeil::onFrame() {
    auto* picture = object().getBehaviour<ScreenImage>();
    if (!picture) return;
    const float k = progress();
    picture->color.a = maxAlpha * k;
    picture->setEnabled(k > 0.0f);
}

KESTREL_BEHAVIOUR(PanelVeil, "PanelVeil", [](auto& t) {
    t.field("panel", &PanelVeil::panel);
    t.field("hiddenAt", &PanelVeil::hiddenAt);
    t.field("shownAt", &PanelVeil::shownAt);
    t.field("maxAlpha", &PanelVeil::maxAlpha);
});

} // namespace kestrel
