// The level's on-screen flight controls. MobileControls sizes the seven square buttons and the
// throttle lever for the screen at start and again whenever the screen changes size (those sizes are
// also the buttons' hit areas), and lets the
// player drag the lever knob up and down between two bounds every frame. The buttons themselves act
// through the on-screen source of the input controllers bound to them, not through this behaviour.
// Speedcontrols sits on a slider and only writes a debug line when the slider calls it.
#pragma once

#include <limits>
#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class ScreenImage;
class UiSlider;

class MobileControls : public Behaviour {
  public:
    ScreenImage* accelerationBtn = nullptr; ///< "AccelerationKey"
    ScreenImage* upBtn = nullptr;           ///< "UpKey"
    ScreenImage* leftBtn = nullptr;         ///< "LeftKey"
    ScreenImage* rightBtn = nullptr;        ///< "RightKey"
    ScreenImage* downBtn = nullptr;         ///< "DownKey"
    ScreenImage* breakBtn = nullptr;        ///< "BrakeKey"
    ScreenImage* cameraViewBtn = nullptr;   ///< "CamerazoomKey"
    ScreenImage* gearBox = nullptr;         ///< "GearBox": the lever knob
    ScreenImage* gearRodKey = nullptr;      ///< "GearRodKey": the lever's rod

    /// The pointer's y (screen pixels) at the previous drag step.
    float y_init = 0.0f;
    /// The pointer's vertical movement since the previous drag step, pixels.
    float y_diff = 0.0f;
    /// True while the knob is being dragged.
    bool mouseHold = false;
    /// The grab latch: set when the knob is grabbed, cleared when the pointer is released, so a press
    /// grabs at most once.
    bool temp = false;
    /// Highest and lowest inset y (pixels) the knob may keep. Unless scene data gives them, they are
    /// screen height × 0.8 and × 0.52 of the screen the scene loads on, and of the new screen when its
    /// size changes.
    float topBoundary = std::numeric_limits<float>::quiet_NaN();
    float bottomBoundary = std::numeric_limits<float>::quiet_NaN();

    void onLoad() override;
    void onStart() override;
    void onFrame() override;

    /// Object names of the pictures, in the order they are looked up.
    static constexpr const char* kButtonNames[7] = {"AccelerationKey", "UpKey",   "LeftKey",      "RightKey",
                                                    "BrakeKey",        "DownKey", "CamerazoomKey"};

  private:
    ScreenImage* findPicture(const char* name);
    /// Sizes the buttons and the rod for a W × H screen; the knob goes to its start place or, on a
    /// change of size, to the same share of the way between its bounds.
    void layOut(int w, int h, bool resized);
    void keepKnobOnRod();
    int screenWidth() const;
    int screenHeight() const;

    bool boundsFromData_ = false;
    int laidOutW_ = 0;
    int laidOutH_ = 0;
};

class Speedcontrols : public Behaviour {
  public:
    /// The slider reported by the next call; scene data may preset it.
    UiSlider* bar = nullptr;

    /// Logs "barvalue...." and the slider in `bar`, then takes the slider on its own object.
    void scrollbarcontrol();
};

/// A float as its shortest round-trip decimal text ("482.4", "576", "-0.5").
std::string floatText(float value);

} // namespace kestrel
