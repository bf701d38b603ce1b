// The plane page: five aeroplanes ("flightupg1" to "flightupg5") on a strip that the arrow buttons
// slide up and down. Planes 1 and 2 are always available; 3, 4 and 5 are earned by unlocking levels,
// with a lock picture and a second lock element that go once their (stricter) threshold is passed.
// Picking an available plane records it and loads the level chosen on the level page through the
// loading scene.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class selectedBikeData : public Behaviour {
  public:
    /// The live page, set when it is loaded; the arrow buttons reach the page through it.
    static inline selectedBikeData* obj = nullptr;
    /// Longest press ray, metres.
    static constexpr float kPickDistance = 20.0f;

    /// The strip that carries the five planes.
    SceneObject* Bikes = nullptr;
    /// Lock pictures and second lock elements of planes 3, 4 and 5.
    SceneObject* lockTex3 = nullptr;
    SceneObject* lockTex4 = nullptr;
    SceneObject* lockTex5 = nullptr;
    SceneObject* l3 = nullptr;
    SceneObject* l4 = nullptr;
    SceneObject* l5 = nullptr;
    SceneObject* homebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    /// The two arrow buttons.
    SceneObject* arr1 = nullptr;
    SceneObject* arr2 = nullptr;
    /// Number of strip positions.
    int totalBikes = 5;
    /// Strip step, world units along y.
    int increase = 15;
    /// Current strip position, 0 to totalBikes - 1.
    int clickCount = 0;

    ~selectedBikeData() override;
    void onLoad() override;
    void onFrame() override;

    /// Records the unlocked-plane count ("TotalFlightsss") and removes the locks of earned planes.
    void checkBikesLockStatus();
    /// The opening animation of the buttons and arrows.
    void anim();
    /// Loads the level chosen on the level page, through the loading scene.
    void goToOtherLevel();
    /// Slide the strip one position.
    void rightMove();
    void leftMove();
};

} // namespace kestrel
