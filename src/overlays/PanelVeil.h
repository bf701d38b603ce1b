// A dark see-through veil over the level while a page's panel is in: it darkens as the panel slides
// from its hidden height to its shown one, so the flight HUD, the gauges and the 3-D view beneath
// fall back and the page's own buttons stand out. Put it on a full-screen picture drawn above the
// HUD and below the panels; it takes no presses and is not drawn while the panel is out.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

class PanelVeil : public Behaviour {
  public:
    /// The panel followed, and the markers of its hidden and shown heights (world y).
    SceneObject* panel = nullptr;
    SceneObject* hiddenAt = nullptr;
    SceneObject* shownAt = nullptr;
    /// The veil's opacity with the panel fully in.
    float maxAlpha = 0.6f;

    void onStart() override;
    void onFrame() override;
    /// How far the panel is in, 0 (hidden) to 1 (shown).
    float progress() const;
};

} // namespace kestrel
