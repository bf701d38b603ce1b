/*
 * Checks the planar shadow math on plain numbers, with no scene or renderer. The calls build on
 * state kept in the PlanarShadowMath object, so their order matters: set the receiver plane, build
 * the shadow matrix from a light vector, combine it with the occluder's matrix and fade scale in
 * buildFinal, then flatten vertices. The light vector points toward the light, so a light shining
 * straight down gives (0, 1, 0). The plane test and the fade scale are also checked on their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/PlanarShadowMath.h"

using namespace kestrel;

namespace {

// The projection cases pass a looser tolerance, since neighbouring floats near 800 are already
// about 6e-5 apart.
void expectNear(Vec3 a, Vec3 b, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

TEST(PlanarShadowMath, AffineMultIgnoresTheFourthRowAndKeepsItsGrouping) {
    PlanarShadowMath m;
    Mat4 M = Mat4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    const Vec3 r = m.AffineMult(M, {1, -1, 2});
    // Rows times vector plus the last column: x is 4 + ((1 - 2) + 6) = 9, and y and z come to 21
    // and 33. The fourth row would alter these if it were used.
    EXPECT_EQ(r, (Vec3{4 + ((1 - 2) + 6.0f), 8 + ((5 - 6) + 14.0f), 12 + ((9 - 10) + 22.0f)}));
    // The result is also kept in the object, where the next call replaces it.
    EXPECT_EQ(m.m_affineMultRet, r);

    // Values where another grouping rounds differently: (big + -big) + small keeps the small part.
    const float big = 1e8f;
    M = Mat4::fromRows({1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1});
    // Floats near 1e8 are 8 apart, so adding -1e8 and 1 first would lose the 1 and give 0.
    EXPECT_EQ(m.AffineMult(M, {big, -big, 1}).x, 1.0f);
}

TEST(PlanarShadowMath, ProjectsAlongTheLightOntoTheReceiver) {
    struct Case {
        const char* label;
        float planeY;
        Vec3 lightForward;
        Vec3 vertex;
        Vec3 expected;
    };
    // Default bias 0.01 along the plane's up normal.
    const Case cases[] = {
        {"straight down", 0, {0, -1, 0}, {3, 7, -2}, {3, 0.01f, -2}},
        {"straight down, vertex below the plane", 0, {0, -1, 0}, {1, -4, 5}, {1, 0.01f, 5}},
        // 45 degrees down toward +x: a point 4 m up lands 4 m further along x.
        {"slanted", 0, Vec3{1, -1, 0}.normalized(), {0, 4, 0}, {4, 0.01f, 0}},
        // A plane off the origin and a slanted light far from the origin: still on the plane, along L.
        {"raised plane, straight down", 2, {0, -1, 0}, {1, 6, 1}, {1, 2.01f, 1}},
        {"raised plane, slanted, far out", 2, Vec3{1, -1, 0}.normalized(), {500, 6, 800}, {504, 2.01f, 800}},
    };
    for (const Case& c : cases) {
        PlanarShadowMath m;
        m.setReceiverPlane(Vec3::up(), {0, c.planeY, 0});
        ShadowLight light;
        light.forward = c.lightForward;
        // For a directional light the vector is the reverse of its forward, so the occluder
        // position passed here does not matter.
        ASSERT_TRUE(m.buildShadowMatrix(PlanarShadowMath::lightVector(light, {}))) << c.label;
        m.buildFinal(Mat4::identity(), false, 1.0f, {});
        Vec3 out;
        // Flattening adds the bias along the plane normal, so results lie 0.01 above the plane. In
        // the raised slanted case the vertex is 4 above the plane and moves 4 along x, from 500 to
        // 504.
        m.flatten(&c.vertex, &out, 1, 0.01f);
        expectNear(out, c.expected, c.label, 1e-3f);
    }
}

TEST(PlanarShadowMath, ALightAlongOrBehindThePlaneCastsNoShadow) {
    // The dot products with the plane normal are 0, -1 and about -0.0001; none is positive, so no
    // matrix is built and the caller has to check the return value.
    for (Vec3 L : {Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{1, -0.0001f, 0}.normalized()}) {
        PlanarShadowMath m;
        m.setReceiverPlane(Vec3::up(), Vec3::zero());
        EXPECT_FALSE(m.buildShadowMatrix(L)) << L.x << "," << L.y;
    }
}

TEST(PlanarShadowMath, TheOccluderMatrixAppliesBeforeTheProjection) {
    PlanarShadowMath m;
    m.setReceiverPlane(Vec3::up(), Vec3::zero());
    // With the light straight overhead the projection changes only y, so x and z show the
    // occluder's transform by itself.
    m.buildShadowMatrix({0, 1, 0});
    // An occluder 20 m up, turned 90 degrees about y and scaled by 2: local +z goes to world +x × 2.
    m.buildFinal(Mat4::trs({5, 20, 1}, Quat::euler(0, 90, 0), {2, 2, 2}), false, 1.0f, {5, 20, 1});
    // Local (0, 0, 1) becomes 2 along +x and lands at 5 + 2 = 7. Were the projection applied
    // first, the occluder's height of 20 would remain in the result.
    const std::vector<Vec3> in{{0, 0, 0}, {0, 0, 1}, {0, 3, 0}};
    std::vector<Vec3> out(in.size());
    m.flatten(in.data(), out.data(), in.size(), 0.01f);
    expectNear(out[0], {5, 0.01f, 1}, "origin");
    expectNear(out[1], {7, 0.01f, 1}, "local +z");
    expectNear(out[2], {5, 0.01f, 1}, "local +y falls on the origin's shadow");
}

TEST(PlanarShadowMath, DirectionModeNeedsThePlaneAheadOfTheOccluder) {
    struct Case {
        const char* label;
        Vec3 origin;
        Vec3 forward;
        bool hits;
        float distance;
    };
    const Case cases[] = {
        {"down onto the plane", {0, 5, 0}, {0, -1, 0}, true, 5},
        {"straight up, away from the plane", {0, 5, 0}, {0, 1, 0}, false, -5},
        {"parallel", {0, 5, 0}, {1, 0, 0}, false, 0},
        {"below the plane, shining down", {0, -3, 0}, {0, -1, 0}, false, -3},
    };
    for (const Case& c : cases) {
        PlanarShadowMath m;
        m.setReceiverPlane(Vec3::up(), Vec3::zero());
        EXPECT_EQ(m.planeTest(c.origin, c.forward), c.hits) << c.label;
        // The distance is signed along the light's forward and is stored even when the test fails:
        // 5 above the plane and facing up gives -5. The parallel case has no crossing and gives 0.
        EXPECT_NEAR(m.m_distToIntersection, c.distance, 1e-5f) << c.label;
    }
}

TEST(PlanarShadowMath, PointLightsFadeBetweenOneAndTwoSquaredRanges) {
    struct Case {
        float distance;
        float range;
        float expected;
    };
    for (const Case c : {Case{5, 10, 1}, Case{10, 10, 1}, Case{12, 10, 0.56f}, Case{14.1421356f, 10, 0},
                         Case{15, 10, 0}, Case{1, 0, 0}, Case{0, 0, 0}}) {
        // The first argument is a squared distance, the second a plain range. The scale is 2 - d²
        // / r², held between 0 and 1: for 12 and 10 that is 2 - 1.44 = 0.56. A range of 0 gives 0,
        // even at distance 0.
        EXPECT_NEAR(PlanarShadowMath::fadeScale(c.distance * c.distance, c.range), c.expected, 1e-4f)
            << "distance " << c.distance << ", range " << c.range;
    }
}

TEST(PlanarShadowMath, AtZeroScaleEveryVertexCollapsesToTheShadowOfTheOccludersPosition) {
    // Receiver y = 0.5, point light at (3, 10, 4), occluder 15 units away at (3, 1, -8), so s = 0.
    PlanarShadowMath m;
    m.setReceiverPlane(Vec3::up(), {0, 0.5f, 0});
    ShadowLight light;
    light.point = true;
    light.position = {3, 10, 4};
    const Vec3 occluder{3, 1, -8};
    // Light minus occluder is (0, 9, 12), of length 15, hence the unit vector (0, 0.6, 0.8).
    const Vec3 L = PlanarShadowMath::lightVector(light, occluder);
    expectNear(L, {0, 0.6f, 0.8f}, "light vector from the carrier");
    ASSERT_TRUE(m.buildShadowMatrix(L));
    // The squared distance of 225 is more than twice the squared range of 100, so the scale is
    // exactly 0.
    const float s = PlanarShadowMath::fadeScale((light.position - occluder).sqrLength(), 10.0f);
    ASSERT_EQ(s, 0.0f);
    m.buildFinal(Mat4::trs(occluder, Quat::euler(10, 20, 30), {1, 1, 1}), true, s, occluder);
    // The occluder's position moved along L onto the plane: 0.5 m above it, so 0.5 / 0.6 back along L.
    const Vec3 collapse = occluder - L * (0.5f / 0.6f) + Vec3::up() * 0.01f;
    expectNear(collapse, {3, 0.51f, -8.6667f}, "the point itself");
    const std::vector<Vec3> in{{0, 0, 0}, {1, 2, 3}, {-4, 5, -6}};
    std::vector<Vec3> out(in.size());
    m.flatten(in.data(), out.data(), in.size(), 0.01f);
    for (const Vec3& p : out)
        expectNear(p, collapse, "collapsed");

    // Half faded: the shadow is half size about that same point.
    m.buildFinal(Mat4::trs(occluder, Quat::identity(), {1, 1, 1}), true, 0.5f, occluder);
    Vec3 v{2, 0, 0}, o;
    m.flatten(&v, &o, 1, 0.01f);
    // At full size this vertex would land 2 along x from the point; the scale of 0.5 brings it to
    // 1. The shadow matrix built earlier is still in use, as only buildFinal was called again.
    expectNear(o, collapse + Vec3{1, 0, 0}, "half size");
}
