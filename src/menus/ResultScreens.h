// The screens a level ends on: level complete, level failed and game won. Each banks the level score
// into the saved total once at start, raises the unlocked level where it is earned, shows the level
// score and the total in three-dimensional text and animates its buttons in. Entering a screen twice
// banks twice (and raises the level number twice on the complete and won screens).
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;
class WorldText;

class Levelcomplete : public Behaviour {
  public:
    /// The live screen, set at its start; the next button reaches gonextlevel through it.
    static inline Levelcomplete* obj = nullptr;

    SceneObject* homebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    SceneObject* nextbtn = nullptr;
    WorldText* lvlScoreTxt = nullptr;
    WorldText* totalScoreTxt = nullptr;
    /// The run's time, the best time for the level and plane, and the medal (optional).
    WorldText* runTimeTxt = nullptr;
    WorldText* bestTimeTxt = nullptr;
    WorldText* medalTxt = nullptr;
    SceneObject* cloudes1 = nullptr;
    SceneObject* cloudes2 = nullptr;
    SceneObject* cloudes3 = nullptr;
    /// Cloud scroll speed, texture widths per second.
    float movementSpeed = 0.06f;

    ~Levelcomplete() override;
    void onStart() override;
    void onFrame() override;
    void anim();
    /// Back to the title page through the loading scene, with the level score cleared.
    void gonextlevel();
};

class Levelfail : public Behaviour {
  public:
    SceneObject* homebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    SceneObject* retrybtn = nullptr;
    WorldText* lvlScoreTxt = nullptr;
    WorldText* totalScoreTxt = nullptr;
    SceneObject* cloudes1 = nullptr;
    SceneObject* cloudes2 = nullptr;
    SceneObject* cloudes3 = nullptr;
    float movementSpeed = 0.06f;

    void onStart() override;
    void onFrame() override;
    void anim();
};

class Gamewin : public Behaviour {
  public:
    SceneObject* homebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    WorldText* lvlScoreTxt = nullptr;
    WorldText* totalScoreTxt = nullptr;
    WorldText* runTimeTxt = nullptr;
    WorldText* bestTimeTxt = nullptr;
    WorldText* medalTxt = nullptr;

    void onStart() override;
    void anim();
};

} // namespace kestrel
