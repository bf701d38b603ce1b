#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/Aircraft.h"
#include "flight/Conversions.h"
#include "flight/Engine.h"
#include "instruments/AttitudeIndicator.h"
#include "instruments/NeedleInstrument.h"
#include "math/MathTestUtil.h"
#include "platform/physics/RigidBody.h"
#include "testsupport/Harness.h"

using namespace kestrel;
using kestrel::testing::angleDiff;
using kestrel::testing::sameRotation;
using kestrel::testing::vecNear;

namespace {

// A weightless aeroplane with one engine, a panel below a cockpit object, and one needle whose
// settings come from `needle` (JSON members without braces). The panel is tilted, so a needle that
// turned in its parent's frame instead of its own would be caught.
std::string panel(const std::string& needle) {
    return R"({"objects": [
      {"name": "Plane", "behaviours": [
        {"type": "RigidBody", "mass": 1000, "useGravity": false},
        {"type": "Aircraft"}],
       "children": [
        {"name": "Engine", "behaviours": [{"type": "Engine"}]},
        {"name": "Cockpit", "position": [0, 1, 1], "children": [
          {"name": "Panel", "rotation": [-70, 0, 0], "children": [
            {"name": "Needle", "rotation": [0, 0, 15], "behaviours": [{"type": "NeedleInstrument", )" +
           needle + R"(}]}]},
          {"name": "Ball", "behaviours": [{"type": "AttitudeIndicator"}]}]}]}]})";
}

struct Gauge {
    Harness h;
    NeedleInstrument* needle = nullptr;
    RigidBody* body = nullptr;
    Transform* plane = nullptr;

    explicit Gauge(const std::string& settings) {
        EXPECT_TRUE(h.loadSceneJson(panel(settings))) << h.lastError();
        h.step();
        needle = h.find("Needle")->getBehaviour<NeedleInstrument>();
        body = h.find("Plane")->getBehaviour<RigidBody>();
        plane = &h.find("Plane")->transform();
    }
    // The needle's turn from its start rotation, degrees about its own axis.
    float shownAngle() const {
        const Quat turn = needle->InitialRotation.inverse() * needle->transform().localRotation();
        float angle = 0;
        Vec3 axis;
        turn.toAxisAngle(angle, axis);
        return Vec3::dot(axis, needle->RotationAxis) < 0 ? -angle : angle;
    }
    void atHeight(float metres) {
        plane->setPosition({0, metres, 0});
        h.step();
    }
};

std::string range(float minValue, float maxValue, float minAngle, float maxAngle, const char* source) {
    return R"("Source": ")" + std::string(source) + R"(", "MinValue": )" + std::to_string(minValue) +
           R"(, "MaxValue": )" + std::to_string(maxValue) + R"(, "MinAngleDegrees": )" +
           std::to_string(minAngle) + R"(, "MaxAngleDegrees": )" + std::to_string(maxAngle);
}

} // namespace

TEST(NeedleInstrument, AirspeedNeedleMapsLinearlyAndStopsAtTheEnds) {
    Gauge g(range(0, 200, 0, 300, "AirspeedKnots"));
    struct Case {
        float knots, angle;
    };
    for (auto [knots, angle] : {Case{100, 150}, Case{250, 300}, Case{0, 0}, Case{50, 75}}) {
        g.body->setVelocity({0, 0, knots / Conversions::MetersPerSecondToKnots});
        g.h.step();
        EXPECT_NEAR(g.needle->reading(), knots, 0.01f);
        EXPECT_NEAR(angleDiff(g.shownAngle(), angle), 0.0f, 0.01f) << knots << " kt";
    }
}

TEST(NeedleInstrument, AltimeterHandsWrapEveryTenUnits) {
    // Both hands read 0..10 over a full turn: the thousands hand turns once per 10 000 ft, the
    // hundreds hand once per 1 000 ft. Negative heights wrap to the top of the dial.
    struct Case {
        float feet, thousands, hundreds;
    };
    for (const char* source : {"AltitudeThousandsFeet", "AltitudeHundredsFeet"}) {
        Gauge g(range(0, 10, 0, 360, source));
        const bool thousands = std::string(source) == "AltitudeThousandsFeet";
        for (const Case& k :
             {Case{12345, 2.345f, 3.45f}, Case{-50, 9.95f, 9.5f}, Case{999, 0.999f, 9.99f}, Case{0, 0, 0}}) {
            g.atHeight(k.feet / Conversions::MetersToFeet);
            const float hand = thousands ? k.thousands : k.hundreds;
            EXPECT_NEAR(g.needle->reading(), hand, 2e-3f) << source << " at " << k.feet << " ft";
            EXPECT_NEAR(angleDiff(g.shownAngle(), hand * 36.0f), 0.0f, 0.1f) << source << " at " << k.feet;
        }
    }
}

TEST(NeedleInstrument, BankAbove180ReadsNegative) {
    Gauge g(range(-180, 180, -180, 180, "Bank"));
    struct Case {
        float roll, shown;
    };
    for (auto [roll, shown] :
         {Case{350, -10}, Case{180, 180}, Case{180.5f, -179.5f}, Case{10, 10}, Case{0, 0}}) {
        g.plane->setRotation(Quat::euler(0, 0, roll));
        g.h.step();
        EXPECT_NEAR(g.needle->reading(), shown, 1e-3f) << roll;
    }
}

TEST(NeedleInstrument, OtherSourcesReadTheirReadouts) {
    struct Case {
        const char* source;
        float expected;
    };
    for (const Case& k : {Case{"RateOfClimbFPM", -1.0f * 3.28f * 60.0f}, Case{"EngineRPM", 1234.0f},
                          Case{"Heading", 90.0f}, Case{"7", 0.0f}}) {
        const std::string src = k.source;
        const std::string field = src == "7" ? R"("Source": 7)" : R"("Source": ")" + src + R"(")";
        Gauge g(field + R"(, "MinValue": -5000, "MaxValue": 5000)");
        g.h.find("Engine")->getBehaviour<Engine>()->CurrentRPM = 1234.0f;
        g.plane->setRotation(Quat::euler(0, 90, 0));
        g.body->setVelocity({0, -1, 0});
        g.h.step();
        // The engine winds down between frames: read the readout as the needle saw it.
        const float expected =
            src == "EngineRPM" ? g.h.find("Plane")->getBehaviour<Aircraft>()->GetEngineRPM() : k.expected;
        EXPECT_NEAR(g.needle->reading(), expected, 0.01f) << src;
        EXPECT_NEAR(g.shownAngle(), (expected + 5000.0f) / 10000.0f * 360.0f, 0.05f) << src;
    }
}

TEST(NeedleInstrument, TurnsAboutItsOwnAxisFromItsStartRotationWithoutAccumulating) {
    // The default dial, 0..1 over a full turn, and an axis that is not unit length.
    Gauge g(R"("Source": "AirspeedKnots", "RotationAxis": [0, 2, 0])");
    EXPECT_TRUE(vecNear(g.needle->RotationAxis, {0, 1, 0}));
    EXPECT_TRUE(sameRotation(g.needle->InitialRotation, Quat::euler(0, 0, 15)));
    g.body->setVelocity({0, 0, 0.5f / Conversions::MetersPerSecondToKnots});
    g.h.step(30);
    const Quat expected = Quat::euler(0, 0, 15) * Quat::angleAxis(180.0f, {0, 1, 0});
    EXPECT_TRUE(sameRotation(g.needle->transform().localRotation(), expected, 0.05f));
}

TEST(NeedleInstrument, ReversedAndDegenerateDials) {
    struct Case {
        float minValue, maxValue, minAngle, maxAngle, knots, angle;
    };
    for (const Case& k :
         {Case{0, 100, 270, 0, 25, 202.5f},                              // reversed: more speed, less angle
          Case{0, 100, 270, 0, 400, 0}, Case{50, 50, 30, 90, 80, 30}}) { // no range: the first angle, not NaN
        Gauge g(range(k.minValue, k.maxValue, k.minAngle, k.maxAngle, "AirspeedKnots"));
        g.body->setVelocity({k.knots / Conversions::MetersPerSecondToKnots, 0, 0});
        g.h.step();
        const Quat q = g.needle->transform().localRotation();
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
        EXPECT_NEAR(angleDiff(g.shownAngle(), k.angle), 0.0f, 0.05f) << k.knots << " kt";
    }
}

TEST(NeedleInstrument, WithoutAnAircraftItWarnsAndStaysPut) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Loose", "rotation": [0, 0, 40],
        "behaviours": [{"type": "NeedleInstrument"}]}]})"));
    h.step(3);
    EXPECT_TRUE(h.log().contains("NeedleInstrument \"Loose\": no Aircraft"));
    EXPECT_TRUE(sameRotation(h.find("Loose")->transform().localRotation(), Quat::euler(0, 0, 40)));
}

TEST(AttitudeIndicator, LiesLevelAlongTheHeadingWithThePitchNegatedAgainstTheCockpit) {
    Gauge g(R"("Source": "AirspeedKnots")");
    Transform& ball = g.h.find("Ball")->transform();

    // Banked only: the ball lies level in the world, along the heading.
    g.plane->setRotation(Quat::euler(0, 30, 25));
    g.h.step();
    EXPECT_TRUE(sameRotation(ball.rotation(), Quat::euler(0, 30, 0), 0.01f));

    // Nose up by 20 degrees: level would be 20 degrees nose-down against the cockpit; negated, the
    // ball shows the cockpit's pitch doubled in the world.
    g.plane->setRotation(Quat::euler(-20, 30, 0));
    g.h.step();
    EXPECT_NEAR(angleDiff(ball.localEulerAngles().x, -20.0f), 0.0f, 0.01f);
    EXPECT_TRUE(sameRotation(ball.rotation(), Quat::euler(-40, 30, 0), 0.01f));

    // Straight up there is no heading: the ball keeps its turn instead of flipping every frame.
    const Quat before = ball.localRotation();
    g.plane->setRotation(Quat::euler(-90, 0, 0));
    g.h.step();
    const Quat first = ball.localRotation();
    g.h.step();
    EXPECT_TRUE(sameRotation(ball.localRotation(), first, 0.01f));
    EXPECT_TRUE(sameRotation(first, before, 0.01f));
}
