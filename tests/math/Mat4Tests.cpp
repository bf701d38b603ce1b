/*
 * Checks Mat4 by comparing it with literal elements, with Quat arithmetic and with its own
 * products, so a change of storage order, handedness or clip range shows up here. One table of
 * poses feeds the tests of composing, inverting and decomposing a transform, each of which
 * rebuilds its matrix from position, angles and scale. The camera tests chain projection and view,
 * then look at where chosen world points land. World space looks along +z, while eye space looks
 * along -z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "math/Mat4.h"

namespace kestrel {
namespace {

using testing::sameRotation;
using testing::vecNear;

::testing::AssertionResult matNear(const Mat4& a, const Mat4& b, float tol) {
    // The tolerance is absolute and applies to each element, so large translations need a wider
    // one than rotations do.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol)
            return ::testing::AssertionFailure() << a << "\n vs " << b << " (element " << i << ")";
    return ::testing::AssertionSuccess();
}

struct Pose {
    Vec3 pos;
    Vec3 euler;
    Vec3 scale;
};
// No scale here is zero, because the inverse test needs invertible matrices. The mirrored pose is
// negative in x only: a mirror could be described on another axis with a different rotation, so
// decomposing has to settle on x to match.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
    {{-5, 0.5f, 100}, {-80, 200, 359}, {2, 0.5f, 3}},
    {{0, -3, 7}, {0, 90, 0}, {-1, 1, 1}}, // mirrored wing
    {{1000, -20, 3}, {45, -45, 170}, {0.01f, 4, 1.5f}},
};

// Element (row, column) sits at column * 4 + row: (0, 3) is m[12], and m[1] is row 1 of column 0,
// which is 5 for the matrix given by rows and 2 once transposed.
TEST(Mat4, LayoutIsColumnMajor) {
    Mat4 t = Mat4::translation({1, 2, 3});
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t.column(3), (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(t.row(0), (Vec4{1, 0, 0, 1}));
    EXPECT_EQ(Mat4{}, Mat4::identity());
    Mat4 r = Mat4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(r.m[1], 5.0f);
    EXPECT_EQ(r.transpose().m[1], 2.0f);
    EXPECT_EQ(r.transpose().transpose(), r);
}

TEST(Mat4, TrsScalesThenRotatesThenMoves) {
    for (const Pose& p : kPoses) {
        Quat q = Quat::euler(p.euler);
        Mat4 m = Mat4::trs(p.pos, q, p.scale);
        // The rightmost factor acts first. For the mirrored pose, (1, 2, 3) scales to (-1, 2, 3),
        // turns to (3, 2, 1) and moves to (3, -1, 8).
        EXPECT_TRUE(matNear(m, Mat4::translation(p.pos) * Mat4::rotation(q) * Mat4::scale(p.scale), 1e-4f));
        for (Vec3 v : {Vec3{1, 2, 3}, Vec3{-0.5f, 0, 4}}) {
            Vec3 expected = p.pos + q * Vec3::scale(p.scale, v);
            EXPECT_TRUE(vecNear(m.multiplyPoint3x4(v), expected, 1e-3f));
            EXPECT_TRUE(vecNear(m.multiplyPoint(v), expected, 1e-3f));
            // A direction ignores the translation, so the expected value leaves out the position.
            EXPECT_TRUE(vecNear(m.multiplyVector(v), q * Vec3::scale(p.scale, v), 1e-4f));
        }
    }
}

TEST(Mat4, InverseUndoesTrs) {
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(::testing::Message() << "pos " << p.pos << " euler " << p.euler << " scale " << p.scale);
        Mat4 m = Mat4::trs(p.pos, Quat::euler(p.euler), p.scale);
        Mat4 inv = m.inverse();
        Mat4 invAffine = m.inverseAffine();
        // Rounding error grows with the translation: up to a length of 100 the tolerance stays
        // 1e-3, and the pose about 1000 away gets about 1e-2.
        float tol = 1e-3f * std::fmax(1.0f, p.pos.length() / 100.0f);
        EXPECT_TRUE(matNear(inv * m, Mat4::identity(), tol));
        EXPECT_TRUE(matNear(m * inv, Mat4::identity(), tol));
        EXPECT_TRUE(matNear(invAffine * m, Mat4::identity(), tol));
        EXPECT_TRUE(matNear(invAffine, inv, 1e-2f));
        Vec3 point{3, -2, 8};
        EXPECT_TRUE(vecNear(inv.multiplyPoint(m.multiplyPoint(point)), point, 1e-2f));
    }
    // A general (projective) matrix.
    Mat4 proj =
        Mat4::perspective(60, 1.5f, 0.3f, 1000) * Mat4::trs({1, 2, 3}, Quat::euler(5, 6, 7), {1, 1, 1});
    // A perspective matrix has a bottom row other than 0, 0, 0, 1, so only the general inverse is
    // tried on it.
    EXPECT_TRUE(matNear(proj.inverse() * proj, Mat4::identity(), 1e-4f));
    EXPECT_NEAR(Mat4::scale({2, 3, 4}).determinant(), 24.0f, 1e-5f);
}

// Flattening y makes the determinant 0. Both inverses then return exactly the zero matrix, which
// callers can compare against, instead of infinities or NaN.
TEST(Mat4, SingularInverseIsZero) {
    Mat4 flat = Mat4::scale({1, 0, 1});
    EXPECT_EQ(flat.inverse(), Mat4::zero());
    EXPECT_EQ(flat.inverseAffine(), Mat4::zero());
}

TEST(Mat4, TrsDecomposesBackIntoItsParts) {
    for (const Pose& p : kPoses) {
        SCOPED_TRACE(::testing::Message() << "euler " << p.euler << " scale " << p.scale);
        Quat q = Quat::euler(p.euler);
        Mat4 m = Mat4::trs(p.pos, q, p.scale);
        // Exact equality holds because the position is stored unchanged in the last column,
        // whereas scale and rotation have to be computed back.
        EXPECT_EQ(m.getPosition(), p.pos);
        EXPECT_TRUE(vecNear(m.getScale(), p.scale, 1e-4f));
        EXPECT_TRUE(sameRotation(m.getRotation(), q, 1e-2f));
        EXPECT_TRUE(vecNear(Mat4::rotation(q).multiplyVector({0.3f, 1, -2}), q * Vec3{0.3f, 1, -2}, 1e-5f));
    }
}

// Clip space after perspective divide.
Vec3 toNdc(const Mat4& viewProj, Vec3 world) {
    // The divide needs a non-zero w; with a perspective matrix, w is 0 for points in the camera's
    // own plane.
    Vec4 clip = viewProj * Vec4::point(world);
    return clip.xyz() / clip.w;
}

TEST(Mat4, PerspectiveMapsNearAndFarPlanesOfALeftHandedCamera) {
    const float near = 0.3f, far = 1000.0f;
    Mat4 proj = Mat4::perspective(60, 16.0f / 9.0f, near, far);
    struct Cam {
        Vec3 pos, euler;
    };
    for (auto c :
         {Cam{{0, 0, 0}, {0, 0, 0}}, Cam{{10, 5, -3}, {20, 135, 10}}, Cam{{0, 100, 0}, {90, 0, 0}}}) {
        SCOPED_TRACE(::testing::Message() << "camera at " << c.pos << " euler " << c.euler);
        Quat rot = Quat::euler(c.euler);
        Mat4 vp = proj * Mat4::view(c.pos, rot);
        Vec3 fwd = rot * Vec3::forward();
        EXPECT_TRUE(vecNear(toNdc(vp, c.pos + fwd * near), {0, 0, -1}, 1e-4f));
        EXPECT_TRUE(vecNear(toNdc(vp, c.pos + fwd * far), {0, 0, 1}, 2e-3f));
        // Depth is not linear: 10 units ahead, out of 1000, already maps to about 0.94.
        Vec3 mid = toNdc(vp, c.pos + fwd * 10.0f);
        EXPECT_GT(mid.z, -1.0f);
        EXPECT_LT(mid.z, 1.0f);
        // Camera right is screen right and camera up is screen up.
        Vec3 p = c.pos + fwd * 10.0f + rot * Vec3{1, 2, 0};
        Vec3 ndc = toNdc(vp, p);
        EXPECT_GT(ndc.x, 0.0f);
        EXPECT_GT(ndc.y, 0.0f);
        // The point is 1 right and 2 up. Projection divides x by the aspect ratio, so the quotient
        // is 2 * 16 / 9, about 3.56, whatever the distance.
        EXPECT_NEAR(ndc.y / ndc.x, 2.0f * 16.0f / 9.0f, 1e-3f);
        // Behind the camera: w is negative, so it is clipped.
        EXPECT_LT((vp * Vec4::point(c.pos - fwd)).w, 0.0f);
    }
    // Top of the field of view maps to y = 1.
    Vec3 top{0, std::tan(30 * kDeg2Rad) * 5.0f, 5.0f};
    EXPECT_NEAR(toNdc(proj * Mat4::view({}, Quat::identity()), top).y, 1.0f, 1e-5f);
}

TEST(Mat4, OrthoMapsTheBoxToTheUnitCube) {
    Mat4 o = Mat4::ortho(-4, 4, -3, 3, 0.5f, 50);
    Mat4 vp = o * Mat4::view({0, 0, -10}, Quat::identity());
    // With the camera at z = -10, the near plane 0.5 lies at world z -9.5 and the far plane 50 at
    // 40. Orthographic depth is linear, so the midpoint 25.25, world z 15.25, maps to 0.
    EXPECT_TRUE(vecNear(vp.multiplyPoint({-4, -3, -9.5f}), {-1, -1, -1}, 1e-5f));
    EXPECT_TRUE(vecNear(vp.multiplyPoint({4, 3, 40}), {1, 1, 1}, 1e-5f));
    EXPECT_TRUE(vecNear(vp.multiplyPoint({0, 0, 15.25f}), {0, 0, 0}, 1e-5f));
}

TEST(Mat4, LookAtMatchesTheViewOfALookRotation) {
    Vec3 eye{3, 4, -5}, target{0, 1, 2};
    Mat4 v = Mat4::lookAt(eye, target);
    EXPECT_TRUE(matNear(v, Mat4::view(eye, Quat::lookRotation(target - eye)), 1e-6f));
    // The target lies straight ahead: GL eye space -z.
    Vec3 t = v.multiplyPoint(target);
    // From eye to target is (-3, -3, 7), so z comes out near -8.19: the view keeps distances and
    // only flips the forward axis.
    EXPECT_TRUE(vecNear(t, {0, 0, -(target - eye).length()}, 1e-4f));
    EXPECT_TRUE(vecNear(v.multiplyPoint(eye), Vec3::zero(), 1e-5f));
}

} // namespace
} // namespace kestrel
