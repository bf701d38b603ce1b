// The three-dimensional menu: every page is a group of objects placed around a model aeroplane, and
// the menu camera (the object carrying this behaviour) glides between viewpoints ("anchors") as the
// player moves from page to page. A press casts a ray from this camera through the pointer and acts
// on the name of the object hit. Picking a level and then a plane loads that level directly.
//
// Pages and their anchors: title "CamView2", menu buttons "CamViewFront", levels "CamViewSide",
// store "CamViewTop", settings "CamViewBottom", planes "CamViewFor"; the camera starts at "CamView1".
#pragma once

#include <string>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

class CameraPositions : public Behaviour {
  public:
    /// Camera moves and the plane strip close this fraction of the way per second (clamped per frame).
    static constexpr float kEaseRate = 5.0f;
    /// Level strip: units per second along local x, and the sliding budget in seconds (while it
    /// lasts, the arrows show and hide at the strip's ends).
    static constexpr float kLevelStep = 1.5f;
    static constexpr float kLevelBudget = 5.2f;
    /// Plane strip: it closes kEaseRate x this many units along local z per second, and its budget.
    static constexpr float kPlaneStep = 5.0f;
    static constexpr float kPlaneBudget = 5.6f;
    /// Strip end positions of currentMove.
    static constexpr int kLevelStripEnd = 3;
    static constexpr int kPlaneStripEnd = 4;

    // Objects found by name at start.
    SceneObject* menuPageBtns = nullptr;
    SceneObject* selectLevel = nullptr;
    SceneObject* storePage = nullptr;
    SceneObject* settingsPage = nullptr;
    SceneObject* selectFlight = nullptr;
    SceneObject* prewBtn = nullptr;
    SceneObject* nextBtn = nullptr;
    SceneObject* levelBtns = nullptr;
    SceneObject* airplanes = nullptr;
    SceneObject* planeNextBtn = nullptr;
    SceneObject* planePrewBtn = nullptr;
    SceneObject* cameraObj = nullptr;
    SceneObject* camView1 = nullptr;
    SceneObject* camView2 = nullptr;
    SceneObject* camViewFront = nullptr;
    SceneObject* camViewSide = nullptr;
    SceneObject* camViewTop = nullptr;
    SceneObject* camViewBottom = nullptr;
    SceneObject* camViewFor = nullptr;
    SceneObject* menuPage_Obj = nullptr;
    SceneObject* aeroplane = nullptr;
    SceneObject* airplaneTxt = nullptr;
    SceneObject* simulatorTxt = nullptr;
    SceneObject* text3d = nullptr;
    SceneObject* taptostart = nullptr;
    SceneObject* startBtn = nullptr;
    SceneObject* lock_2 = nullptr;
    SceneObject* lock_3 = nullptr;
    SceneObject* lock_4 = nullptr;
    SceneObject* lock_5 = nullptr;
    SceneObject* lock_6 = nullptr;
    SceneObject* lock_7 = nullptr;
    SceneObject* lock_8 = nullptr;
    SceneObject* lock_9 = nullptr;
    SceneObject* lock_10 = nullptr;

    // Page flags.
    bool menuAnimBool = false;
    bool mBtnsBool = false;
    bool levelBtnBool = false;
    bool storeBtnBool = false;
    bool setingBtnBool = false;
    bool prewBtnBool = false;
    bool nextBtnBool = false;
    bool planePrewBtnBool = false;
    bool planeNextBtnBool = false;
    bool oneBtnBool = false;
    bool twoBtnBool = false;
    bool threeBtnBool = false;
    bool fourBtnBool = false;
    bool fiveBtnBool = false;
    bool sixBtnBool = false;
    bool sevenBtnBool = false;
    bool eightBtnBool = false;
    bool nineBtnBool = false;
    bool tenBtnBool = false;

    /// Sliding time budget used by both strips, seconds.
    float timeelapsed = 0.0f;
    /// Position of the strips, shared by the level strip and the plane strip.
    int currentMove = 0;

    void onStart() override;
    void onFrame() override;

    /// Acts on the name of a pressed object, as a press on it would.
    void press(const std::string& name);

  private:
    void easeToward(const SceneObject* anchor, float dt);
    void titleIntro();
    void slideLevels(bool toNext, float dt);
    void slidePlanes(bool toNext, float dt);
    /// Moves every child of a strip by the same share of the way left to its stop.
    static void moveStrip(SceneObject* strip, Vec3 axis, float speed, float& left, float dt);
    void pickLevel(int level);
    void pickPlane(int plane);
    bool* levelFlag(int level);
    bool anyLevelPicked() const;
    SceneObject* findNamed(const char* name) const;

    // Each press sends a strip one place on: the distance between its first two children. What is
    // left of the way to that stop, along the strip's axis (local x for levels, local z for planes).
    float levelSpacing_ = 0.0f;
    float planeSpacing_ = 0.0f;
    float levelLeft_ = 0.0f;
    float planeLeft_ = 0.0f;
};

} // namespace kestrel
