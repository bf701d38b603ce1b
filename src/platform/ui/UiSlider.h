// An on-screen slider: a track with a filled part and a handle inside a rectangle (relative to its
// object's position in screen fractions). Dragging with the pointer sets the value along the track;
// each change calls the operation `onValueChanged` on the behaviours of `target` that have it.
#pragma once

#include <string>

#include "math/Color.h"
#include "math/Vec2.h"
#include "platform/render/RenderComponent.h"
#include "platform/ui/PixelRect.h"

namespace kestrel {

class SceneObject;

class UiSlider : public RenderComponent {
  public:
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    /// Values snap to whole numbers.
    bool wholeNumbers = false;
    /// Relative to the anchor point, pixels.
    PixelRect rect{0, 0, 200, 24};
    Color trackColor{0.10f, 0.12f, 0.16f, 0.75f};
    Color fillColor{0.95f, 0.70f, 0.15f, 1.0f};
    Color handleColor{1, 1, 1, 1};
    /// Told about every change made by the pointer; null: the slider's own object.
    SceneObject* target = nullptr;
    std::string onValueChanged;

    /// Sets the value, clamped (and snapped for whole numbers); true when it changed.
    bool setValue(float v);
    /// Where the value sits along the track, 0 to 1.
    float normalizedValue() const;
    PixelRect screenRect() const;
    /// The pointer this frame: a press inside the rectangle grabs the handle, holding drags it, and
    /// letting go releases it. Positions are pixels, origin bottom-left.
    void pointer(Vec2 positionPx, bool held, bool wentDown);
    bool dragging() const { return dragging_; }
    /// "<object name> (slider value <value>)".
    std::string describe() const;

    /// Follows the engine's pointer.
    void onFrame() override;
    void submit(FrameBuilder& builder) override;

  private:
    bool dragging_ = false;
};

} // namespace kestrel
