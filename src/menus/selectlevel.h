// The level page: ten level buttons ("level1" to "level10") on a strip that the arrow buttons slide
// sideways, with a lock picture over every level not yet open. Picking an open level records its
// scene name in kklevelname and goes, through the loading scene, to the plane page.
// The class-wide kklevelname outlives the page: the plane page reads it to load the chosen level.
// The page's operations are defined in selectlevel.cpp beside this header.
#pragma once

#include <string>

#include "math/Vec2.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class selectlevel : public Behaviour {
  public:
    /// Scene name of the chosen level; empty at process start.
    static inline std::string kklevelname;
    /// The live page, set at its start; the arrow buttons reach the page through it.
    static inline selectlevel* obj = nullptr;

    /// The strip that carries the level buttons.
    SceneObject* Bikes = nullptr;
    SceneObject* homebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    /// The board behind the buttons.
    SceneObject* board = nullptr;
    /// Lock pictures of levels 2 to 10.
    SceneObject* lock2 = nullptr;
    SceneObject* lock3 = nullptr;
    SceneObject* lock4 = nullptr;
    SceneObject* lock5 = nullptr;
    SceneObject* lock6 = nullptr;
    SceneObject* lock7 = nullptr;
    SceneObject* lock8 = nullptr;
    SceneObject* lock9 = nullptr;
    SceneObject* lock10 = nullptr;
    /// Number of strip positions.
    int totalBikes = 2;
    /// Strip step, world units along x.
    int increase = 15;
    /// Current strip position, 0 to totalBikes - 1.
    int clickCount = 0;

    ~selectlevel() override;
    void onStart() override;
    void onFrame() override;

    /// Hides the lock pictures of the open levels.
    void checklocks();
    /// The opening animation of the board and the two buttons.
    void anim();
    /// One press: a ray from the main camera through the current pointer position picks a level.
    /// `position` is not used (the pointer is read again for the ray).
    void MovementControl(Vec2 position);
    /// Records the level's scene name and goes to the plane page through the loading scene.
    void loadGame(const std::string& levelName);
    /// Slide the strip one position.
    void rightMove();
    void leftMove();

  private:
    SceneObject* lockFor(int level) const;
};

} // namespace kestrel
