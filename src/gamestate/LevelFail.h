// Crash detection on an aeroplane. A collision with an object tagged exactly "WaterEffect" spawns
// the splash template, one tagged "BlastEffect" the explosion template, at the aeroplane's world
// position with no rotation; 1 s of game time later the "LevelFail" scene loads. The aeroplane is
// left to physics meanwhile. Further crashes spawn further effects, but only the first wait to end
// loads the scene. Every collision is logged as "Failtag" followed by the other object's tag.
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

class LevelFail : public Behaviour {
  public:
    /// Spawned on hitting water. Kept inactive in the scene, so the copy is switched on.
    SceneObject* partical_Obj = nullptr;
    /// Spawned on hitting something explosive.
    SceneObject* partical_Exp = nullptr;
    /// Set by a crash; cleared when the level-failed scene is asked for.
    bool levelFailBool = false;

    /// Game seconds between the crash and the level-failed screen.
    static constexpr float kFailDelay = 1.0f;

    void onStart() override;
    void onCollisionEnter(const Collision& collision) override;

  private:
    Sequence wait();
};

} // namespace kestrel
