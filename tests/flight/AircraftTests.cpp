/*
 * Builds an aircraft with a chosen number of test views, two live engines and one inactive one,
 * then drives it through the harness. A fixture loads the scene and steps once, so the aircraft
 * has started before a test reads it. The test views write to a shared list when they are switched
 * on or off, which lets tests check the order of calls as well as the final state. Readouts are
 * mostly tested by setting the body or transform directly and calling the getter without another
 * step, so physics can't change the numbers in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight/Aircraft.h"
#include "flight/AircraftAttachment.h"
#include "flight/AircraftCamera.h"
#include "flight/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/ScreenText.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Shared by every view in the program, so entries from an earlier scene remain until it's cleared.
// The function-local static is created on first use.
std::vector<std::string>& hooks() {
    static std::vector<std::string> h;
    return h;
}

// Records its object's name with + when enabled and - when disabled, so one list shows the order
// of switches across views.
class TestView : public AircraftCamera {
  protected:
    void OnCameraEnabled() override { hooks().push_back(object().name() + "+"); }
    void OnCameraDisabled() override { hooks().push_back(object().name() + "-"); }
};
// Registers the type under the name that the scene JSON uses; the empty function declares no
// fields to load.
KESTREL_BEHAVIOUR(TestView, "TestView", [](auto&) {});

// Change camera with the manual button; three views, two engines and one text label.
std::string plane(int views, bool enabledAtStart = true, float damping = 1.0f) {
    // Each view ends with a comma. That stays valid JSON, also with no views, because the engines
    // follow in the same list.
    std::string children;
    for (int i = 0; i < views; ++i)
        children += R"({"name": "View)" + std::to_string(i) + R"(", "behaviours": [{"type": "TestView"}]},)";
    return R"({"objects": [
      {"name": "Plane", "position": [0, 100, 0], "behaviours": [
        {"type": "RigidBody", "mass": 1000},
        {"type": "Aircraft", "AircraftEnabledAtStart": )" +
           std::string(enabledAtStart ? "true" : "false") + R"(, "RollwiseDamping": )" +
           std::to_string(damping) +
           R"(, "ChangeCameraController": {"Source": "Manual"}}],
       "children": [)" +
           children + R"(
         {"name": "Left", "behaviours": [{"type": "Engine", "CurrentRPM": 1000}]},
         {"name": "Right", "behaviours": [{"type": "Engine"}]},
         {"name": "Off", "active": false, "behaviours": [{"type": "Engine"}]}]},
      {"name": "GUIAirspeed", "behaviours": [{"type": "ScreenText"}]},
      {"name": "GUIRateOfClimb", "behaviours": [{"type": "ScreenText"}]}]})";
}

// Owns the harness, so the raw pointers are good only while the fixture lives and the objects
// aren't destroyed. The list of hooks is cleared before loading, so it then holds what starting
// this scene caused. The constructor uses EXPECT because gtest's ASSERT macros return from the
// function, which a constructor doesn't allow.
struct Flight {
    Harness h;
    Aircraft* aircraft = nullptr;
    RigidBody* body = nullptr;
    explicit Flight(const std::string& json) {
        hooks().clear();
        EXPECT_TRUE(h.loadSceneJson(json)) << h.lastError();
        h.step();
        aircraft = h.find("Plane")->getBehaviour<Aircraft>();
        body = h.find("Plane")->getBehaviour<RigidBody>();
    }
    // One step with the button down and one with it up. Without the second, the next press would
    // look like the same one still held.
    void press() {
        aircraft->ChangeCameraController.SetManualInputButtonPressed(true);
        h.step();
        aircraft->ChangeCameraController.SetManualInputButtonPressed(false);
        h.step();
    }
    // Gives the index only if exactly one view is active. Two active views give -3, so a failed
    // switch-off can't be mistaken for a valid index or for none.
    int active() const {
        int index = -1, count = 0;
        for (std::size_t i = 0; i < aircraft->AircraftCameras.size(); ++i)
            if (aircraft->AircraftCameras[i]->cameraActive()) index = static_cast<int>(i), ++count;
        return count == 1 ? index : -1 - count; // -1: none active
    }
};

} // namespace

TEST(Aircraft, StartGathersLiveAttachmentsAndSwitchesThemOn) {
    Flight f(plane(3));
    ASSERT_EQ(f.aircraft->AircraftCameras.size(), 3u);
    ASSERT_EQ(f.aircraft->AircraftEngines.size(), 2u) << "inactive descendants are not gathered";
    EXPECT_EQ(f.aircraft->AircraftEngines[0]->object().name(), "Left") << "scene-tree order";
    EXPECT_TRUE(f.aircraft->AircraftEnabled);
    for (AircraftAttachment* a : f.aircraft->AircraftAttachments)
        EXPECT_TRUE(a->Controllable);
    EXPECT_EQ(f.active(), 0);
    // Only the first view is switched on at start; the others get no disable call.
    EXPECT_EQ(hooks(), (std::vector<std::string>{"View0+"}));

    Flight off(plane(3, false));
    EXPECT_FALSE(off.aircraft->AircraftEnabled);
    for (AircraftAttachment* a : off.aircraft->AircraftAttachments)
        EXPECT_FALSE(a->Controllable);
    EXPECT_EQ(off.active(), -1) << "no view active";
    // A disabled aircraft ignores the button, so neither the index nor any view changes.
    off.press();
    EXPECT_EQ(off.aircraft->CurrentCameraIndex, 0);
    EXPECT_TRUE(hooks().empty());
}

TEST(Aircraft, ChangeCameraCyclesWithDisableBeforeEnable) {
    Flight f(plane(3));
    // Drops the View0+ entry left by the start, so the list holds only what the presses cause.
    hooks().clear();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        f.press();
        seen.push_back(f.active());
    }
    // The index wraps after the third view: from 0, four presses give 1, 2, 0 and 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(hooks(), (std::vector<std::string>{"View0-", "View1+", "View1-", "View2+", "View2-", "View0+",
                                                 "View0-", "View1+"}));

    // Holding the button switches once.
    hooks().clear();
    f.aircraft->ChangeCameraController.SetManualInputButtonPressed(true);
    f.h.step(5);
    EXPECT_EQ(f.active(), 2);
    // Five steps with the button held give one disable and one enable.
    EXPECT_EQ(hooks().size(), 2u);
}

TEST(Aircraft, SingleOrNoCamera) {
    Flight one(plane(1));
    hooks().clear();
    one.press();
    // With one view the next index is the same view again, and it's still switched off and on.
    EXPECT_EQ(hooks(), (std::vector<std::string>{"View0-", "View0+"}));
    EXPECT_EQ(one.active(), 0);

    Flight none(plane(0));
    none.press();
    EXPECT_EQ(none.aircraft->CurrentCameraIndex, 0);
}

TEST(Aircraft, ReadoutsAndLabels) {
    Flight f(plane(1));
    // No step follows, so the body keeps exactly this velocity. The expected figures use 1.94
    // knots per m/s, 196.8 feet per minute per m/s and 3.28 feet per metre: 10.0499 x 1.94 =
    // 19.4968, and -1 x 196.8 = -196.8.
    f.body->setVelocity({0, -1, 10});
    EXPECT_NEAR(f.aircraft->GetAirspeedKnots(), 19.4968f, 1e-3f); // |v| = sqrt(101) m/s
    EXPECT_FLOAT_EQ(f.aircraft->GetRateOfClimbFPM(), -196.8f);
    EXPECT_FLOAT_EQ(f.aircraft->GetAltitude(), 328.0f);
    EXPECT_FLOAT_EQ(f.aircraft->GetAltitudeThousandsFeet(), 0.328f);
    EXPECT_FLOAT_EQ(f.aircraft->GetAltitudeHundredsFeet(), 3.28f);
    // Called directly to refresh the labels without running a whole step.
    f.aircraft->onFrame();
    EXPECT_EQ(f.h.find("GUIAirspeed")->getBehaviour<ScreenText>()->text, "Airspeed:19kts");
    // The fraction is cut off towards zero: -196.8 shows as -196, where rounding down or to the
    // nearest would give -197.
    EXPECT_EQ(f.h.find("GUIRateOfClimb")->getBehaviour<ScreenText>()->text, "RateOfClimb:-196fpm");
    EXPECT_EQ(f.aircraft->AltitudeText, nullptr) << "a missing label is skipped";

    // Altitude isn't held at 0: half a metre below the origin reads -0.5 x 3.28 = -1.64 feet.
    f.h.find("Plane")->transform().setPosition({0, -0.5f, 0});
    EXPECT_FLOAT_EQ(f.aircraft->GetAltitude(), -1.64f);

    f.h.find("Plane")->transform().setRotation(Quat::euler(0, 270, 30));
    EXPECT_NEAR(f.aircraft->GetHeadingDegrees(), 270.0f, 1e-3f);
    EXPECT_NEAR(f.aircraft->GetBankDegrees(), 30.0f, 1e-3f);
    f.h.find("Plane")->transform().setRotation(Quat::euler(0, 0, -30));
    EXPECT_NEAR(f.aircraft->GetBankDegrees(), 330.0f, 1e-3f) << "reported in [0, 360)";
}

// With two engines, index 5 is held to the last one and -3 to the first; calling without an index
// reads the first.
TEST(Aircraft, EngineRPMByClampedIndex) {
    Flight f(plane(1));
    // Set directly and read without a step, so the engine's own update can't change it first.
    f.aircraft->AircraftEngines[1]->CurrentRPM = 2000.0f;
    const float first = f.aircraft->AircraftEngines[0]->CurrentRPM;
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(f.aircraft->GetEngineRPM(5), 2000.0f);
    EXPECT_EQ(f.aircraft->GetEngineRPM(-3), first);
    EXPECT_EQ(f.aircraft->GetEngineRPM(), first);

    // Engines that leave the aircraft after start read 0, also once their RPM has been read before.
    SceneObject* left = f.h.find("Left");
    SceneObject* parent = left->parent();
    left->setParent(nullptr);
    EXPECT_EQ(f.aircraft->GetEngineRPM(0), 0.0f) << "an engine moved off the aircraft reads 0";
    left->setParent(parent);
    EXPECT_EQ(f.aircraft->GetEngineRPM(0), first) << "and reads again once back";
    // The destroyed engine keeps its place in the list, so index 1 still means that engine and
    // isn't redirected to the one left.
    f.h.scene()->destroy(f.h.find("Right"));
    f.h.step();
    EXPECT_EQ(f.aircraft->GetEngineRPM(1), 0.0f) << "an engine destroyed since start reads 0";

    Flight bare(R"({"objects": [{"name": "Plane", "behaviours": [{"type": "Aircraft"}]}]})");
    EXPECT_EQ(bare.aircraft->GetEngineRPM(), 0.0f);
    EXPECT_EQ(bare.aircraft->GetAirspeedKnots(), 0.0f) << "no rigid body";
}

TEST(Aircraft, RollwiseDampingIsClampedAtStart) {
    struct Case {
        float set, read;
    };
    // Builds a fresh aircraft per value, because the limit is applied at start. The temporary
    // lives to the end of the full expression, long enough for its field to be read.
    for (Case c : {Case{2.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.4f, 0.4f}})
        EXPECT_FLOAT_EQ(Flight(plane(1, true, c.set)).aircraft->RollwiseDamping, c.read) << c.set;
}
