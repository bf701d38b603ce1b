// The computational core of a wing: planform corners from a transform, spanwise sections, the
// trailing-edge bend of a control surface, and each section's airflow, angle of attack and
// forces. Plain inline functions on plain values, so the behaviours, the tests and the benchmarks
// share them and the force step pays no call per formula.
//
// The force step works in the wing's own frame (origin at the wing object's world position, axes
// those of its world rotation, unscaled). There the section geometry depends only on the wing's
// settings, its local scale and its control surface, so it is built once and kept while those
// stay the same, and the wing's right axis is +x.
#pragma once

#include <cmath>

#include "flight/Conversions.h"
#include "math/MathUtil.h"
#include "math/Quat.h"
#include "math/Vec3.h"

namespace kestrel::flight {

namespace detail {
inline Vec3 rotateAboutAxis(Vec3 v, Vec3 axis, float c, float s) {
    if (axis == Vec3::zero()) return v;
    return v * c + Vec3::cross(axis, v) * s + axis * (Vec3::dot(axis, v) * (1.0f - c));
}
} // namespace detail

/// Rotates v by angleDeg degrees about the unit axis: v cos + (axis x v) sin + axis (axis.v)(1 - cos).
/// A zero axis leaves v unchanged (as the quaternion sandwich of a zero axis does).
inline Vec3 rotateAboutAxis(Vec3 v, Vec3 axis, float angleDeg) {
    const float rad = angleDeg * kRadiansPerDegree;
    return detail::rotateAboutAxis(v, axis, std::cos(rad), std::sin(rad));
}

/// A rotation held as the world images of the local axes: turning a vector either way costs nine
/// multiplies, where the quaternion form costs about twice that.
struct Basis {
    Vec3 x, y, z;
    explicit Basis(Quat q) : x(q * Vec3::right()), y(q * Vec3::up()), z(q * Vec3::forward()) {}
    Vec3 toWorld(Vec3 v) const { return x * v.x + y * v.y + z * v.z; }
    /// The inverse rotation (the transpose; the rotation is orthonormal).
    Vec3 toLocal(Vec3 v) const { return {Vec3::dot(x, v), Vec3::dot(y, v), Vec3::dot(z, v)}; }
};

/// Planform settings of a wing (see Wing for their meaning).
struct WingShape {
    float tipWidth = 1.0f;               ///< taper ratio, tip chord / root chord
    float tipSweep = 0.0f;               ///< metres the tip centre moves along the wing's forward axis
    float tipAngle = 0.0f;               ///< degrees of tip twist about the right axis
    float liftLineChordPosition = 0.75f; ///< fraction of chord from the trailing edge

    bool operator==(const WingShape&) const = default;
};

/// Area (m^2) of the quadrilateral a-b-c-d by Brahmagupta's formula on its side lengths. Exact for
/// rectangles and unswept trapezoids; never negative (rounding below zero reads 0).
inline float calculateArea(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const float ab = (b - a).length();
    const float bc = (c - b).length();
    const float cd = (d - c).length();
    const float da = (a - d).length();
    const float s = (ab + bc + cd + da) * 0.5f;
    const float product = ((s - cd) * ((s - ab) * (s - bc))) * (s - da);
    // In exact arithmetic no factor is negative; rounding on a degenerate (collinear) quad can make
    // the product a tiny negative number, which would give NaN.
    return product > 0.0f ? std::sqrt(product) : 0.0f;
}

/// World-space corners (m) and the lift line of a whole wing, with its area (m^2).
struct WingCorners {
    Vec3 rootLeadingEdge, rootTrailingEdge, tipLeadingEdge, tipTrailingEdge;
    Vec3 rootLiftPosition, tipLiftPosition;
    float area = 0.0f;
};

/// Builds the corners from the wing object's world position (m), world rotation and own local
/// scale (x = span, z = root chord, both m; a negative x mirrors the wing). With position zero and
/// the identity rotation the corners come out in the wing's own frame.
inline WingCorners computeWingCorners(Vec3 position, Quat rotation, Vec3 localScale, const WingShape& shape) {
    const Vec3 right = rotation * Vec3::right();
    const Vec3 forward = rotation * Vec3::forward();
    const float sx = localScale.x;
    const float sz = localScale.z;

    WingCorners w;
    const Vec3 rootCentre = position - right * (sx * 0.5f);
    const Vec3 tipCentre = position + right * (sx * 0.5f) + forward * shape.tipSweep;
    w.rootLeadingEdge = rootCentre + forward * (sz * 0.5f);
    w.rootTrailingEdge = rootCentre - forward * (sz * 0.5f);

    const Vec3 tipHalfChord = forward * (shape.tipWidth * (sz * 0.5f));
    const Vec3 tipChord = (tipCentre + tipHalfChord) - (tipCentre - tipHalfChord);
    // The twist turns the tip chord about its own midpoint, about the wing's right axis.
    const Vec3 twisted = rotateAboutAxis(tipChord, right, shape.tipAngle);
    w.tipTrailingEdge = tipCentre - twisted * 0.5f;
    w.tipLeadingEdge = tipCentre + twisted * 0.5f;

    w.rootLiftPosition =
        w.rootTrailingEdge + (w.rootLeadingEdge - w.rootTrailingEdge) * shape.liftLineChordPosition;
    w.tipLiftPosition =
        w.tipTrailingEdge + (w.tipLeadingEdge - w.tipTrailingEdge) * shape.liftLineChordPosition;
    w.area = calculateArea(w.rootLeadingEdge, w.tipLeadingEdge, w.tipTrailingEdge, w.rootTrailingEdge);
    return w;
}

/// Corners of one spanwise section: a leading edge root side, b leading edge tip side,
/// c trailing edge tip side, d trailing edge root side.
struct SectionCorners {
    Vec3 a, b, c, d;
};

/// Section i of n equal spanwise strips.
inline SectionCorners sectionCorners(const WingCorners& w, int i, int n) {
    const float t0 = static_cast<float>(i);
    const float t1 = static_cast<float>(i + 1);
    const float fn = static_cast<float>(n);
    const Vec3 leading = w.tipLeadingEdge - w.rootLeadingEdge;
    const Vec3 trailing = w.tipTrailingEdge - w.rootTrailingEdge;
    // Multiplied first, then divided, so that the last section ends exactly on the tip.
    SectionCorners s;
    s.a = w.rootLeadingEdge + (leading * t0) / fn;
    s.b = w.rootLeadingEdge + (leading * t1) / fn;
    s.c = w.rootTrailingEdge + (trailing * t1) / fn;
    s.d = w.rootTrailingEdge + (trailing * t0) / fn;
    return s;
}

/// What the force step needs of a section's (possibly bent) corners.
struct SectionFrame {
    Vec3 centreOfPressure;    ///< m
    Vec3 chordDirection;      ///< unit, trailing edge to leading edge (zero for a zero chord)
    float chordLength = 0.0f; ///< m
    Vec3 spanDirection;       ///< unit, root side to tip side (zero for a zero span)
    float area = 0.0f;        ///< m^2
};

inline SectionFrame sectionFrame(const SectionCorners& s, float liftLineChordPosition) {
    const Vec3 rootLift = s.d + (s.a - s.d) * liftLineChordPosition;
    const Vec3 tipLift = s.c + (s.b - s.c) * liftLineChordPosition;
    const Vec3 leadingMid = s.a + (s.b - s.a) * 0.5f;
    const Vec3 trailingMid = s.d + (s.c - s.d) * 0.5f;
    const Vec3 chord = leadingMid - trailingMid;

    SectionFrame f;
    f.centreOfPressure = rootLift + (tipLift - rootLift) * 0.5f;
    f.chordLength = chord.length();
    f.chordDirection = chord.normalized();
    f.spanDirection = (tipLift - rootLift).normalized();
    f.area = calculateArea(s.a, s.b, s.c, s.d);
    return f;
}

/// Hinge points of a bent section.
struct HingeLine {
    Vec3 root, tip;
};

/// A vector to be turned about a fixed unit axis by angles that change: the parts of the turn that
/// do not depend on the angle, worked out once.
struct AxisTurn {
    Vec3 v, axis, axisCrossV;
    float axisDotV = 0.0f;

    AxisTurn() = default;
    AxisTurn(Vec3 vector, Vec3 unitAxis)
        : v(vector), axis(unitAxis), axisCrossV(Vec3::cross(unitAxis, vector)),
          axisDotV(Vec3::dot(unitAxis, vector)) {}
    /// v turned by the angle whose cosine and sine are given, as rotateAboutAxis turns it.
    Vec3 by(float cosine, float sine) const {
        if (axis == Vec3::zero()) return v;
        return v * cosine + axisCrossV * sine + axis * (axisDotV * (1.0f - cosine));
    }
};

/// What bending a section's trailing edge needs that does not depend on the deflection: the hinge
/// line that crosses the root- and tip-side chords at the given fractions from the trailing edge,
/// and the trailing-edge corners d and c relative to its ends.
struct TrailingEdgeHinge {
    HingeLine line;
    AxisTurn rootSide, tipSide;

    TrailingEdgeHinge() = default;
    TrailingEdgeHinge(const SectionCorners& s, float rootHingeFromTrailingEdge,
                      float tipHingeFromTrailingEdge) {
        line.root = s.d + (s.a - s.d) * rootHingeFromTrailingEdge;
        line.tip = s.c + (s.b - s.c) * tipHingeFromTrailingEdge;
        const Vec3 axis = (line.tip - line.root).normalized();
        rootSide = AxisTurn(s.d - line.root, axis);
        tipSide = AxisTurn(s.c - line.tip, axis);
    }
    /// Turns the corners c and d of the section the hinge was found on by the angle whose cosine
    /// and sine are given; a and b stay.
    void bend(SectionCorners& s, float cosine, float sine) const {
        // Both corners turn by the same rotation.
        s.d = line.root + rootSide.by(cosine, sine);
        s.c = line.tip + tipSide.by(cosine, sine);
    }
};

/// Turns the trailing-edge corners c and d by the angle whose cosine and sine are given about the
/// hinge line that crosses the root- and tip-side chords at the given fractions from the trailing
/// edge. Returns the hinge.
inline HingeLine bendTrailingEdge(SectionCorners& s, float rootHingeFromTrailingEdge,
                                  float tipHingeFromTrailingEdge, float cosine, float sine) {
    const TrailingEdgeHinge hinge(s, rootHingeFromTrailingEdge, tipHingeFromTrailingEdge);
    hinge.bend(s, cosine, sine);
    return hinge.line;
}

/// The same by deflectionDeg degrees.
inline HingeLine bendTrailingEdge(SectionCorners& s, float rootHingeFromTrailingEdge,
                                  float tipHingeFromTrailingEdge, float deflectionDeg) {
    const float rad = deflectionDeg * kRadiansPerDegree;
    return bendTrailingEdge(s, rootHingeFromTrailingEdge, tipHingeFromTrailingEdge, std::cos(rad),
                            std::sin(rad));
}

/// Angle of attack in degrees (-180..180) of the unit airflow direction on a section with the given
/// unit chord direction and lift axis (towards the section's upper side). Zero airflow gives +90.
inline float angleOfAttack(Vec3 airflowDirection, Vec3 chordDirection, Vec3 liftAxis) {
    float alpha =
        std::acos(clamp(Vec3::dot(chordDirection, -airflowDirection), -1.0f, 1.0f)) * kDegreesPerRadian;
    // Air arriving from below the chord gives a positive angle.
    if (Vec3::dot(liftAxis, airflowDirection) < 0.0f) alpha = -alpha;
    return alpha;
}

/// The lift axis of a section: chord x span, normalised; flipped on a mirrored wing, whose span
/// runs the other way, so that it points to the upper side on both halves.
inline Vec3 sectionLiftAxis(Vec3 chordDirection, Vec3 spanDirection, bool mirrored) {
    const Vec3 axis = Vec3::cross(chordDirection, spanDirection).normalized();
    return mirrored ? -axis : axis;
}

/// As angleOfAttack, with the lift axis taken from the section's directions. mirrored: the wing's
/// local x scale is negative.
inline float sectionAngleOfAttack(Vec3 airflowDirection, Vec3 chordDirection, Vec3 spanDirection,
                                  bool mirrored) {
    return angleOfAttack(airflowDirection, chordDirection,
                         sectionLiftAxis(chordDirection, spanDirection, mirrored));
}

/// Everything the force step and the ground probe need of one section, in the wing's own frame.
struct SectionGeometry {
    SectionCorners corners; ///< after the control surface's bend
    SectionFrame frame;
    Vec3 liftAxis;          ///< see sectionLiftAxis
    Vec3 probeOrigin;       ///< the section's geometric centre, where the ground probe starts
    float meanChord = 0.0f; ///< mean of the root- and tip-side chords, m
};

/// The parts of a section that only its leading edge decides, which a control surface's bend
/// leaves as they are.
struct LeadingEdge {
    Vec3 mid;            ///< midpoint of a-b
    float length = 0.0f; ///< |b - a|

    LeadingEdge() = default;
    explicit LeadingEdge(const SectionCorners& s)
        : mid(s.a + (s.b - s.a) * 0.5f), length((s.b - s.a).length()) {}
};

namespace detail {
// v.normalized(), its length already known.
inline Vec3 normalizedBy(Vec3 v, float length) {
    return length > kNormaliseEpsilon ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3::zero();
}
} // namespace detail

/// sectionFrame, calculateArea and sectionLiftAxis of the corners, and the probe origin and mean
/// chord, with each length and midpoint they share worked out once; `leading` is LeadingEdge(s).
inline SectionGeometry sectionGeometry(const SectionCorners& s, const LeadingEdge& leading,
                                       float liftLineChordPosition, bool mirrored) {
    SectionGeometry g;
    g.corners = s;
    const Vec3 rootChord = s.a - s.d; // trailing edge to leading edge, root side
    const Vec3 tipChord = s.b - s.c;
    const Vec3 rootLift = s.d + rootChord * liftLineChordPosition;
    const Vec3 tipLift = s.c + tipChord * liftLineChordPosition;
    const Vec3 trailingMid = s.d + (s.c - s.d) * 0.5f;
    const Vec3 chord = leading.mid - trailingMid;
    const Vec3 span = tipLift - rootLift;

    SectionFrame& f = g.frame;
    f.centreOfPressure = rootLift + span * 0.5f;
    f.chordLength = chord.length();
    f.chordDirection = detail::normalizedBy(chord, f.chordLength);
    f.spanDirection = span.normalized();
    // calculateArea(a, b, c, d): |c - b| is |b - c| and |a - d| the root chord's length.
    const float ab = leading.length;
    const float bc = tipChord.length();
    const float cd = (s.d - s.c).length();
    const float da = rootChord.length();
    const float half = (ab + bc + cd + da) * 0.5f;
    const float product = ((half - cd) * ((half - ab) * (half - bc))) * (half - da);
    f.area = product > 0.0f ? std::sqrt(product) : 0.0f;

    g.liftAxis = sectionLiftAxis(f.chordDirection, f.spanDirection, mirrored);
    const Vec3 rootMid = s.d + rootChord * 0.5f;
    const Vec3 tipMid = s.c + tipChord * 0.5f;
    g.probeOrigin = rootMid + (tipMid - rootMid) * 0.5f;
    g.meanChord = (da + bc) * 0.5f;
    return g;
}

inline SectionGeometry sectionGeometry(const SectionCorners& s, float liftLineChordPosition, bool mirrored) {
    return sectionGeometry(s, LeadingEdge(s), liftLineChordPosition, mirrored);
}

/// The body's motion as every section of a step sees it, worked out once per step.
struct BodyMotion {
    Vec3 velocity;      ///< m/s
    Vec3 rateDirection; ///< unit angular velocity (zero at or below the normalising threshold)
    float rate = 0.0f;  ///< |angular velocity|, rad/s
    Vec3 centreOfMass;  ///< m
    float rotationalScale = 1.0f;

    BodyMotion(Vec3 v, Vec3 w, Vec3 com, float scale)
        : velocity(v), rateDirection(w.normalized()), rate(w.length()), centreOfMass(com),
          rotationalScale(scale) {}
};

namespace detail {
// Minus the body's velocity, plus -(w x r) scaled, plus the prop wash: the airflow before the
// spanwise part goes. The rotational part is zero when |w| or |r| is at or below the normalising
// threshold; above it, (w^ x r^)(-|w||r|) is -(w^ x r)|w|, which needs no root or division.
inline Vec3 airflowWithSpan(const BodyMotion& body, Vec3 at, Vec3 propWash) {
    const Vec3 arm = at - body.centreOfMass;
    const Vec3 rotational = arm.sqrLength() > kNormaliseEpsilon * kNormaliseEpsilon
                                ? Vec3::cross(body.rateDirection, arm) * (-body.rate)
                                : Vec3::zero();
    return (-body.velocity + rotational * body.rotationalScale) + propWash;
}
} // namespace detail

/// Air velocity (m/s) relative to a section whose centre of pressure is at `at`: the body's motion,
/// the prop wash, with the part along the wing's unit right axis removed. All in one frame.
inline Vec3 sectionAirflow(const BodyMotion& body, Vec3 at, Vec3 propWash, Vec3 wingRight) {
    const Vec3 w = detail::airflowWithSpan(body, at, propWash);
    return w - wingRight * Vec3::dot(wingRight, w);
}

/// sectionAirflow in the wing's own frame, where the right axis is +x: the spanwise part is the x
/// component, and removing it leaves it exactly zero.
inline Vec3 sectionAirflowWingFrame(const BodyMotion& body, Vec3 at, Vec3 propWash) {
    Vec3 w = detail::airflowWithSpan(body, at, propWash);
    w.x = 0.0f;
    return w;
}

/// Air velocity (m/s, world) relative to a section: minus the body's velocity, plus minus (w x r)
/// scaled by rotationalScale (zero when |w| or |r| is 1e-5 or less), plus the prop wash, with the
/// part along the wing's right axis removed.
inline Vec3 sectionAirflow(Vec3 bodyVelocity, Vec3 angularVelocity, Vec3 armFromCentreOfMass,
                           float rotationalScale, Vec3 propWash, Vec3 wingRight) {
    return sectionAirflow(BodyMotion(bodyVelocity, angularVelocity, Vec3::zero(), rotationalScale),
                          armFromCentreOfMass, propWash, wingRight);
}

struct SectionCoefficients {
    float cl = 0.0f, cd = 0.0f, cm = 0.0f;
};

/// The flat plate used without aerofoil data: CL = 2 pi per radian (no stall), CD as given, CM 0.
inline SectionCoefficients flatPlateCoefficients(float alphaDeg, float cdOverride, float clMultiplier,
                                                 float cdMultiplier) {
    SectionCoefficients c;
    c.cl = (alphaDeg * kRadiansPerDegree * kTwoPi) * clMultiplier;
    c.cd = cdOverride * cdMultiplier;
    c.cm = 0.0f;
    return c;
}

/// Lift and drag (N) act at the centre of pressure; torque (N m) about the body.
struct SectionForces {
    Vec3 lift, drag, torque;
};

namespace detail {
// The magnitudes and the vectors that follow from a unit (or zero) lift direction; shared by both
// frames.
inline SectionForces sectionForces(float v, Vec3 liftDirection, Vec3 airflowDirection,
                                   const SectionFrame& frame, SectionCoefficients c) {
    const float q = 0.5f * kAirDensity * v * v;
    const float lift = q * frame.area * c.cl;
    const float drag = q * frame.area * c.cd;
    const float moment = kHalfAirDensity * v * v * frame.area * frame.chordLength * c.cm;

    SectionForces f;
    f.lift = liftDirection * lift;
    f.drag = airflowDirection * drag;
    // The moment axis follows the applied lift: it flips with negative lift and vanishes at zero.
    // The lift direction is a unit vector (or zero), so the applied lift normalised is the
    // direction itself with the lift's sign, and zero at or below the normalising threshold.
    const Vec3 appliedDirection =
        std::fabs(lift) > kNormaliseEpsilon ? (lift > 0.0f ? liftDirection : -liftDirection) : Vec3::zero();
    const Vec3 momentAxis = Vec3::cross(frame.chordDirection, appliedDirection).normalized();
    f.torque = momentAxis * moment;
    return f;
}
} // namespace detail

/// Turns coefficients into forces for a section in airflow W (m/s), the airflow's direction
/// already normalised; the wing's unit right axis in the same frame.
inline SectionForces sectionForces(Vec3 airflow, Vec3 airflowDirection, Vec3 wingRight,
                                   const SectionFrame& frame, SectionCoefficients c) {
    return detail::sectionForces(airflow.length(), Vec3::cross(wingRight, airflow).normalized(),
                                 airflowDirection, frame, c);
}

inline SectionForces sectionForces(Vec3 airflow, Vec3 wingRight, const SectionFrame& frame,
                                   SectionCoefficients c) {
    return sectionForces(airflow, airflow.normalized(), wingRight, frame, c);
}

/// A section's airflow in the wing's own frame, with its speed and direction.
struct WingFrameAirflow {
    Vec3 velocity;      ///< m/s, no x part
    float speed = 0.0f; ///< |velocity|
    Vec3 direction;     ///< velocity normalised (zero at or below the threshold)
    /// right x velocity normalised, with right = +x: (0, -z, y) / speed, as long as the airflow.
    Vec3 liftDirection;
};

inline WingFrameAirflow wingFrameAirflow(Vec3 w) {
    WingFrameAirflow a;
    a.velocity = w;
    a.speed = w.length();
    if (a.speed > kNormaliseEpsilon) {
        a.direction = {w.x / a.speed, w.y / a.speed, w.z / a.speed};
        a.liftDirection = {0.0f, -w.z / a.speed, w.y / a.speed};
    }
    return a;
}

/// sectionForces in the wing's own frame.
inline SectionForces sectionForcesWingFrame(const WingFrameAirflow& a, const SectionFrame& frame,
                                            SectionCoefficients c) {
    return detail::sectionForces(a.speed, a.liftDirection, a.direction, frame, c);
}

} // namespace kestrel::flight
