/*
 * Checks that calls by name and coroutine sequences follow game time, and that the clock cuts
 * frames into fixed steps. A small scene holds one object whose behaviour writes its calls and
 * sequence stages into a list of strings. The tests step the harness by hand and compare that
 * list, so both what ran and its order show. The scene has to be loaded before the behaviour is
 * fetched, because the load creates it.
 */
#include <gtest/gtest.h>

#include "platform/scene/Reflect.h"
#include "platform/scene/Scheduler.h"
#include "platform/time/Clock.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

class Timer : public Behaviour {
  public:
    std::vector<std::string> events;
    float delay = 1.0f;
    void fire() {
        // Rounds the time to whole hundredths of a second, so a small float error does not change
        // the text: 0.2 s gives "fire@20".
        events.push_back("fire@" + std::to_string(static_cast<int>(context().clock.time() * 100 + 0.5f)));
    }
    Sequence countdown() {
        events.push_back("begin");
        co_await waitSeconds(1.0f);
        events.push_back("one");
        co_await waitSeconds(0.5f);
        events.push_back("done");
    }
};
KESTREL_BEHAVIOUR(Timer, "Timer", [](auto& t) {
    t.field("delay", &Timer::delay);
    t.op("fire", &Timer::fire);
});

constexpr const char* kScene = R"({"objects": [{"name": "T", "behaviours": [{"type": "Timer"}]}]})";

Timer* timer(Harness& h) {
    return h.find("T")->getBehaviour<Timer>();
}

TEST(Scheduler, CallsRunByNameAfterTheirDelayOnGameTime) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kScene));
    Timer* t = timer(h);
    t->invoke("fire", 0.2f);
    h.step(11, 0.02f); // 0.22 s
    ASSERT_EQ(t->events.size(), 1u);
    EXPECT_EQ(t->events[0], "fire@20");
    t->invoke("nothing", 0.0f);
    h.step();
    EXPECT_TRUE(h.log().contains("Timer has no operation \"nothing\""));
}

TEST(Scheduler, TimeScaleZeroHoldsCallsAndSequences) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kScene));
    Timer* t = timer(h);
    t->invoke("fire", 0.2f);
    t->startSequence(t->countdown());
    EXPECT_EQ(t->events, std::vector<std::string>{"begin"}) << "runs to its first wait at once";
    h.clock().setTimeScale(0.0f);
    h.step(600, 0.02f); // 12 s of real time, none of game time
    EXPECT_EQ(t->events, std::vector<std::string>{"begin"});
    h.clock().setTimeScale(1.0f);
    // 60 frames make 1.2 s of game time: past the call at 0.2 s and the first wait at 1.0 s, but
    // short of the second wait, which ends at 1.5 s.
    h.step(60, 0.02f);
    EXPECT_EQ(t->events, (std::vector<std::string>{"begin", "fire@20", "one"}));
    h.step(30, 0.02f);
    EXPECT_EQ(t->events.back(), "done");
    EXPECT_EQ(h.engine().scheduler().runningSequences(), 0u);
}

TEST(Scheduler, ASceneLoadEndsPendingCallsAndSequences) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kScene));
    Timer* t = timer(h);
    t->invoke("fire", 0.5f);
    t->startSequence(t->countdown());
    EXPECT_EQ(h.engine().scheduler().pendingInvokes(), 1u);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": []})", "Next"));
    EXPECT_EQ(h.engine().scheduler().pendingInvokes(), 0u);
    EXPECT_EQ(h.engine().scheduler().runningSequences(), 0u);
    h.step(120); // nothing dangling runs
}

TEST(Scheduler, KeptObjectsOutliveLoads) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kScene));
    SceneObject* keeper = h.find("T");
    h.scenes().keepAcrossLoads(*keeper);
    Timer* t = timer(h);
    t->invoke("fire", 0.5f);
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Fresh"}]})", "Next"));
    EXPECT_EQ(h.find("T"), keeper);
    // 40 frames are 0.8 s, enough for the 0.5 s call made before the load.
    h.step(40, 0.02f);
    EXPECT_EQ(t->events.size(), 1u);
}

TEST(Clock, ClampsSlowFramesAndCutsFixedSteps) {
    Clock c;
    // 1/60 s is about 0.0167 s, less than one 0.02 s step, so it is carried into the next frame.
    EXPECT_EQ(c.beginFrame(1.0f / 60.0f), 0);
    EXPECT_EQ(c.beginFrame(1.0f / 60.0f), 1); // 0.0333 s
    EXPECT_EQ(c.beginFrame(1.0f / 60.0f), 1); // 0.05 s: two steps so far
    // 60 frames of 1/60 s make exactly 50 steps of 0.02 s.
    Clock d;
    int steps = 0;
    for (int i = 0; i < 60; ++i)
        steps += d.beginFrame(1.0f / 60.0f);
    EXPECT_EQ(steps, 50);
    // A 5 s hitch counts as the clamp (1/3 s), not 250 steps.
    Clock e;
    // 1/3 s holds 16 whole steps of 0.02 s; the remaining 0.0133 s is less than a step.
    EXPECT_EQ(e.beginFrame(5.0f), 16);
    EXPECT_NEAR(e.time(), 1.0f / 3.0f, 1e-6f);
    e.setTimeScale(-1.0f);
    EXPECT_EQ(e.timeScale(), 1.0f) << "a negative time scale is refused";
}

} // namespace
