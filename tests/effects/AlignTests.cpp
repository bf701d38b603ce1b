/*
 * Checks the Align functions by direct calls on a two-object scene, and the AlwaysAlign behaviours
 * by stepping a harness. A direct call acts at once, so its results are read back without a step.
 * The behaviours need h.step(), because their start and per-frame work run inside it. Facing is
 * compared through forward vectors, to 1e-4 per component.
 */
#include <gtest/gtest.h>

#include "effects/Align.h"
#include "effects/AlwaysAlign.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class AlignScene : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so dst and src are not
        // used after a failed load.
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
            {"name": "Dst", "position": [0, 0, 0], "rotation": [0, 30, 0]},
            {"name": "Src", "position": [0, 0, 0], "rotation": [10, 70, 5]}]})"));
        dst = h.find("Dst");
        src = h.find("Src");
    }
    // GoogleTest builds a fresh fixture for each test, so moves and turns made in one do not reach
    // the next. dst and src point into the scene held here.
    Harness h;
    SceneObject* dst = nullptr;
    SceneObject* src = nullptr;
};

} // namespace

TEST_F(AlignScene, AtOnePlaceBothUsingPositionCopiesTheSourceRotationOnly) {
    const Quat srcBefore = src->transform().rotation();
    dst->transform().setPosition({1e-6f, 0, 0}); // squared distance 1e-12: the same place
    Align::AlignBothUsingPosition(dst, src);
    EXPECT_LT(Quat::angle(dst->transform().rotation(), srcBefore), 0.01f);
    EXPECT_EQ(src->transform().rotation(), srcBefore) << "the source is left unchanged";
}

TEST_F(AlignScene, ApartBothFaceFromTheSourceTowardTheDestination) {
    src->transform().setPosition({0, 5, 0});
    dst->transform().setPosition({3, 1, 0});
    Align::AlignBothUsingPosition(dst, src);
    // From (0, 5, 0) to (3, 1, 0) is (3, -4, 0), of length 5, so a factor of 0.2 makes it a unit
    // vector.
    const Vec3 along = Vec3{3, -4, 0} * 0.2f;
    expectNear(dst->transform().forward(), along, "destination");
    expectNear(src->transform().forward(), along, "source");

    // The call above turned the source too; resetting it lets the next check show that this
    // variant leaves it alone.
    src->transform().setRotation(Quat::identity());
    Align::AlignUsingPosition(dst, src);
    expectNear(src->transform().forward(), Vec3::forward(), "AlignUsingPosition leaves the source");
}

TEST_F(AlignScene, DirectionAndPositionCopyOneThingEach) {
    src->transform().setPosition({4, 2, -1});
    Align::AlignDirection(dst, src);
    expectNear(dst->transform().forward(), src->transform().forward(), "forward");
    expectNear(dst->transform().position(), Vec3::zero(), "AlignDirection does not move");
    Align::AlignPosition(dst, src);
    expectNear(dst->transform().position(), {4, 2, -1}, "position");
}

TEST(AlwaysAlign, ReportsMissingEndsAtStartAndFollowsWhileBothArePresent) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Src", "position": [0, 0, -5]},
        {"name": "Dst", "position": [0, 0, 5]},
        {"name": "A", "behaviours": [{"type": "AlwaysAlignUsingPosition", "_srcObject": "Src", "_dstObject": "Dst"}]},
        {"name": "B", "behaviours": [{"type": "AlwaysAlignDirection", "_srcObject": "Src"}]}]})"));
    h.step();
    // B lacks a destination, yet its complaint carries the AlwaysAlignUsingPosition prefix, so B's
    // own type name must not appear in the log.
    EXPECT_TRUE(h.log().contains("AlwaysAlignDirection") == false);
    EXPECT_TRUE(h.log().contains("AlwaysAlignUsingPosition::Start(): invalid destination object"));
    EXPECT_FALSE(h.log().contains("AlwaysAlignUsingPosition::Start(): invalid source object"));

    SceneObject* src = h.find("Src");
    SceneObject* dst = h.find("Dst");
    // Destination minus source is now (0, 0, 5) - (5, 0, 5) = (-5, 0, 0), so the destination
    // should face -x after one step.
    src->transform().setPosition({5, 0, 5});
    h.step();
    expectNear(dst->transform().forward(), {-1, 0, 0}, "turned away from the source");
}
