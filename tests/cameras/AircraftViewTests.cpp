#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cameras/CockpitCam.h"
#include "cameras/OrbitCam.h"
#include "cameras/TowerCam.h"
#include "cameras/VelocityCam.h"
#include "flight/Aircraft.h"
#include "gamestate/MenuPage.h"
#include "math/MathTestUtil.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenImage.h"
#include "testsupport/Harness.h"

using namespace kestrel;
using kestrel::testing::vecNear;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A weightless aeroplane at (0, 100, 0) carrying the four views in the game's order, and the scene's
// main camera. `lens` sets every view's own field of view; `extra` goes into the root's behaviours.
std::string scene(float lens = 50.0f) {
    const std::string fov = std::to_string(lens);
    return R"({"objects": [
      {"name": "Main", "tag": "MainCamera", "behaviours": [{"type": "Camera", "fieldOfView": 60}]},
      {"name": "Plane", "position": [0, 100, 0], "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false},
        {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}}],
       "children": [
        {"name": "Cockpit", "position": [0, 1, 0.5], "behaviours": [
          {"type": "Camera", "fieldOfView": )" +
           fov + R"(, "nearClipPlane": 0.05, "farClipPlane": 900},
          {"type": "CockpitCam", "ZoomInputAxis": "TestZoom"}]},
        {"name": "Orbit", "behaviours": [
          {"type": "Camera", "fieldOfView": )" +
           fov + R"(, "nearClipPlane": 0.5, "farClipPlane": 2000},
          {"type": "OrbitCam"}]},
        {"name": "Tower", "position": [40, -98, 60], "behaviours": [
          {"type": "Camera", "fieldOfView": )" +
           fov + R"(},
          {"type": "TowerCam", "ZoomInputAxis": "TestZoom"}]},
        {"name": "FlyBy", "behaviours": [
          {"type": "Camera", "fieldOfView": )" +
           fov + R"(},
          {"type": "VelocityCam"}]}]}]})";
}

struct Views {
    Harness h;
    Aircraft* plane = nullptr;
    RigidBody* body = nullptr;
    Camera* main = nullptr;

    explicit Views(float lens = 50.0f) {
        // A zoom axis that follows its on-screen value at once, so the arithmetic is exact.
        InputSettings settings = h.input().settings();
        AxisSettings zoom;
        zoom.name = "TestZoom";
        zoom.sensitivity = 0.0f;
        zoom.gravity = 0.0f;
        settings.axes.push_back(zoom);
        h.input().setSettings(settings);
        EXPECT_TRUE(h.loadSceneJson(scene(lens))) << h.lastError();
        h.step(1, kFrame);
        plane = h.find("Plane")->getBehaviour<Aircraft>();
        body = h.find("Plane")->getBehaviour<RigidBody>();
        main = h.find("Main")->getBehaviour<Camera>();
    }
    template <class T> T& view(const char* name) { return *h.find(name)->getBehaviour<T>(); }
    Camera& lens(const char* name) { return *h.find(name)->getBehaviour<Camera>(); }
    // One press of the change-camera button.
    void next() {
        plane->ChangeCameraController.SetManualInputButtonPressed(true);
        h.step(1, kFrame);
        plane->ChangeCameraController.SetManualInputButtonPressed(false);
        h.step(1, kFrame);
    }
    void showView(int index) {
        while (plane->CurrentCameraIndex != index)
            next();
    }
    Transform& mainPose() { return main->transform(); }
    void placePlane(Vec3 position, Quat rotation) {
        h.find("Plane")->transform().setPositionAndRotation(position, rotation);
        body->setVelocity(Vec3::zero());
        body->setAngularVelocity(Vec3::zero());
    }
};

} // namespace

TEST(AircraftViews, StartSwitchesOffTheOwnCamerasExceptTheTowers) {
    Views v;
    EXPECT_FALSE(v.lens("Cockpit").enabled());
    EXPECT_FALSE(v.lens("Orbit").enabled());
    EXPECT_TRUE(v.lens("Tower").enabled()) << "the tower view leaves its camera as the scene has it";
    EXPECT_FALSE(v.lens("FlyBy").enabled());
    EXPECT_EQ(Camera::main(v.h.context()), v.main);
}

TEST(AircraftViews, EachViewPlacesTheMainCameraOnlyWhileActive) {
    Views v;
    // Cockpit first: the main camera sits on the cockpit view and takes its lens.
    EXPECT_TRUE(vecNear(v.mainPose().position(), {0, 101, 0.5f}));
    EXPECT_FLOAT_EQ(v.main->fieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(v.main->nearClipPlane, 0.05f);
    EXPECT_FLOAT_EQ(v.main->farClipPlane, 900.0f);

    v.next(); // orbit
    EXPECT_TRUE(vecNear(v.mainPose().position(), {0, 102, -10}, 1e-3f));
    EXPECT_FLOAT_EQ(v.main->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(v.main->farClipPlane, 2000.0f);

    v.next(); // tower
    EXPECT_TRUE(vecNear(v.mainPose().position(), {40, 2, 60}, 1e-3f));

    v.next(); // fly-by: placed at the aircraft plus its world offset, in its next physics step
    v.h.step(2, kFrame);
    EXPECT_TRUE(vecNear(v.mainPose().position(), Vec3{0, 100, 0} + Vec3{10, 10, 20}, 1e-3f));

    // Inactive views leave the main camera alone: with the cockpit back, only it moves the camera.
    v.next();
    const Vec3 cockpit = v.mainPose().position();
    v.view<OrbitCam>("Orbit").CameraZOffset = 500.0f;
    v.h.step(10, kFrame);
    EXPECT_TRUE(vecNear(v.mainPose().position(), cockpit, 1e-3f));
}

TEST(CockpitCam, PointerDragTurnsAtTheLookSpeeds) {
    struct Case {
        Vec2 drag;
        float yaw, pitch;
        Vec3 forward; // the view's world forward after the drag, aircraft level and heading +z
    };
    const float s = std::sin(10.0f * 3.14159265f / 180.0f), c = std::cos(10.0f * 3.14159265f / 180.0f);
    for (const Case& k : {Case{{60, 0}, 10.0f, 0.0f, {s, 0, c}},  // right: yaw right
                          Case{{0, 60}, 0.0f, -10.0f, {0, s, c}}, // up: look up
                          Case{{-30, -30}, -5.0f, 5.0f, {}}}) {
        Views v;
        v.h.movePointer({400, 300});
        v.h.step(1, kFrame);
        v.h.pressPointer({400, 300});
        v.h.step(1, kFrame);
        v.h.movePointer(Vec2{400, 300} + k.drag);
        v.h.step(1, kFrame);
        auto& cam = v.view<CockpitCam>("Cockpit");
        EXPECT_NEAR(cam.yRotation, k.yaw, 1e-3f) << k.drag;
        EXPECT_NEAR(cam.xRotation, k.pitch, 1e-3f) << k.drag;
        if (k.forward != Vec3::zero()) {
            EXPECT_TRUE(vecNear(cam.transform().forward(), k.forward, 1e-4f)) << k.drag;
        }
        EXPECT_TRUE(kestrel::testing::sameRotation(v.mainPose().rotation(), cam.transform().rotation()));
    }
}

TEST(CockpitCam, LookTurnsAboutTheAircraftsAxesAndIsRebuiltEachFrame) {
    Views v;
    // The aircraft heads along +x and is banked 90 degrees: the yaw turn follows the aircraft's own
    // up axis, not the world's.
    v.placePlane({0, 100, 0}, Quat::euler(0, 90, 90));
    v.h.step(1, kFrame);
    const Vec3 up = v.h.find("Plane")->transform().up();
    v.h.movePointer({100, 100});
    v.h.step(1, kFrame);
    v.h.pressPointer({100, 100});
    v.h.step(1, kFrame);
    v.h.movePointer({160, 100});
    v.h.step(1, kFrame);
    auto& cam = v.view<CockpitCam>("Cockpit");
    const Vec3 expected = Quat::angleAxis(10.0f, up) * v.h.find("Plane")->transform().forward();
    EXPECT_TRUE(vecNear(cam.transform().forward(), expected, 1e-4f));

    // Holding still adds nothing; the angle is the sum of the moves, not re-applied every frame.
    v.h.step(20, kFrame);
    EXPECT_NEAR(cam.yRotation, 10.0f, 1e-3f);
    EXPECT_TRUE(vecNear(cam.transform().forward(), expected, 1e-4f));
}

TEST(CockpitCam, FirstDragAfterReactivationMeasuresFromTheLastActiveFrame) {
    Views v;
    v.h.movePointer({100, 100});
    v.h.step(1, kFrame);
    v.next(); // orbit: the cockpit's last active frame saw the pointer at (100, 100)
    // The finger goes down elsewhere (as on the change-camera button) and stays down while the
    // views cycle back to the cockpit.
    v.h.pressPointer({700, 100});
    v.h.step(5, kFrame);
    auto& cam = v.view<CockpitCam>("Cockpit");
    ASSERT_FLOAT_EQ(cam.yRotation, 0.0f);
    v.showView(0);
    // A 600-pixel jump in the frame the cockpit becomes active again.
    EXPECT_NEAR(cam.yRotation, 600 * 10.0f * kFrame, 1e-2f);
}

TEST(CockpitCam, PointerMovesWithoutTheButtonDoNotTurn) {
    Views v;
    v.h.movePointer({100, 100});
    v.h.step(1, kFrame);
    v.h.movePointer({300, 200});
    v.h.step(1, kFrame);
    v.h.pressPointer({300, 200});
    v.h.step(1, kFrame);
    auto& cam = v.view<CockpitCam>("Cockpit");
    EXPECT_FLOAT_EQ(cam.yRotation, 0.0f);
    EXPECT_FLOAT_EQ(cam.xRotation, 0.0f);
}

TEST(AircraftViews, ZoomNarrowsTheLensAndClampsItInTheCockpitAndTower) {
    // Axis 1 held for 0.5 s at 100 degrees per second: 50 degrees narrower, never below MinFOV.
    struct Case {
        int view;
        const char* name;
        float start, axis, seconds, expected;
    };
    for (const Case& k : {Case{0, "Cockpit", 80, 1, 0.5f, 30}, Case{2, "Tower", 80, 1, 0.5f, 30},
                          Case{0, "Cockpit", 40, 1, 0.5f, 1}, Case{2, "Tower", 40, -1, 3.0f, 179},
                          Case{0, "Cockpit", 0, 0, 0.1f, 1}, Case{2, "Tower", 200, 0, 0.1f, 179},
                          Case{0, "Cockpit", 200, 0, 0.1f, 179}, Case{2, "Tower", 0, 0, 0.1f, 1}}) {
        Views v(k.start);
        v.showView(k.view);
        v.lens(k.name).fieldOfView = k.start;
        v.h.setAxis("TestZoom", k.axis);
        v.h.stepSeconds(k.seconds, kFrame);
        v.h.setAxis("TestZoom", 0);
        v.h.step(1, kFrame);
        EXPECT_NEAR(v.lens(k.name).fieldOfView, k.expected, 0.05f) << k.name << " from " << k.start;
        EXPECT_FLOAT_EQ(v.main->fieldOfView, v.lens(k.name).fieldOfView) << k.name;
    }
}

TEST(AircraftViews, OrbitAndFlyByCopyTheirLensUnclamped) {
    for (float lens : {0.0f, 200.0f}) {
        Views v(lens);
        v.showView(1);
        EXPECT_FLOAT_EQ(v.main->fieldOfView, lens);
        v.showView(3);
        v.h.step(3, kFrame);
        EXPECT_FLOAT_EQ(v.main->fieldOfView, lens);
    }
}

TEST(OrbitCam, StaysBehindAndAboveAlongTheHeadingIgnoringPitchAndRoll) {
    struct Case {
        Quat attitude;
        Vec3 offset; // expected camera position minus aircraft position
    };
    const float r = 10.0f / std::sqrt(2.0f);
    for (const Case& k :
         {Case{Quat::identity(), {0, 2, -10}}, Case{Quat::euler(0, 90, 0), {-10, 2, 0}}, // heading +x
          Case{Quat::euler(0, 45, 0), {-r, 2, -r}},
          Case{Quat::euler(-30, 90, 60), {-10, 2, 0}}, // climbing and banked
          Case{Quat::euler(-90, 0, 0), {0, 2, 0}}}) {  // straight up
        Views v;
        v.showView(1);
        v.placePlane({5, 300, -7}, k.attitude);
        v.h.step(1, kFrame);
        const Vec3 plane = v.h.find("Plane")->transform().position();
        EXPECT_TRUE(vecNear(v.mainPose().position() - plane, k.offset, 1e-3f)) << k.attitude;
        if (k.offset.x != 0 || k.offset.z != 0) {
            const Vec3 toPlane = (plane - v.mainPose().position()).normalized();
            EXPECT_TRUE(vecNear(v.mainPose().forward(), toPlane, 1e-4f)) << "looks at the aircraft";
            EXPECT_NEAR(v.mainPose().right().y, 0.0f, 1e-4f) << "world up is up";
        }
    }
}

TEST(TowerCam, StaysAtItsStartPointAndWatchesTheAircraft) {
    Views v;
    v.showView(2);
    const Vec3 anchor = v.view<TowerCam>("Tower").IntitialWorldPosition;
    EXPECT_TRUE(vecNear(anchor, {40, 2, 60}, 1e-4f));
    // The aircraft flies off at 50 m/s; the tower view is its child but stays put.
    v.body->setVelocity({0, 5, 50});
    v.h.stepSeconds(2.0f, kFrame);
    const Vec3 plane = v.h.find("Plane")->transform().position();
    ASSERT_GT(plane.z, 90.0f);
    EXPECT_TRUE(vecNear(v.view<TowerCam>("Tower").transform().position(), anchor, 1e-3f));
    EXPECT_TRUE(vecNear(v.mainPose().position(), anchor, 1e-3f));
    EXPECT_TRUE(vecNear(v.mainPose().forward(), (plane - anchor).normalized(), 1e-3f));
}

// With a framing size the tower's lens narrows as the aircraft goes away: it spans the same 30 m at
// the aircraft (so the aircraft keeps its size on the screen) until the narrowest bound, and never
// leaves the bounds; the zoom axis shifts the lens from the framing one.
TEST(TowerCam, LensNarrowsAsTheAircraftGoesAwayWithinItsBounds) {
    Views v;
    auto& tower = v.view<TowerCam>("Tower");
    tower.FrameMetres = 30.0f;
    tower.MinFOV = 4.0f;
    tower.MaxFOV = 70.0f;
    v.showView(2);
    const Vec3 anchor = tower.IntitialWorldPosition;
    struct Case {
        float distance, fov;
    };
    float previous = 180.0f;
    // 2 atan(15 / d): 20 m would want 73.7 degrees (clamped to 70), 1 km 1.7 (clamped to 4).
    for (const Case& c : {Case{20, 70.0f}, Case{60, 28.07f}, Case{200, 8.58f}, Case{400, 4.30f},
                          Case{1000, 4.0f}, Case{3000, 4.0f}}) {
        SCOPED_TRACE("aircraft " + std::to_string(c.distance) + " m away");
        v.placePlane(anchor + Vec3{0, 0, c.distance}, Quat::identity());
        v.h.step(1, kFrame);
        const float fov = v.lens("Tower").fieldOfView;
        EXPECT_NEAR(fov, c.fov, 0.05f);
        EXPECT_LE(fov, previous) << "farther is never wider";
        EXPECT_FLOAT_EQ(v.main->fieldOfView, fov);
        previous = fov;
    }
    // At 200 m the zoom axis narrows the lens by 100 degrees a second from the framing one, and it
    // stays zoomed after the axis is let go; the bounds still hold.
    v.placePlane(anchor + Vec3{0, 0, 200}, Quat::identity());
    v.h.setAxis("TestZoom", 1);
    v.h.stepSeconds(0.03f, kFrame);
    v.h.setAxis("TestZoom", 0);
    v.h.step(1, kFrame);
    EXPECT_NEAR(v.lens("Tower").fieldOfView, 8.58f - 100.0f * 2 * kFrame, 0.3f);
    v.h.setAxis("TestZoom", -1);
    v.h.stepSeconds(2.0f, kFrame);
    v.h.setAxis("TestZoom", 0);
    v.h.step(1, kFrame);
    EXPECT_NEAR(v.lens("Tower").fieldOfView, 70.0f, 1e-3f);
}

// Set down along the flight path, the fly-by camera sees the aircraft come by within a readable
// distance, and is set down ahead again once the aircraft is well past it.
TEST(VelocityCam, AlongTheFlightPathTheAircraftPassesClose) {
    Views v;
    auto& cam = v.view<VelocityCam>("FlyBy");
    cam.AlongFlight = true;
    cam.StartOffset = {14, 3, 90};
    cam.DriftShare = 0.25f;
    cam.ResetDistance = 140.0f;
    // Flying north-east at 45 m/s, level.
    const Vec3 velocity = Vec3{1, 0, 1}.normalized() * 45.0f;
    v.body->setVelocity(velocity);
    v.h.step(1, kFrame);
    v.showView(3);
    const Vec3 placed = cam.CurrentPosition;
    const Vec3 plane0 = v.h.find("Plane")->transform().position();
    EXPECT_NEAR(Vec3::dot(placed - plane0, velocity.normalized()), 90.0f, 1.0f) << "ahead on the path";
    float closest = 1e9f;
    bool setDownAgain = false;
    for (int i = 0; i < 60 * 8 && !setDownAgain; ++i) {
        v.h.step(1, kFrame);
        setDownAgain = cam.CurrentTime < 0.05f && !vecNear(cam.CurrentPosition, placed, 1.0f);
        if (!setDownAgain)
            closest = std::min(
                closest, Vec3::distance(v.h.find("Plane")->transform().position(), cam.CurrentPosition));
    }
    EXPECT_LT(closest, 20.0f) << "comes by close enough to read";
    EXPECT_GT(closest, 10.0f) << "and does not fly through the camera";
    EXPECT_TRUE(setDownAgain) << "set down ahead again once past, well before the 15 s";
}

TEST(VelocityCam, DriftsLevelWithTheAircraftsVelocityWhenPlaced) {
    Views v;
    v.body->setVelocity({30, 8, 40});
    v.h.step(1, kFrame);
    v.showView(3);
    auto& cam = v.view<VelocityCam>("FlyBy");
    EXPECT_TRUE(vecNear(cam.Velocity, {30, 0, 40}, 1e-2f)) << "the vertical part is dropped";
    const Vec3 placed = cam.CurrentPosition;
    const float t0 = cam.CurrentTime;
    v.h.stepSeconds(4.0f, kFrame);
    const float elapsed = cam.CurrentTime - t0;
    EXPECT_TRUE(vecNear(cam.CurrentPosition, placed + Vec3{30, 0, 40} * elapsed, 1e-2f));
    EXPECT_TRUE(vecNear(v.mainPose().position(), cam.CurrentPosition, 1e-4f));
    const Vec3 plane = v.h.find("Plane")->transform().position();
    // The main camera is placed in the physics step, before the body moves on: it looks at where the
    // aircraft was at that step, within one step of travel.
    EXPECT_TRUE(vecNear(v.mainPose().forward(), (plane - cam.CurrentPosition).normalized(), 0.02f));
}

TEST(VelocityCam, IsPlacedAgainOnlyAfterMoreThanResetTime) {
    Views v;
    v.showView(3);
    auto& cam = v.view<VelocityCam>("FlyBy");
    v.body->setVelocity({0, 0, 50}); // the aircraft now runs away from the still camera
    const Vec3 first = cam.CurrentPosition;

    // Exactly 15 s does not trigger a placement; the next step, beginning above 15 s, does.
    cam.CurrentTime = 15.0f;
    v.h.step(1, 0.02f);
    EXPECT_TRUE(vecNear(cam.CurrentPosition, first, 1e-4f));
    EXPECT_NEAR(cam.CurrentTime, 15.02f, 1e-4f);
    v.h.step(1, 0.02f);
    const Vec3 plane = v.h.find("Plane")->transform().position();
    EXPECT_NEAR(cam.CurrentTime, 0.02f, 1e-4f);
    EXPECT_NEAR(cam.CurrentPosition.z, plane.z + 20.0f + 50.0f * 0.02f, 1.1f);
    EXPECT_TRUE(vecNear(cam.Velocity, {0, 0, 50}, 1e-2f));

    // Over a long flight it is set down every 15 s or so and never drifts far off.
    v.h.stepSeconds(40.0f, kFrame);
    EXPECT_LE(cam.CurrentTime, 15.0f + 0.021f);
}

TEST(VelocityCam, SwitchingToTheViewAlwaysPlacesItAfresh) {
    Views v;
    v.showView(3);
    auto& cam = v.view<VelocityCam>("FlyBy");
    v.h.stepSeconds(3.0f, kFrame);
    ASSERT_GT(cam.CurrentTime, 2.5f);
    v.placePlane({-200, 50, 0}, Quat::identity());
    v.h.step(1, kFrame);
    v.showView(0);
    v.showView(3);
    EXPECT_LT(cam.CurrentTime, 0.05f);
    EXPECT_TRUE(vecNear(cam.CurrentPosition, Vec3{-200, 50, 0} + Vec3{10, 10, 20}, 1e-3f));
}

TEST(AircraftViews, ThePrefabSetCyclesCockpitOrbitTowerFlyBy) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Main", "tag": "MainCamera", "behaviours": [{"type": "Camera"}]},
      {"name": "Plane", "position": [0, 2, 0], "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false},
        {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}}],
       "children": [{"prefab": "prefabs/aircraft-views.json"}]}]})"))
        << h.lastError();
    h.step();
    const Aircraft& plane = *h.find("Plane")->getBehaviour<Aircraft>();
    ASSERT_EQ(plane.AircraftCameras.size(), 4u);
    EXPECT_NE(dynamic_cast<CockpitCam*>(plane.AircraftCameras[0]), nullptr);
    EXPECT_NE(dynamic_cast<OrbitCam*>(plane.AircraftCameras[1]), nullptr);
    EXPECT_NE(dynamic_cast<TowerCam*>(plane.AircraftCameras[2]), nullptr);
    EXPECT_NE(dynamic_cast<VelocityCam*>(plane.AircraftCameras[3]), nullptr);
    EXPECT_TRUE(plane.AircraftCameras[0]->cameraActive());
    // None of the views' own cameras draws: the main camera is the one the scene tags.
    EXPECT_EQ(Camera::main(h.context()), h.find("Main")->getBehaviour<Camera>());
    for (const char* view : {"CockpitView", "OrbitView", "TowerView", "FlyByView"})
        EXPECT_FALSE(h.find(view)->getBehaviour<Camera>()->enabled()) << view;
}

TEST(VelocityCam, AsTheFirstViewItIsPlacedAtStartToo) {
    // The aircraft's start activates its first view, which may come before the view's own start.
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Main", "tag": "MainCamera", "behaviours": [{"type": "Camera"}]},
      {"name": "Plane", "position": [100, 50, -30], "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false},
        {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}}],
       "children": [{"name": "FlyBy", "behaviours": [{"type": "Camera"}, {"type": "VelocityCam"}]}]}]})"))
        << h.lastError();
    h.step(3);
    const VelocityCam& cam = *h.find("FlyBy")->getBehaviour<VelocityCam>();
    EXPECT_TRUE(vecNear(cam.CurrentPosition, Vec3{110, 60, -10}, 1e-3f));
    EXPECT_TRUE(vecNear(h.find("Main")->transform().position(), cam.CurrentPosition, 1e-3f));
}

// --- The cockpit look in a real level, with the HUD over it -------------------------------------------

namespace {

/// Level 2 with the trainer, in its first view (the cockpit), the pointer resting at `rest`.
struct CockpitInLevel {
    explicit CockpitInLevel(Vec2 rest = {640, 600}) {
        MenuPage::currentLevel = 2;
        MenuPage::planenumber = 1;
        EXPECT_TRUE(h.loadScene("level2")) << h.lastError();
        h.movePointer(rest);
        h.step(2, kFrame);
        cam = h.scene()->findWithTag("Player")->getBehaviourInChildren<CockpitCam>();
        EXPECT_TRUE(cam && cam->cameraActive());
    }
    Vec2 centreOf(const char* name) {
        const PixelRect r = h.find(name)->getBehaviour<ScreenImage>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    /// Pressed at `at` (the pointer jumps there, as a finger does) and dragged 60 px right.
    void pressAndDrag(Vec2 at) {
        h.pressPointer(at);
        h.step(1, kFrame);
        for (int i = 1; i <= 3; ++i) {
            h.movePointer({at.x + 20.0f * static_cast<float>(i), at.y});
            h.step(1, kFrame);
        }
        h.releasePointer();
        h.step(1, kFrame);
    }
    void tap(Vec2 at) {
        h.pressPointer(at);
        h.step(1, kFrame);
        h.releasePointer();
        h.step(1, kFrame);
    }
    Harness h;
    CockpitCam* cam = nullptr;
};

} // namespace

TEST(CockpitCam, APressThatStartsOnAScreenControlDoesNotTurnTheView) {
    struct Case {
        const char* control; // null: the 3-D view
    };
    for (const Case c : {Case{"UpKey"}, Case{"LeftKey"}, Case{"AccelerationKey"}, Case{"CamerazoomKey"},
                         Case{"GearBox"}, Case{"SoundBtn"}, Case{nullptr}}) {
        SCOPED_TRACE(c.control ? c.control : "the view");
        CockpitInLevel l;
        const Vec2 at = c.control ? l.centreOf(c.control) : Vec2{500, 400};
        l.pressAndDrag(at);
        if (c.control) {
            EXPECT_EQ(l.cam->yRotation, 0.0f);
            EXPECT_EQ(l.cam->xRotation, 0.0f);
        } else {
            EXPECT_GT(std::fabs(l.cam->yRotation), 1.0f) << "a drag on the view looks around";
        }
    }
}

TEST(CockpitCam, ADoubleTapOnTheViewOrTheCentreInputLooksStraightAheadAgain) {
    struct Case {
        const char* label;
        std::function<void(CockpitInLevel&)> act;
        bool centred;
    };
    const Vec2 p{700, 300};
    const std::vector<Case> cases = {
        {"a double tap",
         [p](CockpitInLevel& l) {
             l.tap(p);
             l.tap({p.x + 10, p.y - 10});
         },
         true},
        {"two taps 0.6 s apart",
         [p](CockpitInLevel& l) {
             l.tap(p);
             l.h.stepSeconds(0.6f, kFrame);
             l.tap(p);
         },
         false},
        {"two taps 200 px apart",
         [p](CockpitInLevel& l) {
             l.tap(p);
             l.h.movePointer({p.x + 200, p.y});
             l.h.step(1, kFrame);
             l.tap({p.x + 200, p.y});
         },
         false},
        {"a double tap on a button",
         [](CockpitInLevel& l) {
             l.tap(l.centreOf("BrakeKey"));
             l.tap(l.centreOf("BrakeKey"));
         },
         false},
        {"Home",
         [](CockpitInLevel& l) {
             l.h.tapKey(Key::Home);
             l.h.step(1, kFrame);
         },
         true},
        {"the gamepad's right stick",
         [](CockpitInLevel& l) {
             l.h.setGamepadButton(GamepadButton::RightStick, true);
             l.h.step(1, kFrame);
             l.h.setGamepadButton(GamepadButton::RightStick, false);
             l.h.step(1, kFrame);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CockpitInLevel l;
        l.pressAndDrag({300, 400});
        l.h.stepSeconds(1.0f, kFrame);
        const float yaw = l.cam->yRotation;
        ASSERT_GT(std::fabs(yaw), 1.0f);
        // The pointer rests where the taps fall, so the taps themselves carry no movement.
        l.h.movePointer(p);
        l.h.step(1, kFrame);
        const Quat turned = l.cam->transform().localRotation();
        c.act(l);
        if (c.centred) {
            EXPECT_EQ(l.cam->yRotation, 0.0f);
            EXPECT_EQ(l.cam->xRotation, 0.0f);
            EXPECT_LT(Quat::angle(l.cam->transform().localRotation(), l.cam->startOrientation), 0.01f);
        } else {
            EXPECT_FLOAT_EQ(l.cam->yRotation, yaw);
            EXPECT_LT(Quat::angle(l.cam->transform().localRotation(), turned), 0.01f);
        }
    }
}
