#include "flight/Wing.h"

#include "flight/Aerofoil.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/GroundEffect.h"
#include "flight/PropWash.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void Wing::onStart() {
    WingBoxCollider = object().getBehaviour<BoxCollider>();
    SceneObject& root = object().root();
    Parent = root.getBehaviour<RigidBody>();
    ParentAircraft = root.getBehaviour<Aircraft>();
    AttachedControlSurface = object().getBehaviour<ControlSurface>();
    AttachedPropWash = object().getBehaviour<PropWash>();
    AttachedGroundEffect = object().getBehaviour<GroundEffect>();
    const std::string name = "Wing \"" + object().name() + "\": ";
    if (!Parent) log::warning(name + "no rigid body on the aircraft root; the wing applies no force.");
    if (Aerofoil) {
        for (auto [curve, label] :
             {std::pair{&Aerofoil->CL, "CL"}, {&Aerofoil->CD, "CD"}, {&Aerofoil->CM, "CM"}})
            if (curve->empty())
                log::warning(name + "its Aerofoil's " + label +
                             " curve has no keys; it reads 0 at every angle.");
    }
}

flight::WingCorners Wing::corners() const {
    flight::WingShape shape;
    shape.tipWidth = WingTipWidthZeroToOne;
    shape.tipSweep = WingTipSweep;
    shape.tipAngle = WingTipAngle;
    shape.liftLineChordPosition = LiftLineChordPosition;
    const Transform& t = transform();
    return flight::computeWingCorners(t.position(), t.rotation(), t.localScale(), shape);
}

void Wing::UpdateWingGeometry() {
    const flight::WingCorners w = corners();
    WingRootLeadingEdge = w.rootLeadingEdge;
    WingRootTrailingEdge = w.rootTrailingEdge;
    WingTipLeadingEdge = w.tipLeadingEdge;
    WingTipTrailingEdge = w.tipTrailingEdge;
    RootLiftPosition = w.rootLiftPosition;
    TipLiftPosition = w.tipLiftPosition;
    WingArea = w.area;
}

flight::SectionCorners Wing::sectionCorners(int i) {
    flight::WingCorners w;
    w.rootLeadingEdge = WingRootLeadingEdge;
    w.rootTrailingEdge = WingRootTrailingEdge;
    w.tipLeadingEdge = WingTipLeadingEdge;
    w.tipTrailingEdge = WingTipTrailingEdge;
    flight::SectionCorners s = flight::sectionCorners(w, i, SectionCount);
    if (AttachedControlSurface) AttachedControlSurface->ModifyWingGeometry(i, s.a, s.b, s.c, s.d);
    return s;
}

namespace {
void drawSection(Renderer& r, const flight::SectionCorners& s, const flight::SectionFrame& frame,
                 Vec3 airflow, const flight::SectionForces& f) {
    const Color outline{0.8f, 0.8f, 0.8f, 1.0f};
    r.debugLine(s.a, s.b, outline);
    r.debugLine(s.b, s.c, outline);
    r.debugLine(s.c, s.d, outline);
    r.debugLine(s.d, s.a, outline);
    const Vec3 x = frame.centreOfPressure;
    r.debugLine(x - frame.chordDirection * (frame.chordLength * 0.5f),
                x + frame.chordDirection * (frame.chordLength * 0.5f), Color{1, 1, 0, 1});
    // Airflow 0.05 s of travel; forces 1 mm per newton.
    r.debugLine(x, x + airflow * 0.05f, Color{0, 0.6f, 1, 1});
    r.debugLine(x, x + f.lift * 0.001f, Color{0, 1, 0, 1});
    r.debugLine(x, x + f.drag * 0.001f, Color{1, 0, 0, 1});
}
} // namespace

void Wing::onPhysicsStep() {
    UpdateWingGeometry();
    if (!Parent) return;

    const flight::BodyMotion motion(Parent->velocity(), Parent->angularVelocity(),
                                    Parent->worldCenterOfMass(),
                                    ParentAircraft ? ParentAircraft->RollwiseDamping : 1.0f);
    const Vec3 right = transform().right();
    const bool mirrored = transform().localScale().x < 0.0f;

    Vec3 wash{0, 0, 0};
    const std::vector<bool>* washed = nullptr;
    if (AttachedPropWash && AttachedPropWash->PropWashSource) {
        wash = -AttachedPropWash->PropWashSource->Thrust * AttachedPropWash->PropWashStrength;
        washed = &AttachedPropWash->AffectedSections;
    }

    struct Sum {
        double x = 0, y = 0, z = 0;
        bool touched = false;
        void add(Vec3 v) { x += v.x, y += v.y, z += v.z, touched = true; }
        Vec3 get() const { return {float(x), float(y), float(z)}; }
    } force, torque;

    // The development view shows each section's outline, chord, airflow, lift and drag.
    Renderer* debug = context().renderer && context().renderer->debugView() ? context().renderer : nullptr;

    for (int i = 0; i < SectionCount; ++i) {
        const flight::SectionCorners s = sectionCorners(i);
        const flight::SectionFrame frame = flight::sectionFrame(s, LiftLineChordPosition);

        const bool inWash = washed && i < static_cast<int>(washed->size()) && (*washed)[i];
        const Vec3 airflow =
            flight::sectionAirflow(motion, frame.centreOfPressure, inWash ? wash : Vec3::zero(), right);
        const Vec3 airflowDirection = airflow.normalized();
        const float alpha = flight::sectionAngleOfAttack(airflowDirection, frame.chordDirection,
                                                         frame.spanDirection, mirrored);
        AngleOfAttack = alpha;

        float clMultiplier = 1.0f;
        float cdMultiplier = 1.0f;
        if (AttachedGroundEffect)
            AttachedGroundEffect->GetGroundEffectCoefficients(s.a, s.b, s.c, s.d, clMultiplier, cdMultiplier);

        flight::SectionCoefficients c;
        if (Aerofoil) {
            c.cl = Aerofoil->CL.evaluate(alpha, clHint_) * clMultiplier;
            c.cd = Aerofoil->CD.evaluate(alpha, cdHint_) * cdMultiplier;
            c.cm = Aerofoil->CM.evaluate(alpha, cmHint_);
        } else {
            c = flight::flatPlateCoefficients(alpha, CDOverride, clMultiplier, cdMultiplier);
        }

        const flight::SectionForces f = flight::sectionForces(airflow, airflowDirection, right, frame, c);
        if (!isFinite(f.lift) || !isFinite(f.drag) || !isFinite(f.torque)) {
            if (!reportedForce_) {
                reportedForce_ = true;
                log::warning("Wing \"" + object().name() + "\": section " + std::to_string(i) +
                             " force is not a number (check its transform, curves and settings); skipped.");
            }
            continue;
        }
        if (debug) drawSection(*debug, s, frame, airflow, f);
        // Lift and drag at the centre of pressure, then the moment: summed here as the body would
        // sum them (in double precision, the arm taken from the centre of mass) and handed over once.
        const Vec3 arm = frame.centreOfPressure - motion.centreOfMass;
        force.add(f.lift);
        torque.add(Vec3::cross(arm, f.lift));
        force.add(f.drag);
        torque.add(Vec3::cross(arm, f.drag));
        torque.add(f.torque);
    }
    if (force.touched) {
        Parent->addForce(force.get());
        Parent->addTorque(torque.get());
    }
}

KESTREL_BEHAVIOUR(Wing, "Wing", [](auto& t) {
    t.template base<AircraftAttachment>();
    t.field("Aerofoil", &Wing::Aerofoil);
    t.field("SectionCount", &Wing::SectionCount);
    t.field("WingTipWidthZeroToOne", &Wing::WingTipWidthZeroToOne);
    t.field("WingTipSweep", &Wing::WingTipSweep);
    t.field("WingTipAngle", &Wing::WingTipAngle);
    t.field("CDOverride", &Wing::CDOverride);
    t.field("WingArea", &Wing::WingArea);
    t.field("AngleOfAttack", &Wing::AngleOfAttack);
    t.field("WingRootLeadingEdge", &Wing::WingRootLeadingEdge);
    t.field("WingRootTrailingEdge", &Wing::WingRootTrailingEdge);
    t.field("WingTipLeadingEdge", &Wing::WingTipLeadingEdge);
    t.field("WingTipTrailingEdge", &Wing::WingTipTrailingEdge);
    t.field("RootLiftPosition", &Wing::RootLiftPosition);
    t.field("TipLiftPosition", &Wing::TipLiftPosition);
    t.field("LiftLineChordPosition", &Wing::LiftLineChordPosition);
    t.op("UpdateWingGeometry", &Wing::UpdateWingGeometry);
});

} // namespace kestrel
