// The five aeroplane prefabs: what every one of them must carry to be flown in a level, and that
// their moving models move the way their aerodynamic surfaces do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cameras/CockpitCam.h"
#include "cameras/OrbitCam.h"
#include "cameras/TowerCam.h"
#include "cameras/VelocityCam.h"
#include "controls/CockpitControls.h"
#include "flight/Aircraft.h"
#include "flight/ControlSurface.h"
#include "flight/Engine.h"
#include "flight/PropWash.h"
#include "flight/Wing.h"
#include "instruments/AttitudeIndicator.h"
#include "instruments/NeedleInstrument.h"
#include "instruments/StallWarner.h"
#include "instruments/WheelAudio.h"
#include "instruments/WindAudio.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"
#include "tools/flighttest/FlightTest.h"

using namespace kestrel;

namespace {

std::string onRunway(const std::string& prefab) {
    return R"({"objects": [
        {"name": "Runway", "behaviours": [{"type": "MeshCollider",
            "vertices": [[-300, 0, -1000], [300, 0, -1000], [300, 0, 5000], [-300, 0, 5000]], "triangles": [0, 2, 1, 0, 3, 2]}]},
        {"prefab": ")" +
           prefab + R"(", "name": "Plane", "position": [0, 1.2, 0]}]})";
}

struct Fleet : ::testing::TestWithParam<FleetAeroplane> {
    void SetUp() override {
        ASSERT_TRUE(h.loadSceneJson(onRunway(GetParam().prefab))) << h.lastError();
        h.step();
        plane = h.find("Plane");
        ASSERT_NE(plane, nullptr);
    }
    Harness h;
    SceneObject* plane = nullptr;
};

std::string nameOf(const ::testing::TestParamInfo<FleetAeroplane>& info) {
    return info.param.name;
}

} // namespace

TEST_P(Fleet, CarriesItsViewsGaugesSoundsAndCockpit) {
    auto* aircraft = plane->getBehaviour<Aircraft>();
    ASSERT_NE(aircraft, nullptr);
    // The views in the order the change-camera button cycles them.
    ASSERT_EQ(aircraft->AircraftCameras.size(), 4u);
    EXPECT_NE(dynamic_cast<CockpitCam*>(aircraft->AircraftCameras[0]), nullptr);
    EXPECT_NE(dynamic_cast<OrbitCam*>(aircraft->AircraftCameras[1]), nullptr);
    EXPECT_NE(dynamic_cast<TowerCam*>(aircraft->AircraftCameras[2]), nullptr);
    EXPECT_NE(dynamic_cast<VelocityCam*>(aircraft->AircraftCameras[3]), nullptr);

    bool sources[7] = {};
    for (NeedleInstrument* n : plane->getBehavioursInChildren<NeedleInstrument>()) {
        EXPECT_EQ(n->Parent, aircraft);
        sources[static_cast<int>(n->Source)] = true;
    }
    for (int s = 0; s < 7; ++s)
        EXPECT_TRUE(sources[s]) << "a needle for source " << s;
    EXPECT_FALSE(plane->getBehavioursInChildren<AttitudeIndicator>().empty());

    EXPECT_NE(plane->getBehaviour<WindAudio>(), nullptr);
    const auto horns = plane->getBehavioursInChildren<StallWarner>();
    ASSERT_EQ(horns.size(), 1u);
    EXPECT_NE(horns[0]->AttachedWing, nullptr);
    const auto wheels = plane->getBehavioursInChildren<WheelCollider>();
    EXPECT_EQ(wheels.size(), 3u);
    for (WheelCollider* w : wheels)
        EXPECT_NE(w->object().getBehaviour<WheelAudio>(), nullptr) << w->object().name();
    EXPECT_EQ(plane->getBehavioursInChildren<SteerableNosewheel>().size(), 1u);
    int brakes = 0;
    for (WheelBrake* b : plane->getBehavioursInChildren<WheelBrake>())
        brakes += b->enabled() ? 1 : 0;
    EXPECT_EQ(brakes, 2) << "brakes on the main wheels";

    EXPECT_EQ(plane->getBehavioursInChildren<Yoke>().size(), 1u);
    EXPECT_EQ(plane->getBehavioursInChildren<RudderPedal>().size(), 2u);
    EXPECT_EQ(plane->getBehavioursInChildren<ThrottleStick>().size(), 1u);

    for (Engine* e : plane->getBehavioursInChildren<Engine>()) {
        SCOPED_TRACE(e->object().name());
        EXPECT_NE(e->AnimatedPropellerPivot, nullptr);
        ASSERT_TRUE(e->SlowPropeller && e->FastPropeller);
        EXPECT_NE(e->SlowPropeller->getBehaviour<MeshRenderer>(), nullptr);
        EXPECT_NE(e->FastPropeller->getBehaviour<MeshRenderer>(), nullptr);
        EXPECT_TRUE(e->EngineRunClip && e->EngineStartClip);
    }
    for (ControlSurface* cs : plane->getBehavioursInChildren<ControlSurface>())
        EXPECT_NE(cs->Model, nullptr) << cs->object().name() << " has a model that deflects";
}

// Each visible strip turns the way the wing's own trailing edge does for the same input.
TEST_P(Fleet, ControlSurfaceModelsMoveWithTheirTrailingEdges) {
    for (ControlSurface* cs : plane->getBehavioursInChildren<ControlSurface>())
        cs->Controller.SetInputSource(InputSource::Manual);
    struct Rest {
        ControlSurface* cs;
        Vec3 strip;
    };
    std::vector<Rest> rest;
    for (ControlSurface* cs : plane->getBehavioursInChildren<ControlSurface>()) {
        ASSERT_NE(cs->Model, nullptr);
        ASSERT_FALSE(cs->Model->children().empty());
        rest.push_back({cs, cs->Model->children()[0]->transform().position()});
        cs->Controller.SetManualInputMinusOneToOne(1.0f);
    }
    h.step(2);
    for (const Rest& r : rest) {
        SCOPED_TRACE(r.cs->object().name());
        ASSERT_GT(std::fabs(r.cs->CurrentDeflection), 1.0f);
        Wing* wing = r.cs->object().getBehaviour<Wing>();
        ASSERT_NE(wing, nullptr);
        wing->UpdateWingGeometry();
        int section = 0;
        while (!r.cs->AffectedSections[static_cast<std::size_t>(section)])
            ++section;
        const float n = static_cast<float>(wing->SectionCount);
        auto lerp = [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; };
        Vec3 a = lerp(wing->WingRootLeadingEdge, wing->WingTipLeadingEdge, section / n);
        Vec3 b = lerp(wing->WingRootLeadingEdge, wing->WingTipLeadingEdge, (section + 1) / n);
        Vec3 c = lerp(wing->WingRootTrailingEdge, wing->WingTipTrailingEdge, (section + 1) / n);
        Vec3 d = lerp(wing->WingRootTrailingEdge, wing->WingTipTrailingEdge, section / n);
        const Vec3 before = c;
        r.cs->ModifyWingGeometry(section, a, b, c, d);
        const Vec3 edgeMoves = c - before;
        const Vec3 modelMoves = r.cs->Model->children()[0]->transform().position() - r.strip;
        ASSERT_GT(edgeMoves.length(), 1e-3f);
        // The strip's middle swings on a smaller arc than the edge: nearly, not exactly, parallel.
        EXPECT_GT(Vec3::dot(edgeMoves.normalized(), modelMoves.normalized()), 0.8f);
    }
}

TEST_P(Fleet, ThrottleLeverGoesForwardWithThePower) {
    auto* lever = plane->getBehavioursInChildren<ThrottleStick>()[0];
    const Quat idle = lever->transform().localRotation();
    for (Engine* e : plane->getBehavioursInChildren<Engine>()) {
        e->ThrottleController.SetInputSource(InputSource::Manual);
        e->ThrottleController.SetManualInputButtonPressed(true);
    }
    h.stepSeconds(1.0f);
    EXPECT_GT(Quat::angle(idle, lever->transform().localRotation()), lever->MaxDeflectionDegrees - 1.0f);
}

// Every engine shows still blades before it turns, and its blur disc, a picture mapped across it,
// once its speed passes the switch: at every moment of the spin-up, on both of the twin's engines.
TEST_P(Fleet, PropellersShowBladesAtRestAndTheirDiscOnceTheyTurnFast) {
    const auto engines = plane->getBehavioursInChildren<Engine>();
    ASSERT_FALSE(engines.empty());
    auto shown = [](SceneObject* model) {
        const MeshRenderer* r = model->getBehaviour<MeshRenderer>();
        return r && r->enabled() && model->activeInHierarchy();
    };
    for (Engine* e : engines) {
        SCOPED_TRACE(e->object().name());
        EXPECT_TRUE(shown(e->SlowPropeller)) << "blades at rest";
        EXPECT_FALSE(shown(e->FastPropeller));
        const MeshRenderer* disc = e->FastPropeller->getBehaviour<MeshRenderer>();
        ASSERT_TRUE(disc->drawnMaterial()->mainTexture()) << "the disc has its picture";
        EXPECT_TRUE(disc->drawnMaterial()->isTransparent());
        const Mesh& mesh = *e->FastPropeller->getBehaviour<MeshFilter>()->drawnMesh();
        ASSERT_EQ(mesh.uvs().size(), static_cast<size_t>(mesh.vertexCount())) << "the picture is mapped";
        Vec2 lo{1, 1}, hi{0, 0};
        for (Vec2 uv : mesh.uvs())
            lo = {std::min(lo.x, uv.x), std::min(lo.y, uv.y)},
            hi = {std::max(hi.x, uv.x), std::max(hi.y, uv.y)};
        EXPECT_LT(lo.x, 0.05f);
        EXPECT_GT(hi.x, 0.95f);
        e->ThrottleController.SetInputSource(InputSource::Manual);
        e->ThrottleController.SetManualInputButtonPressed(true);
    }
    std::vector<Quat> before;
    for (Engine* e : engines)
        before.push_back(e->AnimatedPropellerPivot->transform().localRotation());
    for (int frame = 0; frame < 90; ++frame) {
        h.step();
        for (Engine* e : engines) {
            SCOPED_TRACE(e->object().name() + " at " + std::to_string(e->CurrentRPM) + " rpm");
            const bool fast = e->CurrentRPM > e->RPMToUseFastProp;
            ASSERT_EQ(shown(e->FastPropeller), fast);
            ASSERT_EQ(shown(e->SlowPropeller), !fast) << "one model at a time";
        }
    }
    for (size_t i = 0; i < engines.size(); ++i) {
        EXPECT_TRUE(shown(engines[i]->FastPropeller)) << "every engine spun up within 1.5 s";
        EXPECT_GT(Quat::angle(before[i], engines[i]->AnimatedPropellerPivot->transform().localRotation()),
                  1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Aeroplanes, Fleet, ::testing::ValuesIn(fleet()), nameOf);

// Each engine of the twin washes the wing sections on its own side only.
TEST(FleetTwin, EachEngineWashesItsOwnSide) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(onRunway("prefabs/twin.json"))) << h.lastError();
    h.step();
    int washed = 0;
    for (PropWash* w : h.find("Plane")->getBehavioursInChildren<PropWash>()) {
        ASSERT_NE(w->PropWashSource, nullptr);
        const float wingSide = w->transform().localPosition().x;
        const float engineSide = w->PropWashSource->transform().localPosition().x;
        EXPECT_GT(wingSide * engineSide, 0.0f)
            << w->object().name() << " washed by " << w->PropWashSource->object().name();
        ++washed;
    }
    EXPECT_EQ(washed, 2);
}

// The whole fleet from the screen buttons alone, and the climb that marks the twin out; the
// other comparisons need the long flights of `kestrel --flight-test all`.
TEST(FleetFlight, EveryAeroplaneTakesOffFromTheScreenAndTheTwinClimbsBest) {
    Harness h;
    const FleetReport f = runFleetFlightTest(h.engine(), true);
    ASSERT_EQ(f.rows.size(), 5u);
    for (const auto& [name, r] : f.rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(r.loaded) << r.error;
        EXPECT_TRUE(r.screenClimbed) << "let go after " << r.screenReleaseSeconds << " s, "
                                     << r.screenGainFeet << " ft";
        EXPECT_TRUE(r.liftedOff);
        EXPECT_GT(r.climbFpm, 500.0f);
    }
    EXPECT_EQ(f.bestClimb, "Twin");
    EXPECT_TRUE(f.ok) << f.table();
}

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// The whole flight of every aeroplane: each holds its type's steady bands and the hands-off minute,
// every mode is identified and meets the flying-qualities criteria, and the leaders are the racer
// (fastest), the trainer (slowest stall), the biplane (roll) and the twin (climb).
TEST(FleetFlight, EveryAeroplaneMeetsItsBandsTheHandsOffMinuteAndTheCriteria) {
#ifdef KESTREL_UNDER_ADDRESS_SANITIZER
    // A check of figures, not of memory: about 4 s in a release build but minutes under the
    // sanitizers, where the trainer's whole flight (FlightTest tests) runs the same code.
    GTEST_SKIP() << "the fleet's figures are checked in the release build";
#endif
    Harness h;
    const FleetReport f = runFleetFlightTest(h.engine());
    ASSERT_EQ(f.rows.size(), 5u);
    for (const auto& [name, r] : f.rows) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(r.steadyOk()) << r.table();
        EXPECT_TRUE(r.handsOffWithinBounds)
            << r.handsOffAltitudeDeviationFeet << " ft, " << r.handsOffMaxBankDegrees << " deg";
        EXPECT_TRUE(r.modesOk()) << modeTable(r.modes);
    }
    EXPECT_TRUE(f.ok) << f.table();
}
