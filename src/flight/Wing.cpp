/*
 * Works out a wing's aerodynamic force strip by strip in each physics step and applies it to the
 * aircraft's rigid body. refreshSections compares settings, local scale and control surface with
 * what the cached sections were built from, and rebuilds only what changed, in the wing's own
 * frame. onPhysicsStep carries the body's motion into that frame, finds airflow, angle,
 * coefficients and forces per section, and hands over one summed force and torque in world axes.
 * The neighbouring behaviours are looked up once, in onStart, so that has to run before the first
 * step for them to take part.
 */
#include "flight/Wing.h"

#include <algorithm>
#include <optional>

#include "flight/Aerofoil.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/GroundEffect.h"
#include "flight/PropWash.h"
#include "math/MathUtil.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflect.h"

namespace kestrel {

void Wing::onLoad() {
    // No sections would give no lift at all, and a hundred thousand would take minutes a step.
    if (SectionCount < kMinSections || SectionCount > kMaxSections) {
        // For example, 0 becomes 1 and 250 becomes 100. The count is a public field that can
        // change after loading, so the code below still copes with zero, negative and very large
        // values.
        const int clamped = std::clamp(SectionCount, kMinSections, kMaxSections);
        log::warning("Wing \"" + object().name() + "\": SectionCount " + std::to_string(SectionCount) +
                     " is outside " + std::to_string(kMinSections) + " to " + std::to_string(kMaxSections) +
                     "; using " + std::to_string(clamped) + ".");
        SectionCount = clamped;
    }
}

void Wing::onStart() {
    // The body and the aircraft come from the root object, the other behaviours from this one. Any
    // of them may be absent; the force step checks each pointer it uses.
    WingBoxCollider = object().getBehaviour<BoxCollider>();
    SceneObject& root = object().root();
    Parent = root.getBehaviour<RigidBody>();
    ParentAircraft = root.getBehaviour<Aircraft>();
    AttachedControlSurface = object().getBehaviour<ControlSurface>();
    AttachedPropWash = object().getBehaviour<PropWash>();
    AttachedGroundEffect = object().getBehaviour<GroundEffect>();
    const std::string name = "Wing \"" + object().name() + "\": ";
    if (!Parent) log::warning(name + "no rigid body on the aircraft root; the wing applies no force.");
    // Without an Aerofoil the flat plate takes over, so there are no curves to check. An empty
    // curve only earns a warning and the wing keeps running.
    if (Aerofoil) {
        for (auto [curve, label] :
             {std::pair{&Aerofoil->CL, "CL"}, {&Aerofoil->CD, "CD"}, {&Aerofoil->CM, "CM"}})
            if (curve->empty())
                log::warning(name + "its Aerofoil's " + label +
                             " curve has no keys; it reads 0 at every angle.");
    }
}

namespace {

// Sections are kept in the wing's own frame up to this many; a wing cut finer still works them out
// every step rather than holding a table that size.
constexpr int kMaxKeptSections = 4096;

// An index beyond the flag list counts as not bent, so a list shorter than SectionCount leaves the
// remaining outer sections straight.
bool bends(const ControlSurface& cs, int i) {
    return i >= 0 && i < static_cast<int>(cs.AffectedSections.size()) && cs.AffectedSections[i];
}

// Whether lift, drag and torque are finite in every component: x - x is 0 for a finite x and NaN
// for an infinite or NaN one, so the sum of the nine is 0 exactly when all are finite.
bool allFinite(const flight::SectionForces& f) {
    // This relies on IEEE arithmetic: a fast-math build may fold x - x to 0, and the test would
    // then pass for infinities and NaN as well.
    const float sum = (f.lift.x - f.lift.x) + (f.lift.y - f.lift.y) + (f.lift.z - f.lift.z) +
                      (f.drag.x - f.drag.x) + (f.drag.y - f.drag.y) + (f.drag.z - f.drag.z) +
                      (f.torque.x - f.torque.x) + (f.torque.y - f.torque.y) + (f.torque.z - f.torque.z);
    return sum == 0.0f;
}

// The corners already contain the local scale, so only rotation and position remain to be applied.
flight::SectionCorners toWorld(const flight::SectionCorners& s, Vec3 position, const flight::Basis& basis) {
    return {position + basis.toWorld(s.a), position + basis.toWorld(s.b), position + basis.toWorld(s.c),
            position + basis.toWorld(s.d)};
}

// Takes everything in world coordinates, so callers convert from the wing's frame first.
void drawSection(Renderer& r, const flight::SectionCorners& s, Vec3 centreOfPressure, Vec3 chordDirection,
                 float chordLength, Vec3 airflow, Vec3 lift, Vec3 drag) {
    const Color outline{0.8f, 0.8f, 0.8f, 1.0f};
    r.debugLine(s.a, s.b, outline);
    r.debugLine(s.b, s.c, outline);
    r.debugLine(s.c, s.d, outline);
    r.debugLine(s.d, s.a, outline);
    const Vec3 x = centreOfPressure;
    // The chord line is centred on the centre of pressure, not on mid-chord. With a 2 m chord and
    // the lift line at 0.75, it reaches 0.5 m past the leading edge and stops 0.5 m short of the
    // trailing edge.
    r.debugLine(x - chordDirection * (chordLength * 0.5f), x + chordDirection * (chordLength * 0.5f),
                Color{1, 1, 0, 1});
    // Airflow 0.05 s of travel; forces 1 mm per newton.
    r.debugLine(x, x + airflow * 0.05f, Color{0, 0.6f, 1, 1});
    r.debugLine(x, x + lift * 0.001f, Color{0, 1, 0, 1});
    r.debugLine(x, x + drag * 0.001f, Color{1, 0, 0, 1});
}

} // namespace

// Works out one section from corners_ when no kept entry can serve, so refreshSections must have
// run first. The control surface is given corners in the wing's frame, and the hinge positions
// read back from it are therefore taken as local too. They wait in lastHinge_ until
// writeWorldCorners replaces the surface's fields with world positions.
flight::SectionGeometry Wing::buildSection(int i, bool mirrored) {
    flight::SectionCorners s = flight::sectionCorners(corners_, i, SectionCount);
    if (ControlSurface* cs = AttachedControlSurface) {
        cs->ModifyWingGeometry(i, s.a, s.b, s.c, s.d);
        if (bends(*cs, i)) {
            bendsAny_ = true;
            lastHinge_ = {cs->WingRootAileronHingePos, cs->WingTipAileronHingePos};
        }
    }
    return flight::sectionGeometry(s, LiftLineChordPosition, mirrored);
}

// Ends in one of three ways: nothing changed and it returns, only the deflection moved and just
// the bent sections are redone, or everything is rebuilt.
void Wing::refreshSections() {
    // Position and rotation are left out of this key on purpose: the sections live in the wing's
    // own frame, so flying about does not make them stale.
    Planform p;
    p.scale = transform().localScale();
    p.shape.tipWidth = WingTipWidthZeroToOne;
    p.shape.tipSweep = WingTipSweep;
    p.shape.tipAngle = WingTipAngle;
    p.shape.liftLineChordPosition = LiftLineChordPosition;
    p.sections = SectionCount;
    const ControlSurface* cs = AttachedControlSurface;

    // built_ forces the first build even if the settings happen to equal a default Planform.
    const bool planformChanged = !built_ || !(p == planform_);
    bool rebuildAll = planformChanged || cs != bend_.surface;
    bool rebuildBent = false;
    if (!rebuildAll && cs) {
        // Hinge distances and flags decide which sections are in bent_ and where their hinges lie,
        // so a change to either needs a full rebuild. A new deflection alters only the angle of
        // turn.
        if (cs->RootHingeDistanceFromTrailingEdge != bend_.rootHinge ||
            cs->TipHingeDistanceFromTrailingEdge != bend_.tipHinge || cs->AffectedSections != bend_.affected)
            rebuildAll = true;
        else if (cs->CurrentDeflection != bend_.deflection)
            rebuildBent = true; // only the sections the surface bends move
    }
    if (!rebuildAll && !rebuildBent) return;

    if (planformChanged) {
        planform_ = p;
        // Zero position and identity rotation give corners in the wing's own frame, with the scale
        // worked in.
        corners_ = flight::computeWingCorners(Vec3::zero(), Quat::identity(), p.scale, p.shape);
        // At 4097 sections the table is emptied and buildSection does the work in every step
        // instead.
        keepsSections_ = SectionCount > 0 && SectionCount <= kMaxKeptSections;
        sections_.resize(keepsSections_ ? static_cast<std::size_t>(SectionCount) : 0);
    }
    // The flag list is copied only in a full rebuild; on a deflection-only pass it has just been
    // found equal.
    bend_.surface = cs;
    if (cs) {
        bend_.deflection = cs->CurrentDeflection;
        bend_.rootHinge = cs->RootHingeDistanceFromTrailingEdge;
        bend_.tipHinge = cs->TipHingeDistanceFromTrailingEdge;
    }
    built_ = true;
    const bool mirrored = p.scale.x < 0.0f;
    // One cosine and sine pair serves all bent sections. Without a surface the default Turn goes
    // unused, since no section is bent.
    const ControlSurface::Turn turn = cs ? AttachedControlSurface->deflectionTurn() : ControlSurface::Turn{};

    if (rebuildAll) {
        if (cs)
            bend_.affected = cs->AffectedSections;
        else
            bend_.affected.clear();
        bent_.clear();
        for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
            flight::SectionCorners s = flight::sectionCorners(corners_, i, SectionCount);
            if (cs && bends(*cs, i)) {
                // Stored before bend() alters s. Later deflections start again from these unbent
                // corners, so successive turns do not add up and rounding does not build up from
                // step to step.
                bent_.push_back({i, s, flight::LeadingEdge(s),
                                 flight::TrailingEdgeHinge(s, bend_.rootHinge, bend_.tipHinge)});
                bent_.back().hinge.bend(s, turn.cosine, turn.sine);
            }
            sections_[static_cast<std::size_t>(i)] =
                flight::sectionGeometry(s, LiftLineChordPosition, mirrored);
        }
        bendsAny_ = !bent_.empty();
        // Sections are visited from root to tip, so the last entry is the bent section nearest the
        // tip.
        if (bendsAny_) lastHinge_ = bent_.back().hinge.line;
        return;
    }
    // Only the deflection moved: the bent sections turn from their kept unbent corners.
    for (const BentSection& b : bent_) {
        flight::SectionCorners s = b.unbent;
        b.hinge.bend(s, turn.cosine, turn.sine);
        // Turning the trailing edge leaves the leading one in place, so the stored leading-edge
        // data is reused here.
        sections_[static_cast<std::size_t>(b.index)] =
            flight::sectionGeometry(s, b.leading, LiftLineChordPosition, mirrored);
    }
}

// Brings the public outputs into the world from corners_, and with them the hinge fields of the
// attached control surface. It reads bendsAny_ and lastHinge_, so it must follow whatever last set
// those.
void Wing::writeWorldCorners(Vec3 position, const flight::Basis& basis) {
    WingRootLeadingEdge = position + basis.toWorld(corners_.rootLeadingEdge);
    WingRootTrailingEdge = position + basis.toWorld(corners_.rootTrailingEdge);
    WingTipLeadingEdge = position + basis.toWorld(corners_.tipLeadingEdge);
    WingTipTrailingEdge = position + basis.toWorld(corners_.tipTrailingEdge);
    RootLiftPosition = position + basis.toWorld(corners_.rootLiftPosition);
    TipLiftPosition = position + basis.toWorld(corners_.tipLiftPosition);
    // Moving and turning the wing leave its area unchanged, so the cached value serves.
    WingArea = corners_.area;
    // The control surface's hinge fields describe the last section it bent, in the world.
    if (bendsAny_ && AttachedControlSurface) {
        AttachedControlSurface->WingRootAileronHingePos = position + basis.toWorld(lastHinge_.root);
        AttachedControlSurface->WingTipAileronHingePos = position + basis.toWorld(lastHinge_.tip);
    }
}

// Brings the corner outputs up to date on demand, without applying any force.
void Wing::UpdateWingGeometry() {
    refreshSections();
    const Transform& t = transform();
    writeWorldCorners(t.position(), flight::Basis(t.rotation()));
}

// Gives one section's corners from the kept table, or builds them when there is no table or i lies
// outside it. An index outside the wing is not refused: its strip is extrapolated along the two
// edges.
flight::SectionCorners Wing::sectionCorners(int i) {
    refreshSections();
    const Transform& t = transform();
    const flight::Basis basis(t.rotation());
    const flight::SectionCorners local = keepsSections_ && i >= 0 && i < SectionCount
                                             ? sections_[static_cast<std::size_t>(i)].corners
                                             : buildSection(i, planform_.scale.x < 0.0f).corners;
    const flight::SectionCorners world = toWorld(local, t.position(), basis);
    // Has to follow buildSection, which may leave lastHinge_ holding the hinge of section i; the
    // surface's hinge fields are then written from that in world coordinates.
    writeWorldCorners(t.position(), basis);
    return world;
}

// Runs the whole force calculation for one step: refresh the sections, collect what they share,
// loop over them, then hand the totals to the body. The centre of mass is taken relative to the
// wing's position, because section points are measured from there.
void Wing::onPhysicsStep() {
    refreshSections();
    const Transform& t = transform();
    const Vec3 position = t.position();
    const flight::Basis basis(t.rotation());
    writeWorldCorners(position, basis);
    // The corner and area outputs are already current at this point; without a body only the
    // forces are left out.
    if (!Parent) return;

    // Everything below is in the wing's own frame, where its right axis is +x; the sums go back to
    // the world once at the end.
    const flight::BodyMotion motion(basis.toLocal(Parent->velocity()),
                                    basis.toLocal(Parent->angularVelocity()),
                                    basis.toLocal(Parent->worldCenterOfMass() - position),
                                    ParentAircraft ? ParentAircraft->RollwiseDamping : 1.0f);
    const bool mirrored = planform_.scale.x < 0.0f;

    Vec3 wash{0, 0, 0};
    const std::vector<bool>* washed = nullptr;
    if (AttachedPropWash && AttachedPropWash->PropWashSource) {
        // A thrust of 2000 N at a strength of 0.01 gives 20 m/s of air against the thrust
        // direction. The vector is worked out once, and the flags decide which sections feel it.
        wash = basis.toLocal(-AttachedPropWash->PropWashSource->Thrust * AttachedPropWash->PropWashStrength);
        washed = &AttachedPropWash->AffectedSections;
    }

    // The development view shows each section's outline, chord, airflow, lift and drag.
    Renderer* debug = context().renderer.debugView() ? &context().renderer : nullptr;

    // Ground probes. When nothing the probes can see lies within their reach of the whole wing,
    // every probe would miss and leave its multipliers at 1: none is cast. The development view
    // casts them all, to show them.
    GroundEffect* ground = AttachedGroundEffect;
    Vec3 probeDirection{0, 0, 0};
    bool nearOnly = false; // the probes look only among what mayHitFrom found near the wing
    if (ground && SectionCount > 0) {
        probeDirection = ground->probeDirection();
        // Without a table the origins are worked out inside the section loop. The reach test is
        // then skipped, and the probes are cast with nearOnly false.
        if (keepsSections_) {
            // The vector keeps its capacity between steps, so an unchanged section count needs no
            // new allocation.
            probeOrigins_.resize(sections_.size());
            Vec3 lo{0, 0, 0}, hi{0, 0, 0};
            for (std::size_t i = 0; i < sections_.size(); ++i) {
                const Vec3 o = position + basis.toWorld(sections_[i].probeOrigin);
                probeOrigins_[i] = o;
                // The box starts from the first origin rather than from the zeros above; otherwise
                // it would always stretch to the world's origin and the reach test would mean
                // little.
                lo = i == 0 ? o : Vec3::min(lo, o);
                hi = i == 0 ? o : Vec3::max(hi, o);
            }
            if (!debug) {
                nearOnly = ground->mayHitFrom(lo, hi, probeDirection);
                if (!nearOnly) ground = nullptr;
            }
        }
    }

    // Adds up float vectors in double precision. touched tells a sum of zero from no contribution
    // at all.
    struct Sum {
        double x = 0, y = 0, z = 0;
        bool touched = false;
        void add(Vec3 v) { x += v.x, y += v.y, z += v.z, touched = true; }
        Vec3 get() const { return {float(x), float(y), float(z)}; }
    } force, torque;

    // buildSection sets this again if it bends a section in this step. Without the reset, a hinge
    // from an earlier step could be written out as current.
    if (!keepsSections_) bendsAny_ = false;
    // Asked once per step, not once per section.
    const bool sharedCurveTimes = Aerofoil && Aerofoil->sharesKeyTimes();
    std::optional<flight::SectionGeometry> worked; // a section not kept, worked out for this step
    for (int i = 0; i < SectionCount; ++i) {
        // Both branches yield a reference, so nothing is copied. The one from emplace refers to
        // the value inside worked and holds until the next pass replaces it.
        const flight::SectionGeometry& g = keepsSections_ ? sections_[static_cast<std::size_t>(i)]
                                                          : worked.emplace(buildSection(i, mirrored));
        const flight::SectionFrame& frame = g.frame;

        // A flag list shorter than the wing leaves the sections beyond its end out of the wash.
        const bool inWash = washed && i < static_cast<int>(washed->size()) && (*washed)[i];
        const flight::WingFrameAirflow air = flight::wingFrameAirflow(
            flight::sectionAirflowWingFrame(motion, frame.centreOfPressure, inWash ? wash : Vec3::zero()));
        const float alpha = flight::angleOfAttack(air.direction, frame.chordDirection, g.liftAxis);
        // Overwritten on each pass, so the section at the tip has the last word, even if its force
        // is skipped below.
        AngleOfAttack = alpha;

        float clMultiplier = 1.0f;
        float cdMultiplier = 1.0f;
        if (ground) {
            const Vec3 origin = keepsSections_ ? probeOrigins_[static_cast<std::size_t>(i)]
                                               : position + basis.toWorld(g.probeOrigin);
            ground->coefficientsAt(origin, g.meanChord, probeDirection, clMultiplier, cdMultiplier, nearOnly);
        }

        flight::SectionCoefficients c;
        if (Aerofoil) {
            const kestrel::Aerofoil::Coefficients k =
                Aerofoil->evaluate(alpha, curveHints_, sharedCurveTimes);
            // Ground effect scales lift and drag; the moment coefficient passes through unscaled.
            c.cl = k.cl * clMultiplier;
            c.cd = k.cd * cdMultiplier;
            c.cm = k.cm;
        } else {
            c = flight::flatPlateCoefficients(alpha, CDOverride, clMultiplier, cdMultiplier);
        }

        const flight::SectionForces f = flight::sectionForcesWingFrame(air, frame, c);
        // A single NaN would spoil the totals and, through them, the body's motion. Only the bad
        // section is dropped; the others still count.
        if (!allFinite(f)) {
            // The warning comes once per wing, since the flag is not cleared again. Otherwise a
            // lasting fault would log a line for each bad section in each step.
            if (!reportedForce_) {
                reportedForce_ = true;
                log::warning("Wing \"" + object().name() + "\": section " + std::to_string(i) +
                             " force is not a number (check its transform, curves and settings); skipped.");
            }
            continue;
        }
        if (debug)
            drawSection(*debug, toWorld(g.corners, position, basis),
                        position + basis.toWorld(frame.centreOfPressure), basis.toWorld(frame.chordDirection),
                        frame.chordLength, basis.toWorld(air.velocity), basis.toWorld(f.lift),
                        basis.toWorld(f.drag));
        // Lift and drag at the centre of pressure, then the moment: summed here as the body would
        // sum them (in double precision, the arm taken from the centre of mass) and handed over once.
        const Vec3 arm = frame.centreOfPressure - motion.centreOfMass;
        force.add(f.lift);
        // A section 4 m from the centre of mass along x with 500 N of lift along y adds 2000 N m
        // about z.
        torque.add(Vec3::cross(arm, f.lift));
        force.add(f.drag);
        torque.add(Vec3::cross(arm, f.drag));
        // The pitching moment is a pure couple, so it needs no arm.
        torque.add(f.torque);
    }
    if (!keepsSections_) writeWorldCorners(position, basis); // the hinge fields, now in the world
    // Stays false when there are no sections or all were skipped, and the body is then left alone.
    if (force.touched) {
        // The arms were measured from the centre of mass, so the turning effect of the forces is
        // already contained in the torque.
        Parent->addForce(basis.toWorld(force.get()));
        Parent->addTorque(basis.toWorld(torque.get()));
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
    // The fields from here to TipLiftPosition are results: values set from outside are overwritten
    // by the next step that computes them.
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
