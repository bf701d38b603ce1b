// An aeroplane's own model on a menu page, turning slowly. At start the prefab the levels fly
// ("prefabs/biplane.json") is spawned under a turntable below this object with only what draws it
// (meshes and their renderers: no body, wings, engine, wheels or sounds), scaled so that its largest
// horizontal extent is `Size` and centred on the turntable. The turntable turns about this object's
// local y axis; this object's own pose (and a collider on it) stays as the scene placed it.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class PlaneShowcase : public Behaviour {
  public:
    /// The aeroplane prefab, relative to the assets folder.
    std::string Prefab;
    /// Largest horizontal extent (span or length) of the shown model, in this object's local units.
    float Size = 3.6f;
    /// Turning speed about the local y axis, degrees per second of game time.
    float DegreesPerSecond = 15.0f;
    /// Heading at start, degrees about the local y axis.
    float Heading = -35.0f;
    /// Parts of the model left switched off, by object name (the propeller's blur disc, "Fast", which
    /// the engine shows only at speed).
    std::vector<std::string> HiddenParts;
    /// Prefabs inside the aeroplane's prefab that are not built at all (the cockpit and its
    /// instruments, hidden inside the cabin), by path as the prefab names them.
    std::vector<std::string> LeftOutPrefabs;

    void onStart() override;
    void onFrame() override;

    /// The spawned model's root, null before start or when the prefab could not be read.
    SceneObject* model() const { return model_; }
    float heading() const { return heading_; }

  private:
    SceneObject* turntable_ = nullptr;
    SceneObject* model_ = nullptr;
    float heading_ = 0.0f;
};

} // namespace kestrel
