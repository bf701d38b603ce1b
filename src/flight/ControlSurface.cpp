#include "flight/ControlSurface.h"

#include <charconv>
#include <cmath>

#include "flight/Wing.h"
#include "flight/WingMath.h"
#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void ControlSurface::onStart() {
    Controller.attach(context());
    const std::string name = "ControlSurface \"" + object().name() + "\": ";
    if (InputCurve.empty()) log::warning(name + "InputCurve has no keys; the surface stays at 0 degrees.");
    ModelRotationAxis.normalize();
    if (Model && ModelRotationAxis == Vec3::zero())
        log::warning(name + "ModelRotationAxis has no direction; the model does not turn.");
    if (Model) InitialModelRotation = Model->transform().localRotation();
}

void ControlSurface::onFrame() {
    const float input = Controller.GetAxisInput();
    if (Controllable) {
        if (log::takes(LogLevel::Info)) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, input).ptr;
            log::info("IP" + std::string(text, end));
        }
        const float deflection = InputCurve(std::fabs(input)) * sign(input) * MaxDeflectionDegrees;
        if (std::isfinite(deflection)) {
            CurrentDeflection = deflection;
        } else if (!reportedDeflection_) {
            reportedDeflection_ = true;
            log::warning("ControlSurface \"" + object().name() + "\": deflection is not a number; keeping " +
                         std::to_string(CurrentDeflection) + " degrees.");
        }
    }
    if (Model)
        Model->transform().setLocalRotation(InitialModelRotation *
                                            Quat::angleAxis(CurrentDeflection, ModelRotationAxis));
}

void ControlSurface::ModifyWingGeometry(int SectionIndex, Vec3& PointA, Vec3& PointB, Vec3& PointC,
                                        Vec3& PointD) {
    if (SectionIndex < 0 || SectionIndex >= static_cast<int>(AffectedSections.size()) ||
        !AffectedSections[SectionIndex])
        return;
    flight::SectionCorners s{PointA, PointB, PointC, PointD};
    const Turn turn = deflectionTurn();
    const flight::HingeLine hinge = flight::bendTrailingEdge(
        s, RootHingeDistanceFromTrailingEdge, TipHingeDistanceFromTrailingEdge, turn.cosine, turn.sine);
    WingRootAileronHingePos = hinge.root;
    WingTipAileronHingePos = hinge.tip;
    PointC = s.c;
    PointD = s.d;
}

ControlSurface::Turn ControlSurface::deflectionTurn() {
    // Every section of a step turns by the same angle.
    if (!(CurrentDeflection == bentBy_)) {
        bentBy_ = CurrentDeflection;
        const float rad = CurrentDeflection * flight::kRadiansPerDegree;
        bendCosine_ = std::cos(rad);
        bendSine_ = std::sin(rad);
    }
    return {bendCosine_, bendSine_};
}

void ControlSurface::ClampEditorValues() {
    MaxDeflectionDegrees = clamp(MaxDeflectionDegrees, 0.0f, 90.0f);
    RootHingeDistanceFromTrailingEdge = clamp01(RootHingeDistanceFromTrailingEdge);
    TipHingeDistanceFromTrailingEdge = clamp01(TipHingeDistanceFromTrailingEdge);
    if (const Wing* wing = object().getBehaviour<Wing>()) {
        const std::size_t n = wing->SectionCount > 0 ? static_cast<std::size_t>(wing->SectionCount) : 0;
        if (AffectedSections.size() != n) AffectedSections.assign(n, false);
    }
}

KESTREL_BEHAVIOUR(ControlSurface, "ControlSurface", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("MaxDeflectionDegrees", &ControlSurface::MaxDeflectionDegrees);
    t.field("RootHingeDistanceFromTrailingEdge", &ControlSurface::RootHingeDistanceFromTrailingEdge);
    t.field("TipHingeDistanceFromTrailingEdge", &ControlSurface::TipHingeDistanceFromTrailingEdge);
    t.field("AffectedSections", &ControlSurface::AffectedSections);
    t.field("Model", &ControlSurface::Model);
    t.field("ModelRotationAxis", &ControlSurface::ModelRotationAxis);
    t.field("InputCurve", &ControlSurface::InputCurve);
    t.field("Controller", &ControlSurface::Controller);
    t.field("InitialModelRotation", &ControlSurface::InitialModelRotation);
    t.field("CurrentDeflection", &ControlSurface::CurrentDeflection);
    t.op("ClampEditorValues", &ControlSurface::ClampEditorValues);
});

} // namespace kestrel
