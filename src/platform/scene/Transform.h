// Position, rotation and scale of a scene object, relative to its parent and in the world.
// World values are derived from the parent chain and cached; setting either form updates the other.
#pragma once

#include <cstdint>

#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"

namespace kestrel {

class SceneObject;

enum class Space { World, Self };

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }

    // Relative to the parent (the world for a root object). Metres, unit quaternion, factors.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    /// Local rotation as Euler angles in degrees, each in [0, 360).
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

    // In the world frame. Read from the cache; worked out again only after a change upstream.
    Vec3 position() const {
        if (worldDirty_) updateWorld();
        return worldPosition_;
    }
    Quat rotation() const {
        if (worldDirty_) updateWorld();
        return worldRotation_;
    }
    /// The world scale, ignoring shear from rotated, non-uniformly scaled parents.
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    void setPositionAndRotation(Vec3 p, Quat q);

    // Unit axes of the object in the world frame.
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }

    /// Rotates by Euler angles (degrees): about the object's own axes (Self) or the world's.
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void translate(Vec3 delta, Space space = Space::Self);
    /// Turns the forward axis toward a world point, keeping the up axis as close to `up` as possible.
    void lookAt(Vec3 worldTarget, Vec3 up = Vec3::up());

    const Mat4& localToWorld() const {
        if (worldDirty_) updateWorld();
        return localToWorld_;
    }
    /// The inverse of localToWorld(), kept until the world pose changes.
    const Mat4& worldToLocal() const;
    Vec3 transformPoint(Vec3 local) const { return localToWorld().multiplyPoint3x4(local); }
    Vec3 inverseTransformPoint(Vec3 world) const;
    /// Direction: rotation only. Vector: rotation and scale.
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
    Vec3 transformVector(Vec3 local) const { return localToWorld().multiplyVector(local); }
    Vec3 inverseTransformVector(Vec3 world) const;

    /// Called by the scene object when the parent changes or an ancestor moves.
    void markWorldDirty() const;

    /// Grows whenever this transform's world pose may have changed (its own or an ancestor's set,
    /// a new parent). A reader that saw the world pose at version v knows it is unchanged while
    /// the version is still v: subsystems that mirror transforms (physics) poll it.
    std::uint64_t version() const { return version_; }
    /// Grows with every change of any transform.
    static std::uint64_t globalVersion() { return globalVersion_; }
    /// Marks this transform as one a subsystem mirrors (physics: bodies, colliders and the objects
    /// above them); from then on every change of its version also grows mirroredVersion().
    void markMirrored() const { mirrored_ = true; }
    static std::uint64_t mirroredVersion() { return mirroredVersion_; }
    /// When the local pose (position, rotation or scale) was last set: a stamp from one clock shared
    /// by all transforms, so that the largest stamp along a chain of parents tells whether any pose
    /// of the chain relative to its top was set since. 0: never set.
    std::uint64_t localStamp() const { return localStamp_; }

  private:
    void updateWorld() const;

    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = Quat::identity();
    Vec3 localScale_{1, 1, 1};

    mutable bool worldDirty_ = true;
    /// The local pose changed since localMatrix_ was made from it.
    mutable bool localDirty_ = true;
    mutable bool mirrored_ = false;
    mutable std::uint64_t version_ = 0;
    static inline std::uint64_t globalVersion_ = 0;
    static inline std::uint64_t mirroredVersion_ = 0;
    std::uint64_t localStamp_ = 0;
    static inline std::uint64_t localClock_ = 0;
    mutable Mat4 localToWorld_ = Mat4::identity();
    /// The local pose as a matrix: a child whose own pose stays put (most parts of an aeroplane)
    /// only needs its parent's matrix again when the parent moves.
    mutable Mat4 localMatrix_ = Mat4::identity();
    /// worldToLocal_ is the inverse of the current localToWorld_.
    mutable bool inverseValid_ = false;
    mutable Mat4 worldToLocal_ = Mat4::identity();
    mutable Quat worldRotation_ = Quat::identity();
    mutable Vec3 worldPosition_{0, 0, 0};
};

} // namespace kestrel
