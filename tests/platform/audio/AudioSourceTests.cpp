// Playing state and time of audio sources, without a sound device: they must read exactly as they
// would while heard, since the game waits on "has the start sound finished".
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel {
namespace {

// Steps sources a frame at a time and compares isPlaying(), time() and the one-shot count with
// what the clip's length and pitch call for. The fixture loads a scene holding one Plane before
// each test; addSource() puts an AudioSource on it, and the test then sets its fields, calls
// play() and steps the harness. The tests at the end leave the fixture to check an AudioSystem by
// itself and a harness asked for a device that does not exist.
constexpr float kDt = 1.0f / 60.0f;

Asset<AudioClip> tone(float seconds, float hz = 440.0f, int rate = 22050) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->sampleRate = rate;
    // The sample count fixes the clip's length: 0.5 s at 22050 Hz is 11025 samples.
    const int n = static_cast<int>(std::lround(seconds * static_cast<float>(rate)));
    for (int i = 0; i < n; ++i)
        c->samples.push_back(
            static_cast<std::int16_t>(12000.0 * std::sin(2.0 * M_PI * hz * i / static_cast<double>(rate))));
    return c;
}

class AudioSourceTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes gtest skip the test body, so find("Plane") is not reached without
    // a scene.
    void SetUp() override { ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plane"}]})")); }
    AudioSource& addSource() { return h.find("Plane")->addBehaviour<AudioSource>(); }
    /// Frames stepped until the source stops (or `limit`).
    int framesUntilStopped(AudioSource& s, int limit = 1000) {
        int frames = 0;
        while (s.isPlaying() && frames < limit) {
            h.step(1, kDt);
            ++frames;
        }
        return frames;
    }
    Harness h;
};

TEST_F(AudioSourceTest, ClipThatDoesNotLoopStopsAfterItsLengthOverPitch) {
    struct Case {
        float pitch;
        float expectedSeconds;
    };
    // At 60 frames a second these come to 30, 15 and 60 frames.
    for (const Case c : {Case{1.0f, 0.5f}, Case{2.0f, 0.25f}, Case{0.5f, 1.0f}}) {
        SCOPED_TRACE(c.pitch);
        AudioSource& s = addSource();
        s.clip = tone(0.5f);
        s.pitch = c.pitch;
        s.play();
        EXPECT_TRUE(s.isPlaying()) << "playing from the call on";
        const int frames = framesUntilStopped(s);
        // One and a half frames of slack, since the end is only noticed on a whole frame.
        EXPECT_NEAR(static_cast<float>(frames) * kDt, c.expectedSeconds, 1.5f * kDt);
        EXPECT_EQ(s.time(), 0.0f) << "a finished clip is back at its start";
    }
}

TEST_F(AudioSourceTest, SoundsRunOnRealTimeNotGameTime) {
    AudioSource& s = addSource();
    s.clip = tone(0.5f);
    s.play();
    // If sounds followed game time, the count would run into the limit of 1000 frames instead of
    // ending near 30.
    h.clock().setTimeScale(0.0f); // a paused game still hears its sounds out
    EXPECT_NEAR(static_cast<float>(framesUntilStopped(s)) * kDt, 0.5f, 1.5f * kDt);
}

TEST_F(AudioSourceTest, LoopingSourceKeepsPlayingAndWrapsItsTime) {
    AudioSource& s = addSource();
    s.clip = tone(0.25f);
    s.loop = true;
    s.play();
    // Two seconds, or eight passes of the 0.25 s clip, so the time has to wrap repeatedly.
    for (int i = 0; i < 120; ++i) {
        h.step(1, kDt);
        ASSERT_TRUE(s.isPlaying());
        ASSERT_GE(s.time(), 0.0f);
        ASSERT_LT(s.time(), s.clip->length());
    }
    // Turning looping off lets it run to the end of the current pass.
    s.loop = false;
    // A whole pass is 15 frames; one more allows for rounding.
    EXPECT_LE(framesUntilStopped(s), 16);
}

TEST_F(AudioSourceTest, PlayWhilePlayingGoesOnAndStopThenPlayRestarts) {
    AudioSource& s = addSource();
    s.clip = tone(1.0f);
    s.loop = true;
    s.play();
    h.step(30, kDt);
    const float t = s.time();
    EXPECT_GT(t, 0.4f);
    // A play request every frame (as a running engine makes) must not restart the sound.
    for (int i = 0; i < 10; ++i) {
        s.play();
        h.step(1, kDt);
    }
    // Ten frames more bring the time to about 0.67 s. Had a play() call restarted the clip, it
    // would read 0.17 s or less.
    EXPECT_NEAR(s.time(), t + 10 * kDt, 1e-3f);

    s.stop();
    EXPECT_FALSE(s.isPlaying());
    s.play();
    // Read before any step, so it shows that stop() gave up the old position and play() did not
    // resume from it.
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapWithoutChangingThePlayingState) {
    AudioSource& s = addSource();
    s.playOneShot(tone(0.2f), 0.5f);
    s.playOneShot(tone(0.4f));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 2);
    // After 0.3 s the 0.2 s sound is over and the 0.4 s one is not; the next 0.2 s ends that too.
    h.stepSeconds(0.3f, kDt);
    EXPECT_EQ(s.oneShotsPlaying(), 1);
    h.stepSeconds(0.2f, kDt);
    EXPECT_EQ(s.oneShotsPlaying(), 0);

    s.playOneShot(tone(1.0f));
    s.stop();
    EXPECT_EQ(s.oneShotsPlaying(), 0) << "stop ends one-shots too";
}

TEST_F(AudioSourceTest, EdgeCasesOfClipAndPitch) {
    AudioSource& s = addSource();
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "no clip, nothing plays";

    s.clip = tone(0.2f);
    s.pitch = 0.0f;
    s.play();
    // One second, five times the clip's length, so a source that moved at all would show it.
    h.step(60, kDt);
    EXPECT_TRUE(s.isPlaying()) << "at pitch 0 the sound stands still";
    EXPECT_EQ(s.time(), 0.0f);

    s.clip = tone(0.3f); // swapping the clip under a playing source stops it
    // The swap is a plain assignment to a field, so the source gets a step in which to notice it.
    h.step(1, kDt);
    EXPECT_FALSE(s.isPlaying());

    s.pitch = 1.0f;
    // The position lies inside the 0.3 s clip set above and would be past the end of the earlier
    // 0.2 s one. What remains is 0.05 s, or 3 frames, within the 5 allowed below.
    s.setTime(0.25f);
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0.25f) << "play starts where setTime put a stopped source";
    EXPECT_LE(framesUntilStopped(s), 5);
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheObjectEndsItsSound) {
    AudioSource& s = addSource();
    s.clip = tone(1.0f);
    s.loop = true;
    s.play();
    h.step(1, kDt);
    SceneObject* plane = h.find("Plane");
    plane->setActive(false);
    // Checked without a step in between: hiding the object ends the sound at once.
    EXPECT_FALSE(s.isPlaying());
    s.play();
    s.playOneShot(tone(0.5f));
    EXPECT_FALSE(s.isPlaying()) << "a hidden object stays silent";
    EXPECT_EQ(s.oneShotsPlaying(), 0);

    plane->setActive(true);
    s.play();
    // Taken while the source is playing, so that it is among those counted.
    const std::size_t before = h.audio().sourceCount();
    h.scene()->destroy(plane);
    // The count is read only after these steps, so removal need not be immediate. Neither s nor
    // plane may be used from here on, as their object is gone.
    h.step(2, kDt);
    EXPECT_EQ(h.audio().sourceCount(), before - 1);
}

TEST_F(AudioSourceTest, SceneDataConfiguresSourcesAndTheyPlayOnStart) {
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Horn", "behaviours": [
        {"type": "AudioSource", "clip": "sounds/stall-horn.wav", "loop": true, "volume": 0.4,
         "pitch": 1.5, "playOnAwake": true, "dopplerLevel": 0}]}]})"));
    // playOnAwake takes effect once the scene runs, so one frame has to pass before the source is
    // checked.
    h.step(1, kDt);
    auto* s = h.find("Horn")->getBehaviour<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->volume, 0.4f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    ASSERT_TRUE(s->clip);
    // The length is that of the committed file and does not change with pitch 1.5. Replacing the
    // sound with one of another length means changing this number.
    EXPECT_NEAR(s->clip->length(), 0.5f, 1e-3f);

    // A clip that cannot be loaded fails the whole scene, and the error names the file.
    EXPECT_FALSE(h.loadSceneJson(R"({"objects": [{"name": "X", "behaviours": [
        {"type": "AudioSource", "clip": "sounds/no-such-sound.wav"}]}]})"));
    EXPECT_NE(h.lastError().find("no-such-sound.wav"), std::string::npos) << h.lastError();
}

TEST(AudioSystem, MasterVolumeAndMuteAreKeptInRange) {
    AudioSystem audio;
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(audio.masterVolume(), 1.0f);
    // Values outside 0 to 1 are clamped: -1 becomes 0 and 4 becomes 1. The last case leaves the
    // volume at 1, which the check after muting relies on.
    for (auto [set, expected] : {std::pair{0.3f, 0.3f}, {-1.0f, 0.0f}, {4.0f, 1.0f}}) {
        audio.setMasterVolume(set);
        EXPECT_EQ(audio.masterVolume(), expected);
    }
    audio.setMuted(true);
    EXPECT_TRUE(audio.muted());
    EXPECT_EQ(audio.masterVolume(), 1.0f) << "mute leaves the volume alone";
}

TEST(AudioSystem, NoDeviceMeansSilentPlayWithOneWarning) {
    HarnessOptions o;
    o.audio.output = AudioOptions::Output::Device;
    o.audio.deviceName = "Kestrel test: no such device";
    Harness h(o);
    EXPECT_FALSE(h.audio().hasDevice());
    EXPECT_EQ(h.audio().deviceName(), "none");
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Plane"}]})"));
    AudioSource& s = h.find("Plane")->addBehaviour<AudioSource>();
    s.clip = tone(0.5f);
    s.play();
    // Two frames beyond the clip's length cover the rounding to whole frames.
    h.stepSeconds(0.5f + 2 * kDt, kDt);
    EXPECT_FALSE(s.isPlaying()) << "finishes on time, unheard";
    // Exactly one over the whole run, so neither play() nor the 32 or so steps repeat the warning.
    EXPECT_EQ(h.log().count("no sound device"), 1u);
}

} // namespace
} // namespace kestrel
