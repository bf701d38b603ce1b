// One lifting surface (a main-wing half, a tailplane half, a fin) on its own object below the
// aircraft root. The object's transform is the surface: local x scale the span (negative mirrors
// it), local z scale the root chord, position its centre. Every physics step it rebuilds its
// corners and applies lift, drag and pitching moment for each of SectionCount spanwise strips,
// from its Aerofoil curves or a flat plate, with the control surface, prop wash and ground
// effect on the same object taking part.
#pragma once

#include <vector>

#include "flight/Aerofoil.h"
#include "flight/AircraftAttachment.h"
#include "flight/WingMath.h"
#include "math/Vec3.h"

namespace kestrel {

class Aircraft;
class BoxCollider;
class ControlSurface;
class GroundEffect;
class PropWash;
class RigidBody;

class Wing : public AircraftAttachment {
  public:
    /// Coefficient curves; without one the wing is a flat plate (CL 2 pi per radian, CD CDOverride).
    kestrel::Aerofoil* Aerofoil = nullptr;
    /// Clamped on load to kMinSections ... kMaxSections, with a warning naming the wing.
    int SectionCount = 10;
    static constexpr int kMinSections = 1;
    static constexpr int kMaxSections = 100;
    /// Tip chord as a fraction of the root chord.
    float WingTipWidthZeroToOne = 1.0f;
    /// Metres the tip's centre moves along the wing's forward axis.
    float WingTipSweep = 0.0f;
    /// Tip twist in degrees about the right axis; positive turns the tip's leading edge down.
    float WingTipAngle = 0.0f;
    /// Drag coefficient of the flat plate.
    float CDOverride = 0.045f;
    /// Area of the whole surface (m^2), refreshed every physics step.
    float WingArea = 0.0f;
    /// Angle of attack (degrees) of the last section processed, the one next to the tip.
    float AngleOfAttack = 0.0f;
    /// The wing object's own box collider (local size 1 x 0.1 x 1 in scene data), found at start.
    BoxCollider* WingBoxCollider = nullptr;
    Vec3 WingRootLeadingEdge{0, 0, 0};
    Vec3 WingRootTrailingEdge{0, 0, 0};
    Vec3 WingTipLeadingEdge{0, 0, 0};
    Vec3 WingTipTrailingEdge{0, 0, 0};
    Vec3 RootLiftPosition{0, 0, 0};
    Vec3 TipLiftPosition{0, 0, 0};
    /// Where the lift line crosses each chord, as a fraction from the trailing edge.
    float LiftLineChordPosition = 0.75f;
    RigidBody* Parent = nullptr;
    Aircraft* ParentAircraft = nullptr;
    ControlSurface* AttachedControlSurface = nullptr;
    PropWash* AttachedPropWash = nullptr;
    GroundEffect* AttachedGroundEffect = nullptr;

    void onLoad() override;
    void onStart() override;
    void onPhysicsStep() override;

    /// Recomputes the corner, lift-line and area outputs from the current transform.
    void UpdateWingGeometry();
    /// Area (m^2) of the quadrilateral with these corners, in this order.
    static float CalculateArea(Vec3 pointA, Vec3 pointB, Vec3 pointC, Vec3 pointD) {
        return flight::calculateArea(pointA, pointB, pointC, pointD);
    }
    /// Section i's world corners as the force step uses them: cut from the surface, then bent by
    /// the control surface.
    flight::SectionCorners sectionCorners(int i);

  private:
    /// Rebuilds the sections kept in the wing's own frame when the settings, the local scale or
    /// the control surface they were built from have changed.
    void refreshSections();
    flight::SectionGeometry buildSection(int i, bool mirrored);
    /// The corners of the whole wing in the world, from those in its own frame.
    void writeWorldCorners(Vec3 position, const flight::Basis& basis);

    bool reportedForce_ = false;
    // Where the last section found itself on the aerofoil curves; neighbouring sections and steps
    // sit on the same segment or the next.
    kestrel::Aerofoil::Hints curveHints_;

    // What the kept sections were built from.
    struct Planform {
        Vec3 scale{0, 0, 0};
        flight::WingShape shape;
        int sections = -1;
        bool operator==(const Planform&) const = default;
    };
    struct Bend {
        const ControlSurface* surface = nullptr;
        float deflection = 0.0f, rootHinge = 0.0f, tipHinge = 0.0f;
        std::vector<bool> affected;
    };
    /// A kept section the control surface bends, with what bending it needs that stays while the
    /// deflection moves.
    struct BentSection {
        int index = 0;
        flight::SectionCorners unbent;
        flight::LeadingEdge leading;
        flight::TrailingEdgeHinge hinge;
    };
    Planform planform_;
    Bend bend_;
    std::vector<BentSection> bent_;
    bool built_ = false;
    /// The whole wing in its own frame.
    flight::WingCorners corners_;
    /// One per section, in its own frame, when there are not too many to keep.
    std::vector<flight::SectionGeometry> sections_;
    bool keepsSections_ = false;
    /// The hinge of the last section the control surface bends, in the wing's own frame.
    bool bendsAny_ = false;
    flight::HingeLine lastHinge_;
    /// Scratch for the ground probes' world origins.
    std::vector<Vec3> probeOrigins_;
};

} // namespace kestrel
