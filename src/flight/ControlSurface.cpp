/*
 * Turns controller input into a deflection angle, which then drives both the visible model and the
 * wing's shape. onFrame updates CurrentDeflection and rotates the model from its rest pose.
 * ModifyWingGeometry reads the same angle when a section is to be bent and moves that section's
 * two trailing corners. Repeated work is avoided by remembering the last input text, model turn
 * and sine and cosine, each reused only while its inputs are unchanged.
 */
#include "flight/ControlSurface.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "flight/Wing.h"
#include "flight/WingMath.h"
#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

namespace {

// The same bits (a NaN equals itself, -0 does not equal 0): what decides that a turn is the same.
template <class T> bool bitsEqual(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// "IP" and the input, as short as reads back the same. The surfaces of a pair read one axis (one
// of them inverted), so the line of the last magnitude is kept with room for a sign in front.
std::string_view inputLine(float input) {
    // The returned view points into this per-thread buffer, so it holds only until the next call
    // on the same thread.
    thread_local struct {
        float magnitude = 0.0f;
        bool valid = false;
        char text[40] = {};
        std::size_t length = 0; // of "-" and the digits, which start at text + 3
    } last;
    const float magnitude = std::fabs(input);
    // The valid flag is needed because the initial magnitude of 0 would otherwise match a first
    // input of 0 while no digits have been written.
    if (!last.valid || !bitsEqual(magnitude, last.magnitude)) {
        char* digits = last.text + 3;
        // The length counts the sign as well. For 0.5 it is 4, so -0.5 returns the 6 characters
        // "IP-0.5" from the buffer's start, and 0.5 returns the 5 characters "IP0.5" from one
        // further on.
        last.length = 1 + static_cast<std::size_t>(
                              std::to_chars(digits, last.text + sizeof last.text, magnitude).ptr - digits);
        last.magnitude = magnitude;
        last.valid = true;
    }
    // The shortest form of -x is that of x with a "-" in front; "IP" goes just before either.
    char* line = last.text;
    if (std::signbit(input)) {
        line[0] = 'I', line[1] = 'P', line[2] = '-';
        return {line, 2 + last.length};
    }
    line[1] = 'I', line[2] = 'P';
    return {line + 1, 1 + last.length};
}

} // namespace

void ControlSurface::onStart() {
    Controller.attach(context());
    const std::string name = "ControlSurface \"" + object().name() + "\": ";
    if (InputCurve.empty()) log::warning(name + "InputCurve has no keys; the surface stays at 0 degrees.");
    ModelRotationAxis.normalize();
    if (Model && ModelRotationAxis == Vec3::zero())
        log::warning(name + "ModelRotationAxis has no direction; the model does not turn.");
    // The pose at start is the zero-deflection pose that every later turn is built on, so turns do
    // not accumulate.
    if (Model) InitialModelRotation = Model->transform().localRotation();
}

void ControlSurface::onFrame() {
    const float input = Controller.GetAxisInput();
    // While not controllable, the surface holds its last deflection instead of returning to zero.
    if (Controllable) {
        if (log::takes(LogLevel::Info)) log::info(inputLine(input));
        // The curve sees only the magnitude and the sign is put back afterwards, so one curve
        // serves both directions. If it maps 0.5 to 0.5 and the maximum is 30, an input of -0.5
        // gives -15 degrees.
        const float deflection = InputCurve(std::fabs(input)) * sign(input) * MaxDeflectionDegrees;
        if (std::isfinite(deflection)) {
            CurrentDeflection = deflection;
        } else if (!reportedDeflection_) {
            // The flag limits the warning to once per surface, not once per frame.
            reportedDeflection_ = true;
            log::warning("ControlSurface \"" + object().name() + "\": deflection is not a number; keeping " +
                         std::to_string(CurrentDeflection) + " degrees.");
        }
    }
    if (Model) {
        Transform& t = Model->transform();
        const ModelTurn& last = modelTurn_;
        // The last comparison looks at the model's present rotation, so a model turned by other
        // code is set again even when the deflection has not changed.
        const bool same = last.model == Model && bitsEqual(last.deflection, CurrentDeflection) &&
                          bitsEqual(last.initial, InitialModelRotation) &&
                          bitsEqual(last.axis, ModelRotationAxis) && bitsEqual(t.localRotation(), last.given);
        if (!same) {
            t.setLocalRotation(InitialModelRotation * Quat::angleAxis(CurrentDeflection, ModelRotationAxis));
            // The rotation is read back from the transform, so the next frame compares with what
            // it really holds.
            modelTurn_ = {Model, InitialModelRotation, t.localRotation(), ModelRotationAxis,
                          CurrentDeflection};
        }
    }
}

void ControlSurface::ModifyWingGeometry(int SectionIndex, Vec3& PointA, Vec3& PointB, Vec3& PointC,
                                        Vec3& PointD) {
    // An index beyond the flags counts as unaffected, so a list that is empty or too short leaves
    // those corners untouched.
    if (SectionIndex < 0 || SectionIndex >= static_cast<int>(AffectedSections.size()) ||
        !AffectedSections[SectionIndex])
        return;
    flight::SectionCorners s{PointA, PointB, PointC, PointD};
    const Turn turn = deflectionTurn();
    const flight::HingeLine hinge = flight::bendTrailingEdge(
        s, RootHingeDistanceFromTrailingEdge, TipHingeDistanceFromTrailingEdge, turn.cosine, turn.sine);
    WingRootAileronHingePos = hinge.root;
    WingTipAileronHingePos = hinge.tip;
    // Only C and D are copied back; A and B, the leading corners, keep their values.
    PointC = s.c;
    PointD = s.d;
}

ControlSurface::Turn ControlSurface::deflectionTurn() {
    // Every section of a step turns by the same angle.
    if (!(CurrentDeflection == bentBy_)) {
        // The members start as 0 degrees with cosine 1 and sine 0, so a surface that has not moved
        // needs no trigonometry. At 30 degrees they become about 0.866 and 0.5.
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
        // A changed section count clears every flag, so the affected sections must be chosen
        // again; a matching count keeps them.
        if (AffectedSections.size() != n) AffectedSections.assign(n, false);
    }
}

KESTREL_BEHAVIOUR(ControlSurface, "ControlSurface", [](auto& t) {
    // Brings in the base's registered Controllable field.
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
