// The instrument panel as shipped: every hand turns clockwise as the pilot sees it (looking along the
// aircraft's +z) and points where its dial says for a known flight state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/Aircraft.h"
#include "flight/Conversions.h"
#include "flight/Engine.h"
#include "instruments/NeedleInstrument.h"
#include "platform/physics/RigidBody.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

struct Panel {
    Harness h;
    explicit Panel(Quat attitude = Quat::identity()) {
        EXPECT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plane", "behaviours": [
            {"type": "RigidBody", "mass": 1000, "useGravity": false, "isKinematic": true},
            {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}}],
          "children": [{"name": "Motor", "behaviours": [{"type": "Engine", "RPMLerpSpeed": 0,
                          "ThrottleController": {"Source": "Manual"}, "EngineStartController": {"Source": "Manual"}}]},
                       {"prefab": "prefabs/instrument-panel.json", "position": [0, 0.5, 1.4]}]}]})"))
            << h.lastError();
        h.find("Plane")->transform().setRotation(attitude);
    }
    // Clockwise angle from 12 o'clock, as the pilot sees the hand, degrees in [0, 360).
    float clock(const char* needle) {
        const Transform& panel = h.find("InstrumentPanel")->transform();
        const Vec3 d = panel.inverseTransformDirection(h.find(needle)->transform().up());
        float a = std::atan2(d.x, d.y) / kDeg;
        return a < 0 ? a + 360.0f : a;
    }
};

} // namespace

TEST(InstrumentPanel, HandsPointWhereTheirDialsSay) {
    // Standing still at 5 300 ft, heading 90, at 1 500 rpm.
    Panel p(Quat::euler(0, 90, 0));
    p.h.find("Motor")->getBehaviour<Engine>()->CurrentRPM = 1500.0f;
    p.h.find("Plane")->transform().setPosition({0, 5300.0f / Conversions::MetersToFeet, 0});
    p.h.step(2);
    struct Case {
        const char* needle;
        float clockwise;
    };
    for (const Case& k :
         {Case{"ThousandsHand", 5.3f * 36.0f}, Case{"HundredsHand", 3.0f * 36.0f},
          Case{"HeadingNeedle", 90.0f}, Case{"RpmNeedle", 150.0f}, Case{"ClimbNeedle", 270.0f},
          Case{"BankNeedle", 0.0f}, Case{"AirspeedNeedle", 0.0f}}) {
        const float got = p.clock(k.needle);
        const float diff = std::fabs(std::remainder(got - k.clockwise, 360.0f));
        EXPECT_LT(diff, 0.5f) << k.needle << " at " << got << ", expected " << k.clockwise;
    }
}

TEST(InstrumentPanel, SpeedClimbAndBankTurnTheirHandsClockwise) {
    Panel p;
    p.h.step();
    RigidBody* body = p.h.find("Plane")->getBehaviour<RigidBody>();
    body->isKinematic = false;
    p.h.step();
    // 80 kt straight ahead while climbing 1 000 ft/min.
    const float climb = 1000.0f / 60.0f / Conversions::MetersToFeet;
    const float ahead =
        std::sqrt(std::pow(80.0f / Conversions::MetersPerSecondToKnots, 2.0f) - climb * climb);
    body->setVelocity({0, climb, ahead});
    p.h.step();
    EXPECT_NEAR(p.clock("AirspeedNeedle"), 80.0f / 160.0f * 300.0f, 0.5f);
    EXPECT_NEAR(p.clock("ClimbNeedle"), 270.0f + 1000.0f / 2000.0f * 170.0f, 0.5f)
        << "climbing turns the hand up from 9 o'clock";

    // Banked 20 degrees to the right (negative roll about z): the hand leans right, with the wings.
    Panel b(Quat::euler(0, 0, -20));
    b.h.step(2);
    EXPECT_NEAR(b.clock("BankNeedle"), 20.0f, 0.5f);
}
