// A hinged rear strip of a wing (aileron, elevator, rudder, flap) on the wing's own object. Every
// frame it turns its controller's axis into a deflection and turns its model; in the wing's force
// step it bends the trailing-edge corners of its sections about the hinge line, which is how it
// steers: there is no separate control force.
#pragma once

#include <vector>

#include "flight/AircraftAttachment.h"
#include "flight/InputController.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "platform/data/KeyCurve.h"

namespace kestrel {

class SceneObject;

class ControlSurface : public AircraftAttachment {
  public:
    /// Deflection at full input, degrees (0..90).
    float MaxDeflectionDegrees = 30.0f;
    /// Hinge position on the root- and tip-side chords of each section, as a fraction of the
    /// chord from the trailing edge.
    float RootHingeDistanceFromTrailingEdge = 0.25f;
    float TipHingeDistanceFromTrailingEdge = 0.25f;
    /// One entry per wing section; true where the section carries this surface.
    std::vector<bool> AffectedSections;
    /// The visible moving part, turned about ModelRotationAxis (its own local frame).
    SceneObject* Model = nullptr;
    Vec3 ModelRotationAxis{-1, 0, 0};
    /// Input magnitude (0..1) to the fraction of MaxDeflectionDegrees.
    KeyCurve InputCurve;
    InputController Controller;
    /// Hinge points (world) of the section bent last.
    Vec3 WingRootAileronHingePos{0, 0, 0};
    Vec3 WingTipAileronHingePos{0, 0, 0};
    Quat InitialModelRotation = Quat::identity();
    /// Current deflection, degrees; positive raises the trailing edge of a right-hand wing.
    float CurrentDeflection = 0.0f;

    void onStart() override;
    void onFrame() override;

    /// Turns PointC and PointD of section SectionIndex about the hinge line, if the section is affected.
    void ModifyWingGeometry(int SectionIndex, Vec3& PointA, Vec3& PointB, Vec3& PointC, Vec3& PointD);
    /// The configuration tool's validation.
    void ClampEditorValues();

    /// The cosine and sine of CurrentDeflection, which every bent section turns by.
    struct Turn {
        float cosine = 1.0f, sine = 0.0f;
    };
    Turn deflectionTurn();

  private:
    bool reportedDeflection_ = false;
    // What the model was last turned from, and the rotation it was given: while they stay, turning
    // it again would give it the same rotation.
    struct ModelTurn {
        const SceneObject* model = nullptr;
        Quat initial, given;
        Vec3 axis;
        float deflection = 0.0f;
    };
    ModelTurn modelTurn_;
    // The cosine and sine of the deflection the sections were last bent by.
    float bentBy_ = 0.0f, bendCosine_ = 1.0f, bendSine_ = 0.0f;
};

} // namespace kestrel
