/*
 * Pins down how AnimationSequence turns elapsed time into frame indices, and how
 * AnimationTransition steers such a sequence toward a target frame. The sequence tests pass time
 * steps to Update by hand and read the index after each one. The transition tests take their time
 * step from a Clock whose frame must be begun first. In both, the index moves only while the
 * sequence is switched on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/AnimationSequence.h"
#include "platform/time/Clock.h"

using namespace kestrel;

namespace {

// Builds a sequence at its default index, 0, and switches it on last, once interval, length and
// direction are in place.
AnimationSequence running(double interval, int frames, bool looping, bool forward = true) {
    AnimationSequence s;
    s.SetAnimationInterval(interval);
    s.SetNumAnimationFrames(frames);
    s.SetLooping(looping);
    s.SetAnimatingForward(forward);
    s.SetAnimating(true);
    return s;
}

// Takes the sequence by reference, so the caller can still inspect the state it was left in after
// the last update.
std::vector<int> indices(AnimationSequence& s, double dt, int updates) {
    std::vector<int> out;
    for (int i = 0; i < updates; ++i) {
        s.Update(dt);
        out.push_back(s.GetCurrAnimationIndex());
    }
    return out;
}

} // namespace

TEST(AnimationSequence, DefaultsMatchTheDesign) {
    AnimationSequence s;
    // Compared exactly: the default is the nine-digit decimal, which is a different double from
    // 1.0 / 60.0, as the next line confirms.
    EXPECT_EQ(s.GetAnimationInterval(), 0.016666667);
    EXPECT_NE(s.GetAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(s.GetNumAnimationFrames(), 1);
    EXPECT_FALSE(s.IsAnimating());
    EXPECT_TRUE(s.IsAnimatingForward());
    EXPECT_FALSE(s.IsLooping());
}

TEST(AnimationSequence, StepsAtMostOneFramePerUpdateAndDropsTheSurplus) {
    struct Case {
        const char* label;
        double interval;
        int frames;
        bool looping;
        bool forward;
        double dt;
        std::vector<int> expected;
        bool animatingAfter;
    };
    const Case cases[] = {
        // Frames of 0.25 s against a 0.1 s interval: one frame per update, never two or three.
        {"long frames, looping", 0.1, 4, true, true, 0.25, {1, 2, 3, 0, 1}, true},
        {"backward, looping", 0.1, 4, true, false, 0.25, {3, 2, 1, 0, 3}, true},
        {"forward, once", 0.1, 3, false, true, 0.1, {1, 2, 2, 2}, false},
        {"backward, once from 0", 0.1, 3, false, false, 0.1, {0, 0}, false},
        // Two short frames make one interval; the time between is not lost.
        {"short frames accumulate", 0.1, 4, true, true, 0.06, {0, 1, 1, 2}, true},
    };
    for (const Case& c : cases) {
        AnimationSequence s = running(c.interval, c.frames, c.looping, c.forward);
        // The length of the expected list sets the number of updates. In the short-frame case 0.06
        // s is too little, 0.12 s passes 0.1 and moves to 1, and gathering then starts again from
        // zero.
        EXPECT_EQ(indices(s, c.dt, static_cast<int>(c.expected.size())), c.expected) << c.label;
        // A run that does not loop switches itself off at its end, while a looping one stays on.
        EXPECT_EQ(s.IsAnimating(), c.animatingAfter) << c.label;
    }
}

TEST(AnimationSequence, KeepsThePreviousIndexAndIgnoresUpdatesWhileStopped) {
    AnimationSequence s = running(0.1, 3, false);
    s.Update(0.1);
    EXPECT_EQ(s.GetPrevAnimationIndex(), 0);
    EXPECT_EQ(s.GetCurrAnimationIndex(), 1);
    // A frame change puts the gathered time back to exactly zero, hence the exact comparison.
    EXPECT_EQ(s.GetTimeElapsed(), 0.0);
    s.Update(0.05);
    // The previous index catches up with the current one on a running update even when no frame
    // change is due.
    EXPECT_EQ(s.GetPrevAnimationIndex(), 1);
    EXPECT_DOUBLE_EQ(s.GetTimeElapsed(), 0.05);

    s.SetAnimating(false);
    s.Update(1.0);
    EXPECT_EQ(s.GetCurrAnimationIndex(), 1);
    EXPECT_DOUBLE_EQ(s.GetTimeElapsed(), 0.05) << "a stopped sequence does not gather time";

    // A non-looping sequence that ran to its end runs again once switched back on.
    s.SetAnimating(true);
    // The 0.05 s kept from before plus 0.1 s passes the interval and moves 1 to 2. After the
    // second update the sequence has switched off, still on frame 2.
    s.Update(0.1);
    s.Update(0.1);
    EXPECT_EQ(s.GetCurrAnimationIndex(), 2);
    EXPECT_FALSE(s.IsAnimating());
    // The direction is reversed before switching on, because from the last frame a forward run has
    // nowhere to go.
    s.SetAnimatingForward(false);
    s.SetAnimating(true);
    s.Update(0.1);
    EXPECT_EQ(s.GetCurrAnimationIndex(), 1);
}

TEST(AnimationTransition, AimsAtTheProgressFrameWithoutStartingTheSequence) {
    Clock clock;
    clock.beginFrame(0.02f);
    struct Case {
        const char* label;
        int frames;
        int current;
        double t;
        bool animating;
        int expectedIndex;
        bool expectForward;
        double expectInterval;
    };
    const Case cases[] = {
        // (11 - 1) x 0.55 = 5.5, truncated to frame 5: behind frame 7, so it runs backward at T / 11.
        {"11 frames, t 0.55, at 7", 11, 7, 0.55, false, 7, false, 2.2 / 11},
        {"11 frames, t 0.55, at 2", 11, 2, 0.55, false, 2, true, 2.2 / 11},
        {"already there", 11, 5, 0.55, false, 5, true, 0.016666667},
        {"t 1 reaches the last frame", 11, 9, 1.0, false, 9, true, 0.2},
    };
    for (const Case& c : cases) {
        // A new transition for each case keeps the default direction and interval, which the
        // "already there" case expects to find untouched.
        AnimationTransition tr(&clock);
        tr.g_commonWallAniSeq.SetNumAnimationFrames(c.frames);
        tr.g_commonWallAniSeq.SetCurrAnimationIndex(c.current);
        // The interval is the total time over the frame count, 2.2 / 11 = 0.2, not over the 10
        // steps between frames. The sequence is still off, so the index stays where it was set.
        tr.TransitionForward(nullptr, c.t, 2.2);
        const AnimationSequence& s = tr.g_commonWallAniSeq;
        EXPECT_EQ(s.IsAnimatingForward(), c.expectForward) << c.label;
        EXPECT_DOUBLE_EQ(s.GetAnimationInterval(), c.expectInterval) << c.label;
        EXPECT_EQ(s.GetCurrAnimationIndex(), c.expectedIndex) << c.label;
        EXPECT_FALSE(s.IsAnimating()) << c.label;
    }
}

TEST(AnimationTransition, MovesOneFrameAnUpdateOnceSwitchedOn) {
    Clock clock;
    clock.beginFrame(0.25f); // longer than the interval below: one frame per call
    AnimationTransition tr(&clock);
    AnimationSequence& s = tr.g_commonWallAniSeq;
    s.SetNumAnimationFrames(11);
    s.SetCurrAnimationIndex(7);
    s.SetAnimating(true);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // The interval is 1.1 / 11 = 0.1 s, less than one clock frame, so each call may move one
        // frame: 7 to 6, then to the target 5.
        tr.TransitionForward(nullptr, 0.55, 1.1);
        seen.push_back(s.GetCurrAnimationIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{6, 5, 5, 5})) << "it stops on the target frame";
}
