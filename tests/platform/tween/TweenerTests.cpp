/*
 * Checks the easing curves, then the tweens that move, turn and scale scene objects along them.
 * Tests issue a tween on an object of a small scene, step the game clock to a chosen time and
 * compare the pose with a value worked out from the curve. Completion goes by operation name to a
 * behaviour that counts its calls, which shows whether a tween finished, was replaced or was
 * dropped. Poses at the end of a tween are mostly compared for exact equality, since a tween has
 * to land on its target and not merely near it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweener.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// Counts completion callbacks; `bounce` keeps a two-way swing going like a menu's idle animation.
class Receiver : public Behaviour {
  public:
    int hits = 0;
    std::vector<float> bounceTimes;
    void hit() { ++hits; }
    void bounceUp() {
        bounceTimes.push_back(context().clock.time());
        Tweener::moveTo(object(),
                        {.y = 1.0f, .time = 0.8f, .delay = 0.01f, .local = true, .onComplete = "bounceDown"});
    }
    void bounceDown() {
        bounceTimes.push_back(context().clock.time());
        Tweener::moveTo(object(),
                        {.y = 0.0f, .time = 0.8f, .delay = 0.01f, .local = true, .onComplete = "bounceUp"});
    }
};
// Tweens name their completion callback as a string, so an operation has to be registered here
// before onComplete can reach it.
KESTREL_BEHAVIOUR(Receiver, "TweenReceiver", [](auto& t) {
    t.op("hit", &Receiver::hit);
    t.op("bounceUp", &Receiver::bounceUp);
    t.op("bounceDown", &Receiver::bounceDown);
});

constexpr const char* kScene = R"({"objects": [
    {"name": "A", "position": [1, 2, 3], "behaviours": [{"type": "TweenReceiver"}]},
    {"name": "Parent", "position": [10, 0, 0], "children": [{"name": "Child", "position": [0, 0, 0]}]},
    {"name": "Other", "behaviours": [{"type": "TweenReceiver"}]}
]})";

// GoogleTest builds a new fixture for each test, so clock, scene and running tweens start afresh.
// A failed load in SetUp keeps the test body from running, which lets obj() and receiver()
// dereference what they look up.
class TweenerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(h.loadSceneJson(kScene)); }
    SceneObject& obj(const char* name) { return *h.find(name); }
    Receiver& receiver(const char* name) { return *obj(name).getBehaviour<Receiver>(); }
    Vec3 pos(const char* name) { return obj(name).transform().position(); }
    /// Steps 0.02 s frames up to `seconds` of game time since the scene loaded.
    void until(float seconds) {
        // The time is absolute, so until(0.5f) followed by until(1.0f) stops at 1.0 s. The small
        // margin absorbs rounding in the summed frames; without it a sum just short of the target
        // would cost one frame more.
        while (h.clock().timePrecise() + 1e-6 < seconds)
            h.step(1, 0.02f);
    }
    Harness h;
};

TEST(Easing, CurvesHitTheirKnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The exponential curve is 1 - 2^(-10t): t = 0.1 gives 1 - 1/2 = 0.5, and t = 0.5 gives 1 -
    // 1/32 = 0.96875.
    const Case cases[] = {
        {Ease::OutExpo, 0.5f, 1.0f - std::pow(2.0f, -5.0f)},
        {Ease::OutExpo, 0.1f, 0.5f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(easeValue(c.ease, c.t), c.expected, 1e-5f) << easeName(c.ease) << " at " << c.t;
    for (Ease e :
         {Ease::OutExpo, Ease::OutCirc, Ease::OutBack, Ease::InQuad, Ease::InOutQuad, Ease::InOutElastic}) {
        // The ends are compared exactly. The plain exponential formula gives only about 0.999 at t
        // = 1, so a curve has to return 1 there itself.
        EXPECT_EQ(easeValue(e, 0.0f), 0.0f) << easeName(e);
        EXPECT_EQ(easeValue(e, 1.0f), 1.0f) << easeName(e);
        EXPECT_EQ(easeValue(e, 1.5f), 1.0f) << easeName(e) << ": clamped past the end";
    }
    // The overshooting curves leave [0, 1] on the way.
    float backMax = 0, elasticMin = 0, elasticMax = 0;
    for (int i = 0; i <= 100; ++i) {
        const float t = i / 100.0f;
        backMax = std::max(backMax, easeValue(Ease::OutBack, t));
        elasticMin = std::min(elasticMin, easeValue(Ease::InOutElastic, t));
        elasticMax = std::max(elasticMax, easeValue(Ease::InOutElastic, t));
    }
    EXPECT_NEAR(backMax, 1.1f, 0.01f);
    EXPECT_LT(elasticMin, -0.05f);
    EXPECT_GT(elasticMax, 1.05f);
}

TEST_F(TweenerTest, MoveToDrivesOnlyNamedAxesWithDefaultTimeAndEasing) {
    // With no time or easing given, the tween takes 1 s on the OutExpo curve. Half way, x is 1 -
    // 0.9 * 0.96875, about 0.128.
    Tweener::moveTo(obj("A"), {.x = 0.1f});
    until(0.5f);
    EXPECT_NEAR(pos("A").x, 1.0f - 0.9f * easeValue(Ease::OutExpo, 0.5f), 1e-4f);
    // Something else moving the free axes is not undone by the tween.
    obj("A").transform().setPosition({pos("A").x, 7.0f, 3.0f});
    until(1.0f);
    // Exactly the target (1 + (0.1 - 1) misses 0.1 by a rounding step): callers compare for equality.
    EXPECT_EQ(pos("A"), (Vec3{0.1f, 7.0f, 3.0f}));
    EXPECT_EQ(Tweener::count(obj("A")), 0);
}

TEST_F(TweenerTest, LocalAndWorldSpaceMoves) {
    // The parent stands at x = 10, so local 1 is world 11. The second move names world 1, which is
    // local -9.
    Tweener::moveTo(obj("Child"), {.x = 1.0f, .time = 0.2f, .local = true});
    until(0.2f);
    EXPECT_NEAR(pos("Child").x, 11.0f, 1e-5f);
    Tweener::moveTo(obj("Child"), {.x = 1.0f, .time = 0.2f});
    until(0.4f);
    EXPECT_NEAR(pos("Child").x, 1.0f, 1e-5f);
    EXPECT_NEAR(obj("Child").transform().localPosition().x, -9.0f, 1e-5f);
}

TEST_F(TweenerTest, ToTweensStartFromWhereTheObjectIsWhenTheDelayEnds) {
    Tweener::moveTo(obj("A"), {.x = 5.0f, .time = 1.0f, .delay = 0.5f, .ease = Ease::InQuad});
    until(0.4f);
    EXPECT_EQ(pos("A").x, 1.0f) << "nothing moves during the delay";
    obj("A").transform().setPosition({3.0f, 2.0f, 3.0f});
    until(1.0f); // half way through
    // At 1.0 s the tween is 0.5 s past its delay, and InQuad gives 0.25: 3 + 2 * 0.25 = 3.5. A
    // start taken when the tween was issued would give 1 + 4 * 0.25 = 2.
    EXPECT_NEAR(pos("A").x, 3.0f + 2.0f * 0.25f, 1e-4f);
    until(1.5f);
    EXPECT_EQ(pos("A").x, 5.0f);
}

TEST_F(TweenerTest, FromTweensJumpAtOnceAndEaseBack) {
    SceneObject& a = obj("A");
    a.transform().setLocalScale({2.0f, 3.0f, 4.0f});
    // A from-tween takes the pose at the time of issue as its end, so it has to read that pose
    // before it jumps. The move and the scale are different kinds and run side by side.
    Tweener::moveFrom(a, {.x = 10.0f, .time = 0.8f, .delay = 0.6f, .ease = Ease::OutCirc, .local = true});
    Tweener::scaleFrom(
        a, {.x = 0.0f, .y = 0.0f, .time = 0.8f, .delay = 0.6f, .ease = Ease::OutCirc, .local = true});
    EXPECT_EQ(pos("A"), (Vec3{10.0f, 2.0f, 3.0f})) << "set when issued, before the delay";
    EXPECT_EQ(a.transform().localScale(), (Vec3{0.0f, 0.0f, 4.0f})) << "z not named: unchanged";
    until(0.6f);
    EXPECT_EQ(pos("A").x, 10.0f);
    until(1.0f);
    EXPECT_NEAR(pos("A").x, 10.0f - 9.0f * easeValue(Ease::OutCirc, 0.5f), 1e-4f);
    until(1.4f);
    EXPECT_EQ(pos("A"), (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(a.transform().localScale(), (Vec3{2.0f, 3.0f, 4.0f}));
}

TEST_F(TweenerTest, RotationsTurnTheShortestWay) {
    struct Case {
        float startY, targetY, midY, endY;
    };
    // Mid values with ease-in-quad at half time: a quarter of the signed turn.
    const Case cases[] = {
        {10.0f, 350.0f, 5.0f, 350.0f}, // through 0, not through 180
        {350.0f, 10.0f, 355.0f, 10.0f},
        {30.0f, 900.0f, 67.5f, 180.0f}, // 900 is 180: +150
        {0.0f, -90.0f, 337.5f, 270.0f},
    };
    // From 10 to 350 the plain difference of 340 becomes -20, so half time reads 10 - 5 = 5. From
    // 0 to -90 it has turned -22.5, which reads back as 337.5.
    for (const Case& c : cases) {
        SceneObject& a = obj("A");
        a.transform().setEulerAngles({0.0f, c.startY, 0.0f});
        // The cases share one clock, so each measures its times from its own start.
        const float t0 = h.clock().time();
        Tweener::rotateTo(a, {.y = c.targetY, .time = 1.0f, .ease = Ease::InQuad});
        until(t0 + 0.5f);
        EXPECT_NEAR(a.transform().eulerAngles().y, c.midY, 1e-2f) << c.startY << " -> " << c.targetY;
        until(t0 + 1.0f);
        EXPECT_NEAR(a.transform().eulerAngles().y, c.endY, 1e-2f) << c.startY << " -> " << c.targetY;
        EXPECT_NEAR(a.transform().eulerAngles().x, 0.0f, 1e-3f);
    }
}

TEST_F(TweenerTest, PunchSwingsOutAndEndsExactlyAtRest) {
    SceneObject& a = obj("A");
    a.transform().setLocalScale({1.5f, 1.5f, 1.5f});
    Tweener::punchScale(a, {.x = 0.7f, .time = 0.2f, .local = true, .onComplete = "hit"});
    float peak = 0.0f;
    bool below = false;
    // Frames of 0.005 s split the 0.2 s swing into about 40 samples, fine enough to catch the peak
    // near 1.5 + 0.7 = 2.2. The final time may be off by about one such frame.
    while (Tweener::count(a) > 0) {
        h.step(1, 0.005f);
        const Vec3 s = a.transform().localScale();
        EXPECT_EQ(s.y, 1.5f);
        peak = std::max(peak, s.x);
        below = below || s.x < 1.5f;
    }
    EXPECT_NEAR(peak, 2.2f, 0.01f) << "reaches the full amount";
    EXPECT_TRUE(below) << "swings back past rest";
    EXPECT_EQ(a.transform().localScale(), (Vec3{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(receiver("A").hits, 1);
    EXPECT_NEAR(h.clock().time(), 0.2f, 0.006f);
}

TEST_F(TweenerTest, IdenticalTweenIssuedEveryFrameRunsOnce) {
    // Reference: one tween issued once, on another object placed alike.
    SceneObject& ref = obj("Other");
    ref.transform().setPosition(pos("A"));
    const TweenArgs args{
        .x = 4.0f, .time = 1.0f, .delay = 0.5f, .ease = Ease::InOutElastic, .onComplete = "hit"};
    Tweener::moveTo(ref, args);
    while (h.clock().time() < 3.0f) {
        // A copy with equal arguments must leave the waiting or running tween alone. If it started
        // over, the 0.5 s delay would begin again every frame and the object would never move.
        Tweener::moveTo(obj("A"), args);
        h.step(1, 0.02f);
        if (h.clock().time() <= 1.5f) {
            ASSERT_NEAR(pos("A").x, pos("Other").x, 1e-5f) << "at " << h.clock().time();
        }
    }
    EXPECT_EQ(pos("A").x, 4.0f);
    // The first run completed; later copies start from the reached pose and only ever run one at a time.
    EXPECT_EQ(receiver("Other").hits, 1);
    EXPECT_GE(receiver("A").hits, 1);
    // The first run ends at 1.5 s, and a copy issued after that can end at about 3.0 s, just as
    // the loop stops; so one or two completions are both right.
    EXPECT_LE(receiver("A").hits, 2);
    EXPECT_LE(h.engine().tweens().runningCount(), 1);
}

TEST_F(TweenerTest, SecondPressDuringAPulseIsDropped) {
    SceneObject& a = obj("A");
    const TweenArgs pulse{.x = 0.7f, .time = 0.2f, .local = true, .onComplete = "hit"};
    Tweener::punchScale(a, pulse);
    until(0.1f);
    Tweener::punchScale(a, pulse);
    // Had the second press restarted the pulse, it would end at 0.3 s and there would be no hit
    // yet. Had it been queued, a second hit would show by 0.6 s.
    until(0.22f);
    EXPECT_EQ(receiver("A").hits, 1) << "the first pulse's action, on time";
    until(0.6f);
    EXPECT_EQ(receiver("A").hits, 1);
    EXPECT_EQ(a.transform().localScale(), Vec3::one());
}

TEST_F(TweenerTest, DifferentArgumentsReplaceTheRunningTweenOfTheSameKind) {
    SceneObject& a = obj("A");
    Tweener::moveTo(a, {.x = 5.0f, .time = 1.0f, .onComplete = "hit"});
    Tweener::scaleTo(a, {.x = 3.0f, .time = 1.0f}); // another kind: untouched by the move's replacement
    // The new move takes over only when its delay ends at 0.5 s. Until then the first goes on, and
    // is stopped half way, before its completion at 1.0 s.
    Tweener::moveTo(a, {.x = -5.0f, .time = 1.0f, .delay = 0.5f, .ease = Ease::InQuad});
    until(0.4f);
    EXPECT_GT(pos("A").x, 4.0f) << "the waiting tween does not interfere before its delay ends";
    until(0.5f);
    const float atSwitch = pos("A").x;
    until(1.0f);
    EXPECT_NEAR(pos("A").x, atSwitch + (-5.0f - atSwitch) * 0.25f, 1e-3f) << "starts where the first left it";
    until(1.5f);
    EXPECT_EQ(pos("A").x, -5.0f);
    EXPECT_EQ(receiver("A").hits, 0) << "a stopped tween never completes";
    EXPECT_EQ(a.transform().localScale().x, 3.0f);
}

TEST_F(TweenerTest, ACutShortPunchLeavesTheRestScale) {
    SceneObject& a = obj("A");
    Tweener::punchScale(a, {.x = 0.7f, .time = 0.2f});
    until(0.04f);
    ASSERT_GT(a.transform().localScale().x, 1.3f);
    // The second punch starts while the scale is still swollen above 1.3. It has to swing around
    // the rest scale of 1; taking the current scale as rest would leave the object too large for
    // good.
    Tweener::punchScale(a, {.x = 0.3f, .time = 0.2f});
    until(0.5f);
    EXPECT_EQ(a.transform().localScale(), Vec3::one());
}

TEST_F(TweenerTest, TimeScaleZeroHoldsDelaysAndProgress) {
    Tweener::moveTo(obj("A"), {.x = 5.0f, .time = 1.0f, .delay = 0.2f, .onComplete = "hit"});
    h.clock().setTimeScale(0.0f);
    // Steps a fixed number of frames because until() would never return here: game time stands
    // still at a time scale of zero.
    h.step(100, 0.02f);
    EXPECT_EQ(pos("A").x, 1.0f);
    h.clock().setTimeScale(1.0f);
    // 0.2 s of delay and half of the 1 s move, so this hold falls in the middle of the motion,
    // where the first fell in the delay.
    until(0.7f);
    const float mid = pos("A").x;
    h.clock().setTimeScale(0.0f);
    h.step(100, 0.02f);
    EXPECT_EQ(pos("A").x, mid);
    EXPECT_EQ(receiver("A").hits, 0);
    h.clock().setTimeScale(1.0f);
    until(1.2f);
    EXPECT_EQ(pos("A").x, 5.0f);
    EXPECT_EQ(receiver("A").hits, 1);
}

TEST_F(TweenerTest, CallbacksReachTheNamedObjectAndChain) {
    Tweener::moveTo(obj("A"),
                    {.x = 2.0f, .time = 0.1f, .onComplete = "hit", .onCompleteTarget = &obj("Other")});
    Tweener::moveTo(obj("Child"), {.x = 2.0f, .time = 0.1f, .onComplete = "nosuch"});
    until(0.2f);
    EXPECT_EQ(receiver("Other").hits, 1);
    EXPECT_EQ(receiver("A").hits, 0);
    EXPECT_TRUE(h.log().contains("no behaviour of \"Child\" has the operation \"nosuch\""));

    // Each half of the swing issues the other from its own callback: 0.01 s delay plus 0.8 s each.
    Receiver& r = receiver("A");
    r.bounceUp();
    until(0.2f + 4.1f);
    // The direct call at 0.2 s is the first entry. Five more follow at 0.81 s apart, or 0.82 s
    // when rounded up to whole frames, the last by 4.3 s.
    ASSERT_EQ(r.bounceTimes.size(), 6u);
    for (std::size_t i = 1; i < r.bounceTimes.size(); ++i)
        EXPECT_NEAR(r.bounceTimes[i] - r.bounceTimes[i - 1], 0.81f, 0.021f);
}

TEST_F(TweenerTest, TweensEndWithTheirObjectAndScene) {
    Tweener::moveTo(obj("A"), {.x = 5.0f, .onComplete = "hit"});
    Tweener::moveTo(obj("Child"), {.x = 5.0f, .onComplete = "hit", .onCompleteTarget = &obj("A")});
    Tweener::moveTo(obj("Other"), {.x = 5.0f});
    h.scene()->destroy(&obj("A"));
    h.step(1, 0.02f);
    // The destroyed object's own tween is gone after the frame. The child's stays, although its
    // callback target was that object, since a tween lives as long as the object it moves.
    EXPECT_EQ(h.engine().tweens().totalCount(), 2);
    until(1.5f); // the child's callback object is gone: skipped, no error
    EXPECT_FALSE(h.log().contains("Tween completion"));
    // Still waiting out its delay when the next scene loads, so the count of zero covers tweens
    // that have not begun to move.
    Tweener::moveTo(obj("Other"), {.x = 9.0f, .delay = 5.0f});
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": []})", "Next"));
    EXPECT_EQ(h.engine().tweens().totalCount(), 0);
    h.step(10);
}

} // namespace
