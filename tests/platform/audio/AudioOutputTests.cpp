// What OpenAL Soft actually renders, through a loopback device: pitch, volumes, the master volume and
// mute, placement around the listener on the main camera, and silence once a clip has ended.
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "testsupport/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrel {
namespace {

// Plays sine tones through a loopback device and measures the samples that come out, instead of
// trusting the source's own state. Output builds a scene with a camera and a Thing that carries
// the AudioSource; a test sets up the source, calls play() and then run(), which steps the harness
// and returns the sound as a Rendered. Rendered turns a time window of it into a level or a
// frequency. Each case builds a new Output, so no sound or setting carries over from the one
// before.
constexpr float kDt = 1.0f / 60.0f;
// Shared by the tones and the loopback device, and used to turn seconds into frame indices in
// Rendered. Changing it for only one of them would shift every measuring window.
constexpr int kRate = 44100;

Asset<AudioClip> tone(float seconds, float hz) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->sampleRate = kRate;
    // Rounded, so that a product landing just below a whole number does not lose a sample. The
    // looped tones last one second at a whole number of hertz, so they end on a full cycle and
    // join without a jump.
    const int n = static_cast<int>(std::lround(seconds * kRate));
    for (int i = 0; i < n; ++i)
        c->samples.push_back(static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * hz * i / kRate)));
    return c;
}

// Rendered sound with its channels interleaved: in stereo, frame 3 of channel 1 is samples[7].
// at() does no range check, so callers keep the frame below frames().
struct Rendered {
    std::vector<float> samples;
    int channels = 1;
    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    float at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
    }
    /// Root mean square of one channel over [from, to) seconds.
    float rms(float from, float to, int channel = 0) const {
        const auto a = static_cast<std::size_t>(from * kRate);
        // The end is cut to what was rendered, so a window may reach past it. If nothing is left
        // between a and b, the result is 0 and not a division by zero.
        const auto b = std::min(frames(), static_cast<std::size_t>(to * kRate));
        double sum = 0;
        for (std::size_t i = a; i < b; ++i)
            sum += static_cast<double>(at(i, channel)) * at(i, channel);
        return b > a ? static_cast<float>(std::sqrt(sum / static_cast<double>(b - a))) : 0.0f;
    }
    /// Frequency from upward zero crossings over [from, to) seconds.
    float frequency(float from, float to) const {
        const auto a = static_cast<std::size_t>(from * kRate);
        const auto b = std::min(frames(), static_cast<std::size_t>(to * kRate));
        int crossings = 0;
        std::size_t first = 0, last = 0;
        // Starts one past a, because each step also looks at the sample before it.
        for (std::size_t i = a + 1; i < b; ++i) {
            // Strictly below zero, then zero or above: a sample of exactly 0 counts once, and flat
            // silence counts as no crossing.
            if (at(i - 1, 0) < 0.0f && at(i, 0) >= 0.0f) {
                if (crossings == 0) first = i;
                last = i;
                ++crossings;
            }
        }
        // Crossings enclose one cycle fewer than their number. Eleven of them spread over 1002
        // frames give 10 * 44100 / 1002, about 440 Hz. Measuring from the first to the last keeps
        // part cycles at the window's edges out of the result.
        return crossings > 1 ? static_cast<float>(crossings - 1) * kRate / static_cast<float>(last - first)
                             : 0.0f;
    }
};

// A level-like scene: the main camera (the listener) and a sound-making object, each placed as asked.
class Output {
  public:
    // The rotation and position are pasted into the scene text as they are, so they must be valid
    // JSON arrays. The checks are EXPECTs because gtest's ASSERT macros return from the function
    // and cannot be used in a constructor.
    explicit Output(int channels, const std::string& cameraRotation = "[0, 0, 0]",
                    const std::string& sourcePosition = "[0, 0, 0]")
        : h(options(channels)) {
        const bool loaded = h.loadSceneJson(R"({"objects": [
            {"name": "Camera", "tag": "MainCamera", "rotation": )" +
                                            cameraRotation + R"(},
            {"name": "Thing", "position": )" +
                                            sourcePosition + R"(}]})");
        EXPECT_TRUE(loaded) << h.lastError();
        EXPECT_TRUE(h.audio().hasDevice()) << "OpenAL Soft's loopback device should always open";
        source = &h.find("Thing")->addBehaviour<AudioSource>();
    }
    Rendered run(float seconds) {
        // Drops what was rendered before, so that second 0 of the result is the start of this run.
        h.audio().clearRendered();
        h.stepSeconds(seconds, kDt);
        return Rendered{h.audio().rendered(), h.audio().renderedChannels()};
    }
    // Static because it is called in the initialiser list to build h, before the object is
    // complete.
    static HarnessOptions options(int channels) {
        HarnessOptions o;
        o.audio.output = AudioOptions::Output::Loopback;
        o.audio.loopbackRate = kRate;
        o.audio.loopbackChannels = channels;
        return o;
    }
    Harness h;
    // Points at the behaviour on Thing inside h, so it is good only while that scene object
    // exists.
    AudioSource* source = nullptr;
};

TEST(AudioOutput, ClipIsHeardAtItsPitch) {
    for (float pitch : {1.0f, 1.5f, 0.5f}) {
        SCOPED_TRACE(pitch);
        Output out(1);
        out.source->clip = tone(1.0f, 440.0f);
        out.source->loop = true;
        out.source->pitch = pitch;
        out.source->play();
        const Rendered r = out.run(0.5f);
        EXPECT_GT(r.rms(0.1f, 0.5f), 0.1f);
        // The tolerance is one percent of the expected pitch: 660 Hz may be off by 6.6 Hz, 220 Hz
        // by 2.2 Hz.
        EXPECT_NEAR(r.frequency(0.1f, 0.5f), 440.0f * pitch, 440.0f * pitch * 0.01f);
    }
}

TEST(AudioOutput, VolumesScaleWhatIsHeard) {
    struct Case {
        float volume;
        float master;
        bool muted;
        bool sourceMuted;
        float expectedRatio;
        const char* label;
    };
    float reference = 0.0f;
    // The full-volume case has to stay first, since the others are divided by its level.
    for (const Case& c : {Case{1.0f, 1.0f, false, false, 1.0f, "full"},
                          Case{0.5f, 1.0f, false, false, 0.5f, "source at half"},
                          Case{1.0f, 0.25f, false, false, 0.25f, "master at a quarter"},
                          Case{1.0f, 0.0f, false, false, 0.0f, "master volume 0 silences"},
                          Case{1.0f, 1.0f, true, false, 0.0f, "muted"},
                          Case{1.0f, 1.0f, false, true, 0.0f, "source muted"}}) {
        SCOPED_TRACE(c.label);
        Output out(1);
        out.h.audio().setMasterVolume(c.master);
        out.h.audio().setMuted(c.muted);
        out.source->clip = tone(1.0f, 300.0f);
        out.source->loop = true;
        out.source->volume = c.volume;
        out.source->mute = c.sourceMuted;
        out.source->play();
        const float level = out.run(0.4f).rms(0.1f, 0.4f);
        // Set by the first case that is heard and then kept; the silent cases that follow do not
        // replace it.
        if (reference == 0.0f) reference = level;
        EXPECT_NEAR(level / reference, c.expectedRatio, 0.02f);
        EXPECT_TRUE(out.source->isPlaying()) << "silence does not stop the source";
    }
}

TEST(AudioOutput, SpatialSourcesArePlacedAroundTheListener) {
    struct Case {
        const char* cameraRotation;
        const char* sourcePosition;
        bool spatial;
        float rightOverLeft; // > 1: louder on the right
        const char* label;
    };
    for (const Case& c :
         {Case{"[0, 0, 0]", "[3, 0, 0]", true, 2.0f, "on the right"},
          Case{"[0, 0, 0]", "[-3, 0, 0]", true, 0.5f, "on the left"},
          Case{"[0, 180, 0]", "[3, 0, 0]", true, 0.5f, "behind a turned listener, so on its left"},
          Case{"[0, 0, 0]", "[3, 0, 0]", false, 1.0f, "not spatial: centred"}}) {
        SCOPED_TRACE(c.label);
        // The source stays at x = 3 while the camera turns about y, so only the listener's
        // orientation can swap the louder side.
        Output out(2, c.cameraRotation, c.sourcePosition);
        out.source->clip = tone(1.0f, 300.0f);
        out.source->loop = true;
        out.source->spatial = c.spatial;
        out.source->play();
        const Rendered r = out.run(0.4f);
        // Channel 1 is the right and channel 0 the left.
        const float ratio = r.rms(0.1f, 0.4f, 1) / r.rms(0.1f, 0.4f, 0);
        // For the placed cases the expected value is a bound, at least double or at most half,
        // since the exact panning is left to the renderer. Only the centred case has to match
        // closely.
        if (c.rightOverLeft > 1.0f) {
            EXPECT_GT(ratio, c.rightOverLeft);
        } else if (c.rightOverLeft < 1.0f) {
            EXPECT_LT(ratio, c.rightOverLeft);
        } else {
            EXPECT_NEAR(ratio, 1.0f, 0.02f);
        }
    }
}

TEST(AudioOutput, SpatialSourcesFallOffWithDistance) {
    float level[2] = {};
    const char* positions[2] = {"[0, 0, 1]", "[0, 0, 10]"};
    // Both distances use the same tone, volume and direction, so the ratio of the two levels
    // depends on distance alone.
    for (int i = 0; i < 2; ++i) {
        Output out(1, "[0, 0, 0]", positions[i]);
        out.source->clip = tone(1.0f, 300.0f);
        out.source->loop = true;
        out.source->spatial = true;
        out.source->play();
        level[i] = out.run(0.4f).rms(0.1f, 0.4f);
    }
    // Full volume out to the minimum distance (1 m), then minDistance / distance.
    EXPECT_NEAR(level[1] / level[0], 0.1f, 0.01f);
}

TEST(AudioOutput, DopplerShiftFollowsTheMotionRelativeToTheListenerAndItsLevel) {
    struct Case {
        float sourceSpeed;   // m/s towards the listener (along -z)
        float listenerSpeed; // m/s the same way
        float dopplerLevel;
        float expectedFactor;
        const char* label;
    };
    // Speed of sound 343.3 m/s: approaching at a tenth of it raises the pitch by 1 / 0.9.
    for (const Case& c : {Case{34.33f, 0.0f, 1.0f, 1.0f / 0.9f, "approaching"},
                          Case{34.33f, 0.0f, 0.0f, 1.0f, "Doppler level 0"},
                          Case{34.33f, 34.33f, 1.0f, 1.0f, "listener flying along"},
                          Case{0.0f, 34.33f, 0.0f, 1.0f, "Doppler level 0, listener moving"}}) {
        SCOPED_TRACE(c.label);
        // Starting 60 m ahead, the source covers about 17 m in half a second, so it never passes
        // the listener, which would turn the shift around.
        Output out(1, "[0, 0, 0]", "[0, 0, 60]");
        out.source->clip = tone(1.0f, 400.0f);
        out.source->loop = true;
        out.source->spatial = true;
        out.source->dopplerLevel = c.dopplerLevel;
        out.source->play();
        SceneObject* camera = out.h.find("Camera");
        SceneObject* thing = out.h.find("Thing");
        out.h.audio().clearRendered();
        // Steps by hand instead of calling run(), because both objects must move before every
        // frame. Thirty frames make the 0.5 s that the measurement reads up to.
        for (int i = 0; i < 30; ++i) {
            // About 0.57 m a frame at 34.33 m/s. No velocity is set anywhere here, so the shift
            // has to come from the change in position.
            thing->transform().setPosition(thing->transform().position() - Vec3{0, 0, c.sourceSpeed * kDt});
            camera->transform().setPosition(camera->transform().position() -
                                            Vec3{0, 0, c.listenerSpeed * kDt});
            out.h.step(1, kDt);
        }
        const Rendered r{out.h.audio().rendered(), 1};
        // Approaching gives about 444.4 Hz; the 4 Hz tolerance is far smaller than that shift of
        // 44 Hz.
        EXPECT_NEAR(r.frequency(0.1f, 0.5f), 400.0f * c.expectedFactor, 4.0f);
    }
}

TEST(AudioOutput, FinishedClipFallsSilentAndOneShotsMix) {
    Output out(1);
    out.source->clip = tone(0.1f, 500.0f);
    out.source->play();
    out.source->playOneShot(tone(0.2f, 700.0f), 0.5f);
    const Rendered r = out.run(0.5f);
    // The windows follow the two lengths: clip and one-shot together before 0.1 s, the one-shot
    // alone up to 0.2 s, then nothing. Each keeps clear of the moments where a sound ends.
    EXPECT_GT(r.rms(0.0f, 0.09f), 0.1f);
    EXPECT_GT(r.rms(0.12f, 0.18f), 0.05f) << "the one-shot outlasts the clip";
    EXPECT_LT(r.rms(0.25f, 0.5f), 1e-4f) << "silence after both ended";
    EXPECT_FALSE(out.source->isPlaying());
    EXPECT_EQ(out.source->oneShotsPlaying(), 0);
}

TEST(AudioOutput, RenderedSoundIsWrittenAsWav) {
    Output out(2);
    out.source->clip = tone(1.0f, 440.0f);
    out.source->play();
    // The returned copy is not needed: the samples also stay in the audio system, where
    // writeRenderedWav takes them from.
    out.run(0.25f);
    const auto file = out.h.dataDir() / "out.wav";
    const Status written = out.h.audio().writeRenderedWav(file);
    ASSERT_TRUE(written.ok()) << written.error();
    const auto loaded = AudioClip::loadWav(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const auto& back = loaded.value();
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->sampleRate, kRate);
    // The tolerance is a little over one 60 Hz frame, as the run advances in whole frames.
    EXPECT_NEAR(back->length(), 0.25f, 0.02f);
}

} // namespace
} // namespace kestrel
