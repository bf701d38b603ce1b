// Screen adaptation: scenes are authored for one screen shape (DefaultRes). On a screen of another
// aspect ratio, UIResolutionSet corrects a list of objects once, when its scene loads, by the ratio of
// the two aspect ratios (Multiplier, kept class-wide for adjustToScreen, which stretches single
// objects horizontally at start). Only orthographic cameras are handled.
#pragma once

#include <vector>

#include "math/Quat.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace kestrel {

class Camera;
template <class S> class StructBuilder;

enum class TransformProperty { POSITION = 0, ROTATION = 1, SCALE = 2 };
enum class Direction { X = 0, Y = 1, Z = 2, XY = 3, YZ = 4, XZ = 5, XYZ = 6 };

/// One corrected object.
struct ObjectCustom {
    SceneObject* MainObject = nullptr;
    TransformProperty transformPropery = TransformProperty::POSITION;
    Direction direction = Direction::X;
    /// The object's own weight m: the value becomes v × (Multiplier − m).
    float Multiply = 0.0f;

    static void reflect(StructBuilder<ObjectCustom>& b);
};

class UIResolutionSet : public Behaviour {
  public:
    Camera* UICamera = nullptr;
    /// The reference resolution (width, height) in pixels.
    Vec2 DefaultRes{1280.0f, 720.0f};
    std::vector<ObjectCustom> UIObjects;
    /// Visible height and width in world units.
    float screenHeight = 0.0f;
    float screenWidth = 0.0f;
    float currentAspectRatio = 0.0f;
    float defaultAspectRatio = 0.0f;

    /// currentAspectRatio / defaultAspectRatio; 0 until first computed, kept across scenes.
    static inline float Multiplier = 0.0f;
    static inline bool isDefaultResolution = false;

    void onLoad() override;
    /// When the camera's shape has changed since the corrections were made (the window was resized,
    /// or left fullscreen), the objects go back to their poses as loaded and are corrected again.
    void onFrame() override;

    void checkResolution(const ObjectCustom& objectCustom);
    void checkPosition(const ObjectCustom& objectCustom);
    void checkRotation(const ObjectCustom& objectCustom);
    void checkScale(const ObjectCustom& objectCustom);
    void checkPosition(const ObjectCustom& objectCustom, Direction direction);
    void checkRotation(const ObjectCustom& objectCustom, Direction direction);
    void checkScale(const ObjectCustom& objectCustom, Direction direction);
    Vec3 checkPosition(Vec3 position) const { return position; }
    Vec3 checkScale(Vec3 scale) const { return {scale.x * Multiplier, scale.y * Multiplier, scale.z}; }
    float newScaleValue(float scaleValue) const { return Multiplier * scaleValue; }
    float newPosX(float posX) const { return Multiplier * posX; }

    /// The correction of one value v with weight m, in single precision.
    static float corrected(float v, float m);
    /// Rounded to 3 decimals in double precision, halves to even.
    static float round3(float v);

  private:
    /// Computes the ratios and corrects the objects; false without a usable camera.
    bool adapt();
    struct Pose {
        Vec3 position, scale;
        Quat rotation;
    };
    /// Each entry's object as loaded, before any correction.
    std::vector<Pose> loaded_;
    bool adapted_ = false;
};

/// The lower-case name is the type's name in scene data, which is why it is kept as it stands.
class adjustToScreen : public Behaviour {
  public:
    bool ShouldScale = false;
    bool scalexy = false;
    void onStart() override;
    /// Stretches again from the pose at start when the multiplier has changed since.
    void onFrame() override;

  private:
    void stretch();
    Vec3 startPosition_{0, 0, 0};
    Vec3 startScale_{1, 1, 1};
    float appliedMultiplier_ = 0.0f;
};

} // namespace kestrel
