/*
 * Does the geometry and aerodynamics of a wing cut into spanwise strips, as functions that keep no
 * state. The chain runs from the whole wing's corners to one strip's corners, an optional
 * trailing-edge bend and the strip's frame, then on to airflow, angle of attack, coefficients and
 * forces. The vectors passed to one call must share a frame, be it the world or the wing's own.
 * Strip corners go round the outline: root leading, tip leading, tip trailing, root trailing.
 */
#include "flight/WingMath.h"

#include <cmath>

#include "flight/Conversions.h"
#include "math/MathUtil.h"

namespace kestrel::flight {

namespace {
// Rodrigues' rotation formula, for a unit axis and a ready cosine and sine. A zero axis, as from a
// hinge with no length, returns v as it is; the formula alone would shrink it to v * c.
Vec3 rotateAboutAxis(Vec3 v, Vec3 axis, float c, float s) {
    if (axis == Vec3::zero()) return v;
    return v * c + Vec3::cross(axis, v) * s + axis * (Vec3::dot(axis, v) * (1.0f - c));
}
} // namespace

Vec3 rotateAboutAxis(Vec3 v, Vec3 axis, float angleDeg) {
    const float rad = angleDeg * kRadiansPerDegree;
    return rotateAboutAxis(v, axis, std::cos(rad), std::sin(rad));
}

WingCorners computeWingCorners(Vec3 position, Quat rotation, Vec3 localScale, const WingShape& shape) {
    const Vec3 right = rotation * Vec3::right();
    const Vec3 forward = rotation * Vec3::forward();
    const float sx = localScale.x;
    const float sz = localScale.z;

    WingCorners w;
    // A negative sx swaps the sides: at sx = -10 the root centre lies at +5 along right and the
    // tip centre at -5.
    const Vec3 rootCentre = position - right * (sx * 0.5f);
    const Vec3 tipCentre = position + right * (sx * 0.5f) + forward * shape.tipSweep;
    w.rootLeadingEdge = rootCentre + forward * (sz * 0.5f);
    w.rootTrailingEdge = rootCentre - forward * (sz * 0.5f);

    // With a tip width of 0.5 and a root chord of 2 m the half chord is 0.5 m, so the tip chord is
    // 1 m.
    const Vec3 tipHalfChord = forward * (shape.tipWidth * (sz * 0.5f));
    const Vec3 tipChord = (tipCentre + tipHalfChord) - (tipCentre - tipHalfChord);
    // The twist turns the tip chord about its own midpoint, about the wing's right axis.
    const Vec3 twisted = rotateAboutAxis(tipChord, right, shape.tipAngle);
    // Measured from tipCentre in both directions, so twist changes neither the sweep nor the chord
    // length.
    w.tipTrailingEdge = tipCentre - twisted * 0.5f;
    w.tipLeadingEdge = tipCentre + twisted * 0.5f;

    // The fraction counts from the trailing edge: 0.75 lies a quarter chord behind the leading
    // edge.
    w.rootLiftPosition =
        w.rootTrailingEdge + (w.rootLeadingEdge - w.rootTrailingEdge) * shape.liftLineChordPosition;
    w.tipLiftPosition =
        w.tipTrailingEdge + (w.tipLeadingEdge - w.tipTrailingEdge) * shape.liftLineChordPosition;
    // The corners must go round the outline, since the area is found from the sides between
    // neighbours.
    w.area = calculateArea(w.rootLeadingEdge, w.tipLeadingEdge, w.tipTrailingEdge, w.rootTrailingEdge);
    return w;
}

// Brahmagupta's formula from the four side lengths, with s as half the perimeter. A 2 by 3
// rectangle has s = 5 and a product of 3 * 3 * 2 * 2 = 36, so its area is 6.
float calculateArea(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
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

// Cuts both edges into n equal parts; n must not be 0. A strip's outer corners come from the same
// expression as the next strip's inner ones, so neighbours meet without a gap.
SectionCorners sectionCorners(const WingCorners& w, int i, int n) {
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

SectionFrame sectionFrame(const SectionCorners& s, float liftLineChordPosition) {
    const Vec3 rootLift = s.d + (s.a - s.d) * liftLineChordPosition;
    const Vec3 tipLift = s.c + (s.b - s.c) * liftLineChordPosition;
    const Vec3 leadingMid = s.a + (s.b - s.a) * 0.5f;
    const Vec3 trailingMid = s.d + (s.c - s.d) * 0.5f;
    // Points forward, from the middle of the trailing edge to the middle of the leading edge.
    const Vec3 chord = leadingMid - trailingMid;

    SectionFrame f;
    // The middle of the strip's lift line, where lift and drag act.
    f.centreOfPressure = rootLift + (tipLift - rootLift) * 0.5f;
    f.chordLength = chord.length();
    f.chordDirection = chord.normalized();
    f.spanDirection = (tipLift - rootLift).normalized();
    f.area = calculateArea(s.a, s.b, s.c, s.d);
    return f;
}

HingeLine bendTrailingEdge(SectionCorners& s, float rootHingeFromTrailingEdge, float tipHingeFromTrailingEdge,
                           float deflectionDeg) {
    HingeLine h;
    // The hinge distances are fractions of the chord: 0.25 on a 2 m chord puts the hinge 0.5 m
    // ahead of the trailing edge. Both points are taken before s.c and s.d are overwritten.
    h.root = s.d + (s.a - s.d) * rootHingeFromTrailingEdge;
    h.tip = s.c + (s.b - s.c) * tipHingeFromTrailingEdge;
    const Vec3 axis = (h.tip - h.root).normalized();
    // Both corners turn by the same rotation.
    const float rad = deflectionDeg * kRadiansPerDegree;
    const float c = std::cos(rad);
    const float sn = std::sin(rad);
    // Each trailing corner turns about its own end of the hinge; the leading corners stay put.
    s.d = h.root + rotateAboutAxis(s.d - h.root, axis, c, sn);
    s.c = h.tip + rotateAboutAxis(s.c - h.tip, axis, c, sn);
    return h;
}

// Splits the angular velocity into direction and size once, so that the strips sharing this motion
// need not repeat it.
BodyMotion::BodyMotion(Vec3 v, Vec3 w, Vec3 com, float scale)
    : velocity(v), rateDirection(w.normalized()), rate(w.length()), centreOfMass(com),
      rotationalScale(scale) {}

// The air meets a point with the opposite of that point's own velocity, plus the wash.
// rotationalScale weakens or strengthens only the part due to rotation.
Vec3 sectionAirflow(const BodyMotion& body, Vec3 at, Vec3 propWash, Vec3 wingRight) {
    Vec3 w = -body.velocity;
    // -(w x r), written through the unit vectors so that a (near) zero rate or arm gives nothing.
    const Vec3 arm = at - body.centreOfMass;
    const Vec3 rotational = Vec3::cross(body.rateDirection, arm.normalized()) * (-(body.rate * arm.length()));
    w = w + rotational * body.rotationalScale;
    w = w + propWash;
    // Removes the flow along the span, for which wingRight must be a unit vector. With right as
    // +x, (-3, 0, -60) becomes (0, 0, -60).
    return w - wingRight * Vec3::dot(wingRight, w);
}

Vec3 sectionAirflow(Vec3 bodyVelocity, Vec3 angularVelocity, Vec3 arm, float rotationalScale, Vec3 propWash,
                    Vec3 wingRight) {
    // With the centre of mass at zero, the arm passed as the point comes through unchanged.
    return sectionAirflow(BodyMotion(bodyVelocity, angularVelocity, Vec3::zero(), rotationalScale), arm,
                          propWash, wingRight);
}

float sectionAngleOfAttack(Vec3 airflowDirection, Vec3 chordDirection, Vec3 spanDirection, bool mirrored) {
    // Rounding can carry the dot product of two unit vectors just past 1, where acos gives NaN;
    // hence the clamp.
    float alpha =
        std::acos(clamp(Vec3::dot(chordDirection, -airflowDirection), -1.0f, 1.0f)) * kDegreesPerRadian;
    // acos yields only the size of the angle, 0 to 180 degrees, so this axis is needed to find its
    // sign.
    Vec3 liftAxis = Vec3::cross(chordDirection, spanDirection).normalized();
    // The span of a mirrored wing runs the other way; flip so the axis points to the upper side.
    if (mirrored) liftAxis = -liftAxis;
    // Air arriving from below the chord gives a positive angle.
    if (Vec3::dot(liftAxis, airflowDirection) < 0.0f) alpha = -alpha;
    return alpha;
}

SectionCoefficients flatPlateCoefficients(float alphaDeg, float cdOverride, float clMultiplier,
                                          float cdMultiplier) {
    SectionCoefficients c;
    // At 5 degrees this is 0.0873 * 6.283, about 0.55 before the multiplier. It grows in a
    // straight line, with no stall.
    c.cl = (alphaDeg * kRadiansPerDegree * kTwoPi) * clMultiplier;
    c.cd = cdOverride * cdMultiplier;
    c.cm = 0.0f;
    return c;
}

SectionForces sectionForces(Vec3 airflow, Vec3 wingRight, const SectionFrame& frame, SectionCoefficients c) {
    return sectionForces(airflow, airflow.normalized(), wingRight, frame, c);
}

SectionForces sectionForces(Vec3 airflow, Vec3 airflowDirection, Vec3 wingRight, const SectionFrame& frame,
                            SectionCoefficients c) {
    const float v = airflow.length();
    // Dynamic pressure: doubling the airspeed makes the forces four times as large.
    const float q = 0.5f * kAirDensity * v * v;
    const float lift = q * frame.area * c.cl;
    const float drag = q * frame.area * c.cd;
    const float moment = kHalfAirDensity * v * v * frame.area * frame.chordLength * c.cm;

    SectionForces f;
    // Lift stands at right angles to both the airflow and the wing's axis; a negative coefficient
    // turns it over through the sign of lift.
    f.lift = Vec3::cross(wingRight, airflow).normalized() * lift;
    f.drag = airflowDirection * drag;
    // The moment axis follows the applied lift: it flips with negative lift and vanishes at zero.
    const Vec3 momentAxis = Vec3::cross(frame.chordDirection, f.lift.normalized()).normalized();
    f.torque = momentAxis * moment;
    return f;
}

} // namespace kestrel::flight
