/*
 * Runs three camera behaviours in small JSON scenes and checks where they stand, what they look at
 * and which object carries the MainCamera tag. Each test loads a scene into a Harness, changes a
 * transform, a field or a key, steps the frame and only then reads the result. Looks are compared
 * as unit vectors, so the distance to the target plays no part in them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/cameranew.h"
#include "cameras/nave_cam.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

void expectNear(Vec3 a, Vec3 b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

TEST(nave_cam, StandsAtTheOffsetAlongTheHorizontalHeadingAndLooksAtTheTarget) {
    struct Case {
        const char* label;
        Vec3 targetEuler;
        float zOffset;
        Vec3 expected; // relative to the target at (10, 50, 20)
    };
    const Case cases[] = {
        // The default offset is negative and the default angle reverses the heading: in front.
        {"defaults, level flight north", {0, 0, 0}, -10, {0, 2, 10}},
        {"positive offset follows behind", {0, 0, 0}, 10, {0, 2, -10}},
        {"pitched and banked, heading east", {-30, 90, 40}, 10, {-10, 2, 0}},
        // Straight up: no horizontal heading, so only the height is left.
        {"vertical target", {-90, 0, 0}, 10, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
            {"name": "Plane", "position": [10, 50, 20]},
            {"name": "Cam", "behaviours": [{"type": "nave_cam", "TargetAeroplane": "Plane"}]}]})"));
        SceneObject* plane = h.find("Plane");
        plane->transform().setEulerAngles(c.targetEuler);
        // Set before the first step. The expected place is the target minus its horizontal heading
        // times this offset, plus 2 up: a yaw of 90 heads along +x, so an offset of 10 gives (-10,
        // 2, 0), whatever the pitch and bank.
        h.find("Cam")->getBehaviour<nave_cam>()->CameraZOffset = c.zOffset;
        h.step();
        const Transform& cam = h.find("Cam")->transform();
        expectNear(cam.position() - plane->transform().position(), c.expected, c.label);
        // Taken from the real positions, so it also covers the vertical case, where the camera is
        // 2 above the target and has to look straight down, (0, -1, 0).
        const Vec3 toTarget = (plane->transform().position() - cam.position()).normalized();
        expectNear(cam.forward(), toTarget, std::string(c.label) + ": looks at the target");
    }
}

TEST(cameranew, RidesTheAnchorTurnsItLikeThePlayerAndLooksAtCamTarget) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "Aeroplane", "tag": "Player", "position": [0, 20, 0], "rotation": [0, 90, 0],
         "children": [{"name": "Holder", "children": [
             {"name": "cam", "position": [0, 3, -12], "children": [{"name": "CamTarget", "position": [0, 0, 12]}]}]}]},
        {"name": "Viewer", "behaviours": [{"type": "cameranew"}]}]})"));
    h.step();
    SceneObject* viewer = h.find("Viewer");
    // The scene gives the viewer no target, so the behaviour has to find the object tagged Player
    // itself.
    EXPECT_EQ(viewer->getBehaviour<cameranew>()->target, h.find("Aeroplane"));
    SceneObject* cam = h.find("cam");
    // This is the local rotation: the anchor takes the player's yaw of 90 on top of the 90 it
    // inherits through Holder.
    EXPECT_LT(Quat::angle(cam->transform().localRotation(), Quat::euler(0, 90, 0)), 0.01f);

    // The anchor's rotation changes every frame; the viewer keeps looking at CamTarget.
    for (Vec3 e : {Vec3{0, 45, 0}, Vec3{-40, 0, 0}, Vec3{20, 200, 60}}) {
        h.find("Aeroplane")->transform().setEulerAngles(e);
        h.step();
        // Read after the step, because CamTarget hangs below the anchor and moves when the anchor
        // is turned.
        const Vec3 look = h.find("CamTarget")->transform().position();
        const Vec3 at = viewer->transform().position();
        const std::string label = "aeroplane at " + std::to_string(e.x) + "," + std::to_string(e.y);
        expectNear(viewer->transform().forward(), (look - at).normalized(), label);
    }
}

TEST(ViewSwitchKey, TabPassesTheMainCameraTagAlongTheListAndWraps) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
        {"name": "A", "tag": "MainCamera"}, {"name": "B"}, {"name": "C"},
        {"name": "Switch", "behaviours": [{"type": "ViewSwitchKey", "views": ["A", "B", "C"]}]}]})"));
    // Joins the names of all tagged views, so two tags at once would show as "AB" and a lost tag
    // as an empty string.
    auto tagged = [&] {
        std::string s;
        for (const char* n : {"A", "B", "C"})
            if (h.find(n)->compareTag("MainCamera")) s += n;
        return s;
    };
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        // Press and release get a frame each, so the next round counts as a new press. A holds the
        // tag at first, so the fourth press has already wrapped round to B.
        h.pressKey(Key::Tab);
        h.step();
        h.releaseKey(Key::Tab);
        h.step();
        seen.push_back(tagged());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "A", "B"})) << "one view per press, never two";
}
