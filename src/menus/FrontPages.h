// The flat pages around the levels: the title page (Menu), the settings page (Settings) and the
// store page (Store). Each slides its objects in once at start and scrolls three cloud layers by the
// game time since the game started. The title page's aeroplane can bob up and down (rb and fb start
// each other when their move ends); scene data starts that loop if it wants it.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class SceneObject;

class Menu : public Behaviour {
  public:
    SceneObject* Aeroplane = nullptr;
    SceneObject* title = nullptr;
    SceneObject* playbtn = nullptr;
    SceneObject* settingsbtn = nullptr;
    SceneObject* storebtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    SceneObject* cloudes1 = nullptr;
    SceneObject* cloudes2 = nullptr;
    SceneObject* cloudes3 = nullptr;
    /// Cloud scroll speed, texture widths per second.
    float movementSpeed = 0.02f;

    void onStart() override;
    void onFrame() override;
    /// The opening animation: title and aeroplane from the left, the buttons from the right.
    void anim();
    /// Halves of the aeroplane's bobbing loop: down to local y = -1, then to -1.4.
    void rb();
    void fb();
};

class Settings : public Behaviour {
  public:
    SceneObject* homebtn = nullptr;
    SceneObject* soundbtn = nullptr;
    SceneObject* moregamesbtn = nullptr;
    SceneObject* cloudes1 = nullptr;
    SceneObject* cloudes2 = nullptr;
    SceneObject* cloudes3 = nullptr;
    float movementSpeed = 0.06f;

    void onStart() override;
    void onFrame() override;
    void anim();
};

class Store : public Behaviour {
  public:
    SceneObject* homebtn = nullptr;
    SceneObject* cloudes1 = nullptr;
    SceneObject* cloudes2 = nullptr;
    SceneObject* cloudes3 = nullptr;
    float movementSpeed = 0.06f;

    void onStart() override;
    void onFrame() override;
    void anim();
};

} // namespace kestrel
