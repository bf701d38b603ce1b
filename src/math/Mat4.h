// 4x4 float matrix, column-major (m[col * 4 + row], as OpenGL expects), for transforms,
// cameras and projections. Points are column vectors: (A * B) applied to p is A(B(p)).
//
// Cameras: the world is left-handed with a camera looking along its own +z. GL eye space looks
// along -z, so view() and lookAt() flip z after taking the world into camera space
// (view = scale(1, 1, -1) * inverse(camera TRS)); perspective() and ortho() are the standard
// GL projections on that eye space, giving clip z = -w at the near plane and +w at the far one.
#pragma once

#include <iosfwd>

#include "math/Quat.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace kestrel {

struct Mat4 {
    /// Column-major elements; a default Mat4 is the identity.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Mat4 identity() { return Mat4{}; }
    static constexpr Mat4 zero() {
        Mat4 r;
        for (float& v : r.m)
            v = 0.0f;
        return r;
    }
    /// Builds from rows as written on paper (row-major argument order).
    static constexpr Mat4 fromRows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3) {
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            r(0, c) = r0[c];
            r(1, c) = r1[c];
            r(2, c) = r2[c];
            r(3, c) = r3[c];
        }
        return r;
    }
    static constexpr Mat4 translation(Vec3 t) {
        Mat4 r;
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        return r;
    }
    static Mat4 rotation(Quat q);
    static constexpr Mat4 scale(Vec3 s) {
        Mat4 r;
        r.m[0] = s.x;
        r.m[5] = s.y;
        r.m[10] = s.z;
        return r;
    }
    /// translation(pos) * rotation(rot) * scale(s): scale first, then rotate, then move.
    static Mat4 trs(Vec3 pos, Quat rot, Vec3 s);

    /// GL projection: vertical field of view in degrees, aspect = width / height, clip plane
    /// distances in metres (0 < near < far).
    static Mat4 perspective(float fovYDeg, float aspect, float near, float far);
    /// GL orthographic projection of the eye-space box [l,r] x [b,t] x [-n,-f].
    static Mat4 ortho(float l, float r, float b, float t, float n, float f);
    /// World-to-GL-eye matrix of a camera at pos with orientation rot (camera looks along rot * +z).
    static Mat4 view(Vec3 pos, Quat rot);
    /// View matrix of a camera at eye looking at target, with up as its approximate up.
    static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up = Vec3::up());

    /// Element at row, column.
    constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
    constexpr Vec4 column(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
    constexpr Vec4 row(int i) const { return {m[i], m[4 + i], m[8 + i], m[12 + i]}; }
    constexpr void setColumn(int i, Vec4 c) {
        m[i * 4] = c.x;
        m[i * 4 + 1] = c.y;
        m[i * 4 + 2] = c.z;
        m[i * 4 + 3] = c.w;
    }

    /// General inverse; a singular matrix gives the zero matrix.
    Mat4 inverse() const;
    /// Inverse of an affine matrix (bottom row 0 0 0 1, any invertible 3x3 part, e.g. TRS);
    /// cheaper and more accurate than inverse(). A singular 3x3 part gives the zero matrix.
    Mat4 inverseAffine() const;
    constexpr Mat4 transpose() const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int w = 0; w < 4; ++w)
                r(w, c) = (*this)(c, w);
        return r;
    }
    float determinant() const;

    /// Full transform of point p with the perspective divide (skipped when w is 0).
    Vec3 multiplyPoint(Vec3 p) const;
    /// Affine transform of point p (ignores the bottom row).
    constexpr Vec3 multiplyPoint3x4(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    /// Transform of direction v by the 3x3 part (no translation).
    constexpr Vec3 multiplyVector(Vec3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    /// Translation part (column 3).
    constexpr Vec3 getPosition() const { return {m[12], m[13], m[14]}; }
    /// Scale of a TRS matrix: lengths of the first three columns, x negated when the matrix
    /// mirrors (negative determinant), so trs(p, q, s) with one negative x scale round-trips.
    Vec3 getScale() const;
    /// Rotation of a TRS matrix (scale removed, mirroring attributed to x as in getScale()).
    Quat getRotation() const;

    constexpr bool operator==(const Mat4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
};

constexpr Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r = Mat4::zero();
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            float bk = b(k, c);
            for (int w = 0; w < 4; ++w)
                r(w, c) += a(w, k) * bk;
        }
    return r;
}

constexpr Vec4 operator*(const Mat4& a, Vec4 v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

/// Prints the four rows, "[a b c d; ...]".
std::ostream& operator<<(std::ostream& os, const Mat4& m);

} // namespace kestrel
