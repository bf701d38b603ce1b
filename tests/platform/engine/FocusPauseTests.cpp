// A window in the background holds play still and quiet; coming back gives back exactly what it took
// and nothing the game set meanwhile.
#include "testsupport/Harness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>

namespace kestrel {
namespace {

// Zeroed first, so the fields a test doesn't set have known values.
SDL_Event windowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}

class FocusPauseTest : public ::testing::Test {
  protected:
    // A failed load here is fatal, so the test body doesn't run without a scene.
    void SetUp() override { ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "A"}]})")); }
    float gameTime() { return h.clock().time(); }
    Harness h;
};

TEST_F(FocusPauseTest, WindowEventsStopGameTimeAndSoundUntilTheWindowIsInFrontAgain) {
    h.clock().setTimeScale(0.5f);
    // At half speed these 30 steps give about 0.25 s of game time, just over the 0.2 checked
    // below.
    h.step(30);
    const float played = gameTime();
    EXPECT_GT(played, 0.2f);

    h.input().handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // One step lets the engine act on the lost focus. Time is read after it, so the 120 steps that
    // follow must add nothing.
    h.step();
    const float atPause = gameTime();
    h.step(120);
    EXPECT_FLOAT_EQ(gameTime(), atPause) << "game time ran on in the background";
    EXPECT_FALSE(h.input().focused());
    EXPECT_TRUE(h.audio().muted());
    EXPECT_TRUE(h.log().contains("play paused"));

    h.input().handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    h.step(60);
    EXPECT_FLOAT_EQ(h.clock().timeScale(), 0.5f) << "the speed before the pause comes back";
    // Sixty steps at half speed make about 0.5 s; the tolerance leaves room for a frame on the way
    // out of the pause.
    EXPECT_NEAR(gameTime() - atPause, 0.5f, 0.02f);
    EXPECT_FALSE(h.audio().muted());
    EXPECT_TRUE(h.log().contains("play resumed"));
}

TEST_F(FocusPauseTest, WhatTheGameSetItselfIsKept) {
    struct Case {
        const char* label;
        float scaleBefore;
        bool mutedBefore;
        // Empty means the game sets nothing while away; 0 can't say that, because it is itself a
        // speed the player may choose.
        std::optional<float> scaleSetWhileAway;
        float scaleAfter;
        bool mutedAfter;
    };
    // In the third case the player sets 0 while the hold already keeps the speed at 0. The two
    // must be told apart, or coming back would restore 1 and undo the player's pause.
    const Case cases[] = {
        {"playing resumes at its own speed", 1.0f, false, std::nullopt, 1.0f, false},
        {"paused by the player stays paused", 0.0f, false, std::nullopt, 0.0f, false},
        {"paused by the player while away stays paused", 1.0f, false, 0.0f, 0.0f, false},
        {"a speed the game set while away is kept", 1.0f, false, 0.25f, 0.25f, false},
        {"sound muted before stays muted", 1.0f, true, std::nullopt, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one engine, so each sets both speed and mute before its step.
        h.clock().setTimeScale(c.scaleBefore);
        h.audio().setMuted(c.mutedBefore);
        h.step();
        h.setFocus(false);
        h.step(5);
        EXPECT_FLOAT_EQ(h.clock().timeScale(), 0.0f);
        EXPECT_TRUE(h.audio().muted());
        // Set after the hold has begun, so on return it has to win over the remembered speed.
        if (c.scaleSetWhileAway) h.clock().setTimeScale(*c.scaleSetWhileAway);
        h.step(5);
        h.setFocus(true);
        h.step(5);
        EXPECT_FLOAT_EQ(h.clock().timeScale(), c.scaleAfter);
        EXPECT_EQ(h.audio().muted(), c.mutedAfter);
    }
}

TEST_F(FocusPauseTest, AWindowThatNeverLosesFocusIsNeverHeld) {
    // Away and back between two frames: nothing was missed, nothing is paused.
    h.setFocus(false);
    h.setFocus(true);
    // No step runs between the two focus changes, so the first frame already finds the window in
    // front.
    h.step(10);
    EXPECT_FLOAT_EQ(h.clock().timeScale(), 1.0f);
    EXPECT_FALSE(h.audio().muted());
    EXPECT_FALSE(h.log().contains("play paused"));
}

} // namespace
} // namespace kestrel
