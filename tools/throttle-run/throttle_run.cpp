// A throttle run on a test stand: the aeroplane of a prefab is held still (so the engine's note
// depends on its RPM alone), the throttle button is pressed once to run it up to full power and once
// more to let it wind down, and the engine's audio, mixed by OpenAL through a loopback device, is
// written to a mono WAV file. Every half second it prints the time, the engine's RPM and the pitch
// it gave its run sound, so the recording can be checked against them:
//
//     kestrel-throttle-run out.wav
//     sox out.wav -n trim 1 0.5 stat      # "Rough frequency" of 1.0..1.5 s
//
// Options: --prefab PATH (assets-relative, default prefabs/trainer.json), --on S and --off S (when
// the throttle is pressed, default 0.5 and 9), --seconds S (length, default 15), --rolling (leave
// the aeroplane free on a runway: airspeed then adds to the note, as in a take-off run), --device
// (play through the system's sound output in real time instead of the loopback; OpenAL Soft's
// wave-file backend then records it, see ALSOFT_CONF, and OUT.wav is not written).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "flight/Conversions.h"
#include "flight/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"

using namespace kestrel;

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(
            stderr,
            "usage: %s OUT.wav [--prefab PATH] [--on S] [--off S] [--seconds S] [--rolling] [--device]\n",
            argv[0]);
        return 2;
    }
    std::string prefab = "prefabs/trainer.json";
    float on = 0.5f, off = 9.0f, seconds = 15.0f;
    bool rolling = false, device = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&]() { return i + 1 < argc ? std::strtof(argv[++i], nullptr) : 0.0f; };
        if (a == "--prefab" && i + 1 < argc)
            prefab = argv[++i];
        else if (a == "--on")
            on = number();
        else if (a == "--off")
            off = number();
        else if (a == "--seconds")
            seconds = number();
        else if (a == "--rolling")
            rolling = true;
        else if (a == "--device")
            device = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    // Per-frame debug lines of the flight model would bury the table.
    log::setStderrLevel(LogLevel::Warning);
    HarnessOptions o;
    o.audio.output = device ? AudioOptions::Output::Device : AudioOptions::Output::Loopback;
    o.audio.loopbackChannels = 1;
    Harness h(o);
    const std::string stand =
        rolling ? ""
                : R"(, "overrides": [{"path": ".", "type": "RigidBody", "fields": {"isKinematic": true}}])";
    const std::string scene = R"({"objects": [
        {"name": "Runway", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [60, 1, 1500]}]},
        {"name": "Listener", "tag": "MainCamera", "position": [0, 2, -8], "behaviours": [{"type": "Camera"}]},
        {"prefab": ")" + prefab +
                              R"(", "position": [0, 2, -600])" + stand + "}]}";
    if (!h.loadSceneJson(scene)) {
        std::fprintf(stderr, "%s\n", h.lastError().c_str());
        return 1;
    }
    Engine* engine = h.scene()->findBehaviour<Engine>();
    if (!engine) {
        std::fprintf(stderr, "%s has no Engine\n", prefab.c_str());
        return 1;
    }
    RigidBody* body = h.scene()->findBehaviour<RigidBody>();
    // The throttle is the engine's own button, pressed for one frame by code.
    engine->ThrottleController.SetInputSource(InputSource::Manual);
    h.audio().clearRendered();

    const float dt = 1.0f / 60.0f;
    const int frames = static_cast<int>(seconds / dt);
    std::printf("  time s    RPM     pitch   airspeed kt\n");
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) * dt;
        const bool press = (t <= on && on < t + dt) || (t <= off && off < t + dt);
        engine->ThrottleController.SetManualInputButtonPressed(press);
        h.step(1, dt);
        // A device plays in real time; the loopback renders as fast as frames are stepped.
        if (device) std::this_thread::sleep_for(std::chrono::microseconds(16667));
        if (i % 30 == 29) {
            const float knots = body ? body->velocity().length() * flight::kKnotsPerMetrePerSecond : 0.0f;
            std::printf("%8.2f %7.0f %8.3f %10.1f\n", t + dt, engine->CurrentRPM, engine->runPitch, knots);
        }
    }
    if (device) {
        std::printf("played %.2f s on \"%s\"\n", static_cast<double>(frames) * dt,
                    h.audio().deviceName().c_str());
        return 0;
    }
    if (Status written = h.audio().writeRenderedWav(argv[1]); !written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    std::printf("wrote %s: %.2f s at %d Hz from \"%s\"\n", argv[1],
                static_cast<double>(h.audio().rendered().size()) / h.audio().renderedRate(),
                h.audio().renderedRate(), h.audio().deviceName().c_str());
    return 0;
}
