/*
 * Loads a small scene with a light, a receiver, an occluder and a shadow mesh, steps the harness
 * and compares the shadow's vertices with a projection worked out in the test. The scenes come
 * from one JSON builder, and the rig test writes its own. Most tests change the light or the
 * occluder between steps, so the order of change, step and read matters. A mesh reference taken
 * early is read again after later steps, which also checks that the shadow keeps writing to the
 * same mesh. Expected heights are the receiver's height plus a lift of 0.01.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/PlanarShadow.h"
#include "effects/PlanarShadowRig.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// A box occluder, a box-shaped shadow mesh, the receiver at y = 0 and one light.
std::string sceneJson(const std::string& light, const std::string& occluderPos,
                      const char* shadowShape = "Box") {
    // The light argument is spliced in after the name's comma, so it must be JSON members without
    // their enclosing braces, and the position must be a whole JSON array. The occluder is rotated
    // so that a projection that ignored its transform would fail. The shadow object starts moved,
    // turned and scaled, so its reset can be seen.
    return R"({"objects": [
        {"name": "Sun", )" +
           light + R"(},
        {"name": "Ground", "position": [0, 0, 0]},
        {"name": "Plane", "position": )" +
           occluderPos + R"(, "rotation": [0, 30, 10],
         "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [4, 1, 6]}, {"type": "MeshRenderer"}]},
        {"name": "Shadow", "position": [5, 5, 5], "rotation": [20, 0, 0], "scale": [2, 2, 2],
         "behaviours": [{"type": "MeshFilter", "shape": ")" +
           shadowShape + R"("}, {"type": "MeshRenderer"}]},
        {"name": "Caster", "behaviours": [{"type": "PlanarShadow", "_occluderObject": "Plane",
          "_shadowObject": "Shadow", "_receiverPlaneObject": "Ground", "_lightSource": "Sun"}]}]})";
}

// A turn of 90 degrees about x takes the forward axis from +z to -y, so the light shines straight
// down.
const char* kSunDown = R"("rotation": [90, 0, 0], "behaviours": [{"type": "Light"}])";

// Looks the object up by name, which finds active objects only. Take the reference while the
// shadow is showing; it can then be read while the shadow is hidden.
Mesh& meshOf(Harness& h, const char* name) {
    return h.find(name)->getBehaviour<MeshFilter>()->mesh();
}

} // namespace

TEST(PlanarShadow, UnderAStraightDownLightEveryVertexLandsBelowItself) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(sceneJson(kSunDown, "[3, 12, -4]"))) << h.lastError();
    h.step();
    SceneObject* shadow = h.find("Shadow");
    ASSERT_TRUE(shadow->activeSelf());
    // The shadow object's transform is reset so its mesh holds world positions.
    EXPECT_EQ(shadow->transform().position(), Vec3::zero());
    EXPECT_EQ(shadow->transform().localScale(), Vec3::one());
    const Mesh& occ = meshOf(h, "Plane");
    const Transform& plane = h.find("Plane")->transform();
    const Mesh& out = meshOf(h, "Shadow");
    ASSERT_EQ(out.vertexCount(), occ.vertexCount());
    // With vertical light, x and z pass through the projection unchanged and y becomes the
    // receiver's 0 plus the 0.01 lift. The shadow's vertices are already in world space, so only
    // the occluder's go through a transform, and index i must mean the same corner in both meshes.
    for (int i = 0; i < occ.vertexCount(); ++i) {
        const auto& v = occ.positions()[static_cast<size_t>(i)];
        const Vec3 world = plane.transformPoint({v.x, v.y, v.z});
        const auto& s = out.positions()[static_cast<size_t>(i)];
        EXPECT_NEAR(s.x, world.x, 1e-4f);
        EXPECT_NEAR(s.y, 0.01f, 1e-5f);
        EXPECT_NEAR(s.z, world.z, 1e-4f);
    }
    EXPECT_EQ(out.bounds().min.x, -1000.0f) << "fixed bounds, not computed from the vertices";
    EXPECT_EQ(out.bounds().max.y, 1000.0f);

    // The shadow follows the occluder and any change of its vertices.
    h.find("Plane")->transform().setPosition({-7, 9, 2});
    // This is a copy, so editing it changes nothing until setPositions hands it back to the mesh.
    auto moved = occ.positions();
    moved[0] = {10, 0, 0};
    meshOf(h, "Plane").setPositions(moved);
    h.step();
    // Worked out after the step from the occluder's new place and the edited vertex, so the checks
    // below fail if either change was missed.
    const Vec3 w0 = h.find("Plane")->transform().transformPoint({10, 0, 0});
    EXPECT_NEAR(out.positions()[0].x, w0.x, 1e-4f);
    EXPECT_NEAR(out.positions()[0].z, w0.z, 1e-4f);
}

TEST(PlanarShadow, AStraightUpLightHidesTheShadowUntilItShinesDownAgain) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(sceneJson(kSunDown, "[0, 12, 0]"))) << h.lastError();
    h.step();
    SceneObject* shadow = h.find("Shadow"); // kept: finding by name sees only active objects
    const Mesh& mesh = meshOf(h, "Shadow");
    // A copy too, so it still holds the vertices from the first frame after the mesh is rewritten.
    const auto before = mesh.positions();
    // A turn of -90 about x points the light straight up, away from the receiver.
    h.find("Sun")->transform().setEulerAngles({-90, 0, 0});
    h.step();
    EXPECT_FALSE(shadow->activeSelf());
    // The occluder is 12 above the receiver and the light points up, so the plane lies 12 units
    // behind along the ray. The negative sign is what marks a shadow that can't be cast.
    EXPECT_NEAR(h.find("Caster")->getBehaviour<PlanarShadow>()->m_distToIntersection, -12.0f, 1e-4f);
    // Moved while the shadow is hidden: the mesh must not take up the 5 units yet, but must show
    // them in the first frame that casts again.
    h.find("Plane")->transform().setPosition({5, 12, 0});
    h.step();
    EXPECT_FALSE(shadow->activeSelf()) << "hidden again at the start of every frame's work";
    EXPECT_EQ(mesh.positions()[0].x, before[0].x) << "a hidden shadow keeps its last vertices";
    h.find("Sun")->transform().setEulerAngles({90, 0, 0});
    h.step();
    EXPECT_TRUE(shadow->activeSelf());
    EXPECT_NEAR(mesh.positions()[0].x, before[0].x + 5, 1e-4f) << "and follows the occluder again";
}

// The flattening waits until the shadow mesh is read: read late, it must give the last frame that cast
// the shadow (not a frame that hid it), and stay readable once the caster and the occluder are gone.
TEST(PlanarShadow, AShadowReadLateHoldsItsLastCastFrame) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(sceneJson(kSunDown, "[0, 12, 0]"))) << h.lastError();
    h.step();
    const Mesh& out = meshOf(h, "Shadow");
    // Taken with the occluder at x = 0, so each later expectation is this value plus the
    // occluder's x in the frame that should count.
    const float x0 = out.positions()[0].x;
    h.find("Plane")->transform().setPosition({3, 12, 0});
    h.step();
    h.find("Plane")->transform().setPosition({6, 12, 0});
    h.step(); // cast, not read
    h.find("Sun")->transform().setEulerAngles({-90, 0, 0});
    h.find("Plane")->transform().setPosition({50, 12, 0});
    h.step(); // hidden: the last cast frame stands
    // The first read since x0. The occluder stood at 3, then 6, then 50, and 50 belongs to a
    // hidden frame, so the answer is 6 and not 3 or 50.
    EXPECT_NEAR(out.positions()[0].x, x0 + 6, 1e-4f);

    // The occluder is still at 50 when the light turns down again. That frame is cast but not read
    // before the caster and occluder are destroyed, so the late read has to work without either of
    // them.
    h.find("Sun")->transform().setEulerAngles({90, 0, 0});
    h.step();
    h.scene()->destroy(h.find("Caster"));
    h.scene()->destroy(h.find("Plane"));
    h.step();
    EXPECT_NEAR(out.positions()[0].x, x0 + 50, 1e-4f);
}

// Full strength holds out to the light's range and then falls to nothing. The receiver is at y = 0
// and the light at y = 30, so the three distances put the occluder at heights 20, 18 and 15.
TEST(PlanarShadow, PointLightShadowsFadeWithDistanceAndCollapseToOnePoint) {
    struct Case {
        float distance; // occluder straight below the light, range 10
        float expectedScale;
    };
    // The expected values fit 2 - (distance / range)^2, held at 0 from below: 2 - 1 = 1 at 10, 2 -
    // 1.44 = 0.56 at 12, and 2 - 2.25 = -0.25 at 15, which becomes 0.
    for (const Case c : {Case{10, 1}, Case{12, 0.56f}, Case{15, 0}}) {
        Harness h;
        // The caster sits at the occluder so the light vector is straight up.
        const std::string occ = "[0, " + std::to_string(30 - c.distance) + ", 0]";
        std::string json = sceneJson(
            R"("position": [0, 30, 0], "behaviours": [{"type": "Light", "lightType": "Point", "range": 10}])",
            occ);
        ASSERT_TRUE(h.loadSceneJson(json)) << h.lastError();
        h.find("Caster")->transform().setPosition({0, 30 - c.distance, 0});
        h.step();
        auto* ps = h.find("Caster")->getBehaviour<PlanarShadow>();
        EXPECT_TRUE(ps->m_isUsingLightPositionForShadowMatrix);
        EXPECT_NEAR(ps->m_adHocScale(0, 0), c.expectedScale, 1e-4f) << c.distance;
        const Mesh& out = meshOf(h, "Shadow");
        // An exact float comparison works here because the value is the literal 0 from the table,
        // not a computed result.
        if (c.expectedScale == 0.0f) {
            // Plane through the origin (d = 0): the single point is (0, 0, 0) lifted by the bias.
            for (const auto& p : out.positions()) {
                EXPECT_NEAR(p.x, 0.0f, 1e-5f);
                EXPECT_NEAR(p.y, 0.01f, 1e-5f);
                EXPECT_NEAR(p.z, 0.0f, 1e-5f);
            }
        }
    }
}

// The occluder is a box and the shadow a sphere, so their vertex counts differ and corners can't
// be paired by index.
TEST(PlanarShadow, AShadowMeshOfAnotherSizeIsReportedAndLeftAlone) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(sceneJson(kSunDown, "[0, 12, 0]", "Sphere"))) << h.lastError();
    h.step(3);
    // Three frames have run, so a count of 1 shows that the message is given once and not per
    // frame.
    EXPECT_EQ(h.log().count("Shadow mesh needs to be the same size as the original mesh!"), 1);
    const Transform& shadow = h.find("Shadow")->transform();
    EXPECT_EQ(shadow.position(), (Vec3{5, 5, 5})) << "inert: not even the transform reset";
    // The shared mesh serves as the untouched reference for the sphere's vertices.
    const auto shared = h.find("Shadow")->getBehaviour<MeshFilter>()->sharedMesh();
    ASSERT_TRUE(shared);
    const auto& mine = meshOf(h, "Shadow").positions();
    ASSERT_EQ(mine.size(), shared->positions().size());
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(mine[i].x, shared->positions()[i].x) << "vertex " << i;
}

TEST(PlanarShadowRig, OneShadowForAllDrawnPartsHiddenWithTheModel) {
    Harness h;
    // The model stands at x = 10. The wing is 10 wide, so it spans x from 5 to 15. The body is 6
    // long and centred at z = -2, so it spans z from -5 to 1. The receiver at 0.5 plus the 0.01
    // lift gives 0.51.
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Sun", "rotation": [90, 0, 0], "behaviours": [{"type": "Light"}]},
        {"name": "ShadowPlane", "position": [0, 0.5, 0]},
        {"name": "Plane", "position": [10, 20, 0], "behaviours": [{"type": "PlanarShadowRig"}], "children": [
          {"name": "Wing", "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [10, 0.2, 1.5]}, {"type": "MeshRenderer"}]},
          {"name": "Body", "position": [0, 0, -2], "behaviours": [{"type": "MeshFilter", "shape": "Box", "size": [1, 1, 6]}, {"type": "MeshRenderer"}]},
          {"name": "Hidden", "behaviours": [{"type": "MeshFilter", "shape": "Sphere"}, {"type": "MeshRenderer", "enabled": false}]}]}]})"))
        << h.lastError();
    h.step(2);
    auto* rig = h.find("Plane")->getBehaviour<PlanarShadowRig>();
    SceneObject* shadow = rig->shadowObject();
    ASSERT_NE(shadow, nullptr);
    const Mesh& m = shadow->getBehaviour<MeshFilter>()->mesh();
    const int boxVertices = h.find("Plane/Wing")->getBehaviour<MeshFilter>()->drawnMesh()->vertexCount();
    EXPECT_EQ(m.vertexCount(), 2 * boxVertices) << "both boxes, not the hidden sphere";
    // Start outside any possible extent so that the first vertex replaces them.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f;
    for (const Vec3& p : m.positions()) {
        EXPECT_NEAR(p.y, 0.51f, 1e-4f);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
    }
    EXPECT_NEAR(minX, 5.0f, 1e-3f);
    EXPECT_NEAR(maxX, 15.0f, 1e-3f);
    EXPECT_NEAR(minZ, -5.0f, 1e-3f) << "the body reaches 5 m back";

    // Kept because an inactive object can't be found by name, and the pointer is needed to switch
    // it on again.
    SceneObject* plane = h.find("Plane");
    plane->setActive(false);
    h.step();
    EXPECT_FALSE(shadow->activeSelf()) << "an inactive aeroplane casts nothing";
    plane->setActive(true);
    h.step();
    EXPECT_TRUE(shadow->activeSelf());
}
