/*
 * Checks rays and planes against figures that can be read off axis-aligned planes. A plane holds a
 * unit normal and an offset, and dot(normal, point) + distance is the signed height above it, so z
 * = 1 facing +z stores -1. Raycast hits are fed back through getPoint and getDistanceToPoint to
 * confirm that they lie on the plane.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "math/Plane.h"

namespace kestrel {
namespace {

using testing::vecNear;

TEST(Ray, NormalisesItsDirection) {
    Ray r({1, 2, 3}, {0, 0, 10});
    EXPECT_EQ(r.direction, Vec3::forward());
    EXPECT_EQ(r.getPoint(2), (Vec3{1, 2, 5}));
}

TEST(Plane, RaycastReportsHitsAheadOnly) {
    Plane ground = Plane::fromNormalAndPoint(Vec3::up(), {0, 2, 0}); // y = 2
    struct Case {
        Ray ray;
        bool hit;
        float enter;
    };
    // A miss still writes enter: -3 with the plane behind, 0 when parallel or starting on it. The
    // diagonal ray travels 3 * sqrt(2) = 4.243, as its direction is normalised.
    for (auto c :
         {Case{Ray({0, 5, 0}, Vec3::down()), true, 3}, Case{Ray({0, 5, 0}, Vec3::up()), false, -3},
          Case{Ray({0, -1, 0}, Vec3::up()), true, 3}, Case{Ray({0, 5, 0}, {1, -1, 0}), true, 4.2426405f},
          Case{Ray({0, 5, 0}, Vec3::right()), false, 0}, Case{Ray({0, 2, 0}, Vec3::down()), false, 0}}) {
        SCOPED_TRACE(::testing::Message() << "from " << c.ray.origin << " along " << c.ray.direction);
        float enter = -99;
        EXPECT_EQ(ground.raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
        if (c.hit) {
            EXPECT_NEAR(ground.getDistanceToPoint(c.ray.getPoint(enter)), 0.0f, 1e-5f);
        }
    }
}

TEST(Plane, DistancesAndConstruction) {
    Plane p = Plane::fromPoints({0, 0, 1}, {1, 0, 1}, {0, 1, 1}); // z = 1, normal (1,0,0)x(0,1,0) = +z
    EXPECT_TRUE(vecNear(p.normal, Vec3::forward()));
    EXPECT_NEAR(p.distance, -1.0f, 1e-6f);
    EXPECT_NEAR(p.getDistanceToPoint({5, 5, 4}), 3.0f, 1e-6f);
    EXPECT_TRUE(p.getSide({0, 0, 2}));
    EXPECT_FALSE(p.getSide({0, 0, 0}));
    EXPECT_TRUE(vecNear(p.closestPointOnPlane({3, -2, 9}), {3, -2, 1}));
    EXPECT_TRUE(vecNear(Plane({0, 3, 0}, 0).normal, Vec3::up()));
}

} // namespace
} // namespace kestrel
