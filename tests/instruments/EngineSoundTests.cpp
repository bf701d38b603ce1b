// The engine's note as the player hears it: the audio output, mixed by OpenAL through a loopback
// device, with the engine on a test stand. The note's frequency is measured like sox's "rough
// frequency" (upward zero crossings per second); the run clip is resampled by the pitch, so the
// crossing rate scales with it whatever the clip's waveform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

constexpr int kRate = 44100;
constexpr float kFrame = 1.0f / 60.0f;

struct Stand {
    Harness h;
    Engine* engine = nullptr;

    static HarnessOptions options() {
        HarnessOptions o;
        o.audio.output = AudioOptions::Output::Loopback;
        o.audio.loopbackRate = kRate;
        o.audio.loopbackChannels = 1;
        return o;
    }
    Stand() : h(options()) {
        // Held still, so that the note depends on the RPM alone; the listener sits beside it.
        EXPECT_TRUE(h.loadSceneJson(R"({"objects": [
          {"name": "Ear", "tag": "MainCamera", "position": [0, 0, -5], "behaviours": [{"type": "Camera"}]},
          {"name": "Plane", "behaviours": [{"type": "RigidBody", "mass": 1000, "isKinematic": true},
                                           {"type": "Aircraft", "ChangeCameraController": {"Source": "Manual"}}],
           "children": [{"name": "Motor", "behaviours": [{"type": "Engine",
             "PercentageForceAppliedVSAirspeedKTS": [[0, 100], [300, 100]],
             "ThrottleController": {"Source": "Manual"}, "EngineStartController": {"Source": "Manual"},
             "EngineStartClip": "sounds/engine-start.wav", "EngineRunClip": "sounds/engine-run.wav"}]}]}]})"))
            << h.lastError();
        engine = h.find("Motor")->getBehaviour<Engine>();
    }
    void pressThrottle() {
        engine->ThrottleController.SetManualInputButtonPressed(true);
        h.step(1, kFrame);
        engine->ThrottleController.SetManualInputButtonPressed(false);
    }
    // Upward zero crossings per second of the output in [from, from + length) seconds.
    float frequency(float from, float length) const {
        const std::vector<float>& s = const_cast<Harness&>(h).audio().rendered();
        const auto a = static_cast<std::size_t>(from * kRate);
        const auto b = std::min(s.size(), static_cast<std::size_t>((from + length) * kRate));
        int crossings = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
        return b > a ? static_cast<float>(crossings) * kRate / static_cast<float>(b - a) : 0.0f;
    }
};

} // namespace

TEST(EngineSound, TheHeardNoteRisesWithTheRPM) {
    // Full power latched on, with the speed held where the test puts it (no spooling).
    Stand s;
    s.engine->RPMLerpSpeed = 0.0f;
    s.pressThrottle();
    float previous = 0.0f, perPitch = 0.0f;
    for (float rpm : {450.0f, 900.0f, 1400.0f, 2100.0f, 2800.0f}) {
        s.engine->CurrentRPM = rpm;
        s.h.step(3, kFrame);
        const float pitch = s.engine->runPitch;
        s.h.audio().clearRendered();
        // One whole pass through the looped clip lasts 1 s / pitch: over exactly that window every
        // pitch crosses zero as often as the clip does, so the rate is clip crossings x pitch.
        const float window = 1.0f / pitch;
        s.h.stepSeconds(window + 0.1f, kFrame);
        const float heard = s.frequency(0.05f, window);
        EXPECT_GT(heard, previous * 1.05f) << rpm << " rpm (pitch " << pitch << ") is higher than the last";
        if (perPitch == 0.0f) perPitch = heard / pitch;
        EXPECT_NEAR(heard / pitch / perPitch, 1.0f, 0.02f) << rpm << " rpm: heard " << heard << " Hz";
        previous = heard;
    }
}

TEST(EngineSound, SilentBelowATenthOfIdleAndStoppedByTheSecondPress) {
    Stand s;
    s.h.step(30, kFrame);
    s.h.audio().clearRendered();
    s.h.step(30, kFrame);
    EXPECT_EQ(s.frequency(0.0f, 0.5f), 0.0f) << "the run sound loops from the start at volume 0";

    s.pressThrottle();
    s.h.stepSeconds(2.0f, kFrame);
    s.h.audio().clearRendered();
    s.h.step(30, kFrame);
    EXPECT_GT(s.frequency(0.0f, 0.5f), 100.0f);

    s.pressThrottle();
    s.h.step(6, kFrame);
    s.h.audio().clearRendered();
    s.h.step(30, kFrame);
    EXPECT_EQ(s.frequency(0.0f, 0.5f), 0.0f) << "winding down, the engine is off and its run sound stopped";
}
