/*
 * Builds transform, camera and projection matrices, inverts them and takes scale and rotation back
 * out. The builders start from the identity or from zero and fill in only the cells that differ,
 * so that choice decides the bottom row. trs() and view() build on rotation(), and lookAt() on
 * view(). Both inverses work in double and round to float at the end.
 */
#include "math/Mat4.h"

#include <cmath>
#include <ostream>

namespace kestrel {

// Expects a unit quaternion; any other length distorts the result. A quarter turn about z has z =
// w = 0.7071, so zz and wz are 0.5 and column 0 becomes (0, 1, 0): x turns into y.
Mat4 Mat4::rotation(Quat q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r(0, 0) = 1.0f - 2.0f * (yy + zz);
    r(0, 1) = 2.0f * (xy - wz);
    r(0, 2) = 2.0f * (xz + wy);
    r(1, 0) = 2.0f * (xy + wz);
    r(1, 1) = 1.0f - 2.0f * (xx + zz);
    r(1, 2) = 2.0f * (yz - wx);
    r(2, 0) = 2.0f * (xz - wy);
    r(2, 1) = 2.0f * (yz + wx);
    r(2, 2) = 1.0f - 2.0f * (xx + yy);
    return r;
}

Mat4 Mat4::trs(Vec3 pos, Quat rot, Vec3 s) {
    Mat4 r = rotation(rot);
    // Scaling the columns equals rotation * scale. Scaling the rows instead would apply the scale
    // after the rotation and shear the object.
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    return r;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float near, float far) {
    float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    // Starts from zero because w must be just -z; the identity would add 1 to it. With near 1 and
    // far 3 the z row is (-2, -3): z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    Mat4 r = zero();
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (far + near) / (near - far);
    r(2, 3) = 2.0f * far * near / (near - far);
    r(3, 2) = -1.0f;
    return r;
}

Mat4 Mat4::ortho(float l, float r, float b, float t, float n, float f) {
    // The identity's bottom row keeps w at 1, so there is no perspective. For l = 0 and r = 10, x
    // is scaled by 0.2 and moved by -1, taking 0 to -1 and 10 to 1.
    Mat4 o;
    o(0, 0) = 2.0f / (r - l);
    o(1, 1) = 2.0f / (t - b);
    o(2, 2) = -2.0f / (f - n);
    o(0, 3) = -(r + l) / (r - l);
    o(1, 3) = -(t + b) / (t - b);
    o(2, 3) = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::view(Vec3 pos, Quat rot) {
    // Inverse of the camera's rigid transform, then z negated so camera +z becomes GL -z.
    Mat4 v = rotation(rot.normalized().inverse());
    Vec3 t = v.multiplyVector(-pos);
    v.m[12] = t.x;
    v.m[13] = t.y;
    v.m[14] = t.z;
    // Must follow the translation, since column 3 has to flip too: an unrotated camera at z = -5
    // has t.z = 5, and the world origin ends up at eye z = -5, in front of it.
    for (int c = 0; c < 4; ++c)
        v(2, c) = -v(2, c);
    return v;
}

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
    return view(eye, Quat::lookRotation(target - eye, up));
}

namespace {
// The 2x2 sub-determinants of the top row pair (s) and the bottom row pair (c), in double: the
// determinant and the cofactors of the inverse are made of them.
struct Minors {
    double s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;

    explicit Minors(const Mat4& a)
        : s0(double(a(0, 0)) * a(1, 1) - double(a(1, 0)) * a(0, 1)),
          s1(double(a(0, 0)) * a(1, 2) - double(a(1, 0)) * a(0, 2)),
          s2(double(a(0, 0)) * a(1, 3) - double(a(1, 0)) * a(0, 3)),
          s3(double(a(0, 1)) * a(1, 2) - double(a(1, 1)) * a(0, 2)),
          s4(double(a(0, 1)) * a(1, 3) - double(a(1, 1)) * a(0, 3)),
          s5(double(a(0, 2)) * a(1, 3) - double(a(1, 2)) * a(0, 3)),
          c0(double(a(2, 0)) * a(3, 1) - double(a(3, 0)) * a(2, 1)),
          c1(double(a(2, 0)) * a(3, 2) - double(a(3, 0)) * a(2, 2)),
          c2(double(a(2, 0)) * a(3, 3) - double(a(3, 0)) * a(2, 3)),
          c3(double(a(2, 1)) * a(3, 2) - double(a(3, 1)) * a(2, 2)),
          c4(double(a(2, 1)) * a(3, 3) - double(a(3, 1)) * a(2, 3)),
          c5(double(a(2, 2)) * a(3, 3) - double(a(3, 2)) * a(2, 3)) {}

    // Laplace expansion over row pairs: each top minor times the bottom minor of the other two
    // columns, with alternating signs by column choice.
    double determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};
} // namespace

float Mat4::determinant() const {
    return static_cast<float>(Minors(*this).determinant());
}

Mat4 Mat4::inverse() const {
    // Cofactors via 2x2 sub-determinants of the top and bottom row pairs, in double.
    const Mat4& a = *this;
    const Minors m(a);
    // Binds by declaration order, so reordering the members of Minors would silently swap values
    // here.
    const auto [s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5] = m;
    double det = m.determinant();
    // Only an exact zero counts as singular; a nearly singular matrix still gives a result, with
    // very large elements. NaN or infinite input ends here as well.
    if (det == 0.0 || !std::isfinite(det)) return zero();
    double k = 1.0 / det;
    double r[4][4];
    // Transposed cofactors over the determinant: columns 0 and 1 of the result use the bottom
    // minors c, columns 2 and 3 the top minors s.
    r[0][0] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    r[0][1] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    r[0][2] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    r[0][3] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    r[1][0] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    r[1][1] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    r[1][2] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    r[1][3] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    r[2][0] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    r[2][1] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    r[2][2] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    r[2][3] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    r[3][0] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    r[3][1] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    r[3][2] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    r[3][3] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    Mat4 out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out(row, col) = static_cast<float>(r[row][col]);
    return out;
}

Mat4 Mat4::inverseAffine() const {
    const Mat4& a = *this;
    // Cofactors of row 0, used both for the determinant and as the first column of the inverse.
    double c00 = double(a(1, 1)) * a(2, 2) - double(a(1, 2)) * a(2, 1);
    double c01 = double(a(1, 2)) * a(2, 0) - double(a(1, 0)) * a(2, 2);
    double c02 = double(a(1, 0)) * a(2, 1) - double(a(1, 1)) * a(2, 0);
    double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (det == 0.0 || !std::isfinite(det)) return zero();
    double k = 1.0 / det;
    double inv[3][3];
    inv[0][0] = c00 * k;
    inv[1][0] = c01 * k;
    inv[2][0] = c02 * k;
    inv[0][1] = (double(a(0, 2)) * a(2, 1) - double(a(0, 1)) * a(2, 2)) * k;
    inv[1][1] = (double(a(0, 0)) * a(2, 2) - double(a(0, 2)) * a(2, 0)) * k;
    inv[2][1] = (double(a(0, 1)) * a(2, 0) - double(a(0, 0)) * a(2, 1)) * k;
    inv[0][2] = (double(a(0, 1)) * a(1, 2) - double(a(0, 2)) * a(1, 1)) * k;
    inv[1][2] = (double(a(0, 2)) * a(1, 0) - double(a(0, 0)) * a(1, 2)) * k;
    inv[2][2] = (double(a(0, 0)) * a(1, 1) - double(a(0, 1)) * a(1, 0)) * k;
    // The identity supplies the bottom row 0 0 0 1; the input's own bottom row is never read.
    Mat4 out;
    for (int row = 0; row < 3; ++row) {
        double t = 0.0;
        for (int col = 0; col < 3; ++col) {
            out(row, col) = static_cast<float>(inv[row][col]);
            // The new translation is -(inverse 3x3 * old translation), summed from the unrounded
            // doubles. A scale of 2 with a move of 6 inverts to a scale of 0.5 and a move of -3.
            t -= inv[row][col] * a(col, 3);
        }
        out(row, 3) = static_cast<float>(t);
    }
    return out;
}

Vec3 Mat4::multiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4::point(p);
    if (r.w == 0.0f) return r.xyz();
    // A negative w is divided too, so under perspective() a point behind the camera comes out with
    // x and y flipped.
    return r.xyz() / r.w;
}

Vec3 Mat4::getScale() const {
    Vec3 c0 = column(0).xyz(), c1 = column(1).xyz(), c2 = column(2).xyz();
    float sx = c0.length();
    // The triple product has the sign of the 3x3 determinant, which cannot tell which axis was
    // mirrored: a scale of (1, -2, 1) is reported as (-1, 2, 1), and two negative axes cancel out.
    if (Vec3::dot(Vec3::cross(c0, c1), c2) < 0.0f) sx = -sx;
    return {sx, c1.length(), c2.length()};
}

Quat Mat4::getRotation() const {
    // Built from the z and y columns only, so a mirrored x column does not matter.
    return Quat::lookRotation(column(2).xyz(), column(1).xyz());
}

std::ostream& operator<<(std::ostream& os, const Mat4& m) {
    os << '[';
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            os << m(row, col) << (col < 3 ? " " : "");
        os << (row < 3 ? "; " : "]");
    }
    return os;
}

} // namespace kestrel
