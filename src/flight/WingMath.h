// The computational core of a wing: planform corners from a transform, spanwise sections, the
// trailing-edge bend of a control surface, and each section's airflow, angle of attack and
// forces. Plain functions on plain values, so the behaviours and the benchmarks share them.
#pragma once

#include "math/Quat.h"
#include "math/Vec3.h"

namespace kestrel::flight {

/// Rotates v by angleDeg degrees about the unit axis: v cos + (axis x v) sin + axis (axis.v)(1 - cos).
/// A zero axis leaves v unchanged (as the quaternion sandwich of a zero axis does).
Vec3 rotateAboutAxis(Vec3 v, Vec3 axis, float angleDeg);

/// Planform settings of a wing (see Wing for their meaning).
struct WingShape {
    float tipWidth = 1.0f;               ///< taper ratio, tip chord / root chord
    float tipSweep = 0.0f;               ///< metres the tip centre moves along the wing's forward axis
    float tipAngle = 0.0f;               ///< degrees of tip twist about the right axis
    float liftLineChordPosition = 0.75f; ///< fraction of chord from the trailing edge
};

/// World-space corners (m) and the lift line of a whole wing, with its area (m^2).
struct WingCorners {
    Vec3 rootLeadingEdge, rootTrailingEdge, tipLeadingEdge, tipTrailingEdge;
    Vec3 rootLiftPosition, tipLiftPosition;
    float area = 0.0f;
};

/// Builds the corners from the wing object's world position (m), world rotation and own local
/// scale (x = span, z = root chord, both m; a negative x mirrors the wing).
WingCorners computeWingCorners(Vec3 position, Quat rotation, Vec3 localScale, const WingShape& shape);

/// Area (m^2) of the quadrilateral a-b-c-d by Brahmagupta's formula on its side lengths. Exact for
/// rectangles and unswept trapezoids; never negative (rounding below zero reads 0).
float calculateArea(Vec3 a, Vec3 b, Vec3 c, Vec3 d);

/// Corners of one spanwise section: a leading edge root side, b leading edge tip side,
/// c trailing edge tip side, d trailing edge root side.
struct SectionCorners {
    Vec3 a, b, c, d;
};

/// Section i of n equal spanwise strips.
SectionCorners sectionCorners(const WingCorners& wing, int i, int n);

/// What the force step needs of a section's (possibly bent) corners.
struct SectionFrame {
    Vec3 centreOfPressure;    ///< world, m
    Vec3 chordDirection;      ///< unit, trailing edge to leading edge (zero for a zero chord)
    float chordLength = 0.0f; ///< m
    Vec3 spanDirection;       ///< unit, root side to tip side (zero for a zero span)
    float area = 0.0f;        ///< m^2
};

SectionFrame sectionFrame(const SectionCorners& s, float liftLineChordPosition);

/// Hinge points (world) of a bent section.
struct HingeLine {
    Vec3 root, tip;
};

/// Turns the trailing-edge corners c and d by deflectionDeg about the hinge line that crosses the
/// root- and tip-side chords at the given fractions from the trailing edge. Returns the hinge.
HingeLine bendTrailingEdge(SectionCorners& s, float rootHingeFromTrailingEdge, float tipHingeFromTrailingEdge,
                           float deflectionDeg);

/// Air velocity (m/s, world) relative to a section: minus the body's velocity, plus minus (w x r)
/// scaled by rotationalScale (zero when |w| or |r| is 1e-5 or less), plus the prop wash, with the
/// part along the wing's right axis removed.
Vec3 sectionAirflow(Vec3 bodyVelocity, Vec3 angularVelocity, Vec3 armFromCentreOfMass, float rotationalScale,
                    Vec3 propWash, Vec3 wingRight);

/// The body's motion as every section of a step sees it, worked out once per step.
struct BodyMotion {
    Vec3 velocity;      ///< m/s, world
    Vec3 rateDirection; ///< unit angular velocity (zero at or below the normalising threshold)
    float rate = 0.0f;  ///< |angular velocity|, rad/s
    Vec3 centreOfMass;  ///< world, m
    float rotationalScale = 1.0f;

    BodyMotion(Vec3 velocity, Vec3 angularVelocity, Vec3 centreOfMass, float rotationalScale);
};

/// sectionAirflow at the world point `at` (the section's centre of pressure); the same result.
Vec3 sectionAirflow(const BodyMotion& body, Vec3 at, Vec3 propWash, Vec3 wingRight);

/// Angle of attack in degrees (-180..180) of the unit airflow direction on the section. Zero
/// airflow gives +90. mirrored: the wing's local x scale is negative.
float sectionAngleOfAttack(Vec3 airflowDirection, Vec3 chordDirection, Vec3 spanDirection, bool mirrored);

struct SectionCoefficients {
    float cl = 0.0f, cd = 0.0f, cm = 0.0f;
};

/// The flat plate used without aerofoil data: CL = 2 pi per radian (no stall), CD as given, CM 0.
SectionCoefficients flatPlateCoefficients(float alphaDeg, float cdOverride, float clMultiplier,
                                          float cdMultiplier);

/// Lift and drag (N) act at the centre of pressure; torque (N m) about the body.
struct SectionForces {
    Vec3 lift, drag, torque;
};

/// Turns coefficients into world forces for a section in airflow W (m/s).
SectionForces sectionForces(Vec3 airflow, Vec3 wingRight, const SectionFrame& frame, SectionCoefficients c);
/// The same, with the airflow's direction already normalised.
SectionForces sectionForces(Vec3 airflow, Vec3 airflowDirection, Vec3 wingRight, const SectionFrame& frame,
                            SectionCoefficients c);

} // namespace kestrel::flight
