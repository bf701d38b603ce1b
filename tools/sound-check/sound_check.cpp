// Plays one sound file through the engine's audio system, as a scene object's source would, and
// writes what OpenAL rendered to a WAV file, for checking by ear or with sox:
//
//     kestrel-sound-check assets/sounds/engine-run.wav out.wav --pitch 0.42 --seconds 2 --loop
//     sox out.wav -n stat
//
// --device plays through the system's output instead (OpenAL Soft's wave writer can then record it,
// see ALSOFT_CONF); the file is written only from the loopback.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"

using namespace kestrel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s IN.wav OUT.wav [--pitch P] [--volume V] [--seconds S] [--loop] [--device]\n",
                     argv[0]);
        return 2;
    }
    float pitch = 1.0f, volume = 1.0f, seconds = -1.0f;
    bool loop = false, device = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::strtof(argv[++i], nullptr) : 0.0f; };
        if (a == "--pitch")
            pitch = next();
        else if (a == "--volume")
            volume = next();
        else if (a == "--seconds")
            seconds = next();
        else if (a == "--loop")
            loop = true;
        else if (a == "--device")
            device = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    auto loaded = AudioClip::loadWav(argv[1]);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        return 1;
    }
    const auto clip = loaded.value();
    if (seconds < 0.0f) seconds = clip->length() / (pitch > 0.0f ? pitch : 1.0f) + 0.1f;

    HarnessOptions o;
    o.audio.output = device ? AudioOptions::Output::Device : AudioOptions::Output::Loopback;
    o.audio.loopbackChannels = 1;
    Harness h(o);
    if (!h.loadSceneJson(R"({"objects": [{"name": "Speaker"}]})")) return 1;
    auto& source = h.find("Speaker")->addBehaviour<AudioSource>();
    source.clip = clip;
    source.pitch = pitch;
    source.volume = volume;
    source.loop = loop;
    source.play();
    // The device plays in real time; the loopback renders as fast as frames are stepped.
    const float dt = 1.0f / 60.0f;
    const int frames = static_cast<int>(seconds / dt);
    for (int i = 0; i < frames; ++i) {
        h.step(1, dt);
        if (device) std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    std::printf("%s on \"%s\": %d frames, playing at the end: %s\n", argv[1], h.audio().deviceName().c_str(),
                frames, source.isPlaying() ? "yes" : "no");
    if (device) return 0;
    if (Status written = h.audio().writeRenderedWav(argv[2]); !written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
