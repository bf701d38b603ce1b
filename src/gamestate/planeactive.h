// Plane activation in a level scene, which holds all five aeroplanes ("flight", "flight2" ...
// "flight5", all active when the scene loads). At start it finds them by name and shows the first;
// every frame it shows plane MenuPage::planenumber, hides the other four and tags the shown one
// "Player". A plane number outside 1 to 5 leaves everything as it is (plane 1 shown, no tag set).
#pragma once

#include "platform/scene/Behaviour.h"

namespace kestrel {

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class planeactive : public Behaviour {
  public:
    SceneObject* planeactive1 = nullptr;
    SceneObject* planeactive2 = nullptr;
    SceneObject* planeactive3 = nullptr;
    SceneObject* planeactive4 = nullptr;
    SceneObject* planeactive5 = nullptr;

    /// The scene names of the five aeroplanes, plane 1 first (it has no digit).
    static constexpr const char* kPlaneNames[5] = {"flight", "flight2", "flight3", "flight4", "flight5"};

    void onStart() override;
    void onFrame() override;

  private:
    SceneObject* plane(int number) const;
};

} // namespace kestrel
