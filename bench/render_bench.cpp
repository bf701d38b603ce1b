// Drawing a level-like frame (terrain, runway, water, five aeroplanes, 30 rings, a HUD of nine
// pictures and three texts) with real GL: through SDL's offscreen driver by default, or whatever
// SDL_VIDEODRIVER names (x11 under Xvfb). Each benchmark iteration is one whole engine frame,
// finished on the GPU; the median frame time and its frames per second are reported.
//
// LevelFrame also draws, in the same context and alternating frame by frame with the engine's, the
// bare reference: the same triangles baked into world space and drawn with one draw call through a
// minimal lit shader, then a swap. `ratio` is the engine's frame rate over the reference's.
//
// PassCost draws an otherwise empty frame with one fixed pass at a time (0 nothing but the clear
// and swap, 1 the sky, 2 the edge smoothing, 3 the HUD's overlay), so each pass's cost shows alone.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/scene/Scene.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "testsupport/Harness.h"
#include "testsupport/LevelLikeScene.h"

using namespace kestrel;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// CPU time of the whole process (the rasteriser's threads included), milliseconds: steadier than
/// the wall clock on a loaded machine.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

/// CPU time of the calling thread alone, milliseconds: with a software GL, the work it does not
/// spread over its drawing threads (vertex shading, triangle setup and binning, state changes).
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Hides the objects whose names start with one of the comma-separated prefixes.
void hide(Scene& scene, const std::string& list) {
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        if (end > start) {
            const std::string prefix = list.substr(start, end - start);
            scene.forEachObject([&](SceneObject& obj) {
                if (obj.name().rfind(prefix, 0) == 0) obj.setActive(false);
            });
        }
        start = end + 1;
    }
}

const char* const kBareVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vColor;
void main() {
    vNormal = aNormal;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kBareFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
out vec4 fragColor;
uniform vec3 uSunDir;
void main() {
    vec3 n = normalize(vNormal);
    fragColor = vec4(vColor * (0.4 + max(dot(n, -uSunDir), 0.0)), 1.0);
}
)";

/// The bare reference: every drawn triangle of the scene in one buffer, one draw call.
struct BareReference {
    unsigned program = 0, vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    Mat4 viewProj;

    bool build(Scene& scene, const CameraView& camera) {
        std::vector<float> verts;
        std::vector<uint32_t> idx;
        scene.forEachObject([&](SceneObject& obj) {
            if (!obj.activeInHierarchy()) return;
            const MeshFilter* f = obj.getBehaviour<MeshFilter>();
            MeshRenderer* r = obj.getBehaviour<MeshRenderer>();
            if (!f || !r) return;
            auto mesh = f->drawnMesh();
            auto mat = r->drawnMaterial();
            if (!mesh || !mat) return;
            const Mat4 m = r->localToWorldMatrix();
            const Mat4 inv = m.inverse();
            const auto base = static_cast<uint32_t>(verts.size() / 9);
            const auto& p = mesh->positions();
            const auto& n = mesh->normals();
            for (size_t i = 0; i < p.size(); ++i) {
                const Vec3 w = m.multiplyPoint(p[i]);
                const Vec3 v = i < n.size() ? n[i] : Vec3{0, 1, 0};
                const Vec3 wn = Vec3{inv(0, 0) * v.x + inv(1, 0) * v.y + inv(2, 0) * v.z,
                                     inv(0, 1) * v.x + inv(1, 1) * v.y + inv(2, 1) * v.z,
                                     inv(0, 2) * v.x + inv(1, 2) * v.y + inv(2, 2) * v.z}
                                    .normalized();
                verts.insert(verts.end(),
                             {w.x, w.y, w.z, wn.x, wn.y, wn.z, mat->color.r, mat->color.g, mat->color.b});
            }
            for (uint32_t i : mesh->indices())
                idx.push_back(base + i);
        });
        indexCount = static_cast<int>(idx.size());
        viewProj = camera.viewProjection();

        auto compile = [](GLenum type, const char* src) {
            const GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            return s;
        };
        const GLuint vs = compile(GL_VERTEX_SHADER, kBareVertex),
                     fs = compile(GL_FRAGMENT_SHADER, kBareFragment);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) return false;

        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
        const GLsizei stride = 9 * sizeof(float);
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(a * 3 * sizeof(float)));
        }
        glBindVertexArray(0);
        return true;
    }

    void draw(Window& window) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
        glClearColor(0.6f, 0.75f, 0.9f, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, viewProj.m);
        const Vec3 sun = Vec3{0.4f, -0.7f, 0.5f}.normalized();
        glUniform3f(glGetUniformLocation(program, "uSunDir"), sun.x, sun.y, sun.z);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        window.swap();
    }

    ~BareReference() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
};

std::unique_ptr<Harness> levelHarness(benchmark::State& state) {
    HarnessOptions o;
    o.offscreen = true;
    o.width = static_cast<int>(state.range(0));
    o.height = static_cast<int>(state.range(1));
    auto h = std::make_unique<Harness>(o);
    Renderer& r = h->engine().renderer();
    if (r.headless()) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    if (const char* s = std::getenv("KESTREL_MSAA")) r.device().setMultisampling(std::atoi(s));
    h->loadSceneJson(R"({"objects": []})");
    return h;
}

void LevelFrame(benchmark::State& state) {
    auto h = levelHarness(state);
    if (!h) return;
    Renderer& r = h->engine().renderer();
    const LevelLikeSceneStats stats = buildLevelLikeScene(*h->scene());
    if (const char* list = std::getenv("KESTREL_BENCH_HIDE")) hide(*h->scene(), list);
    // Uploads and shader builds happen in the first frames; they are not what is measured.
    h->step(5);
    glFinish();
    if (const char* dir = std::getenv("KESTREL_BENCH_PICTURE")) {
        // The measured frame as a picture, to compare the drawing before and after a change.
        r.setKeepPicture(true);
        h->step(1);
        const std::string file = std::string(dir) + "/level-frame-" + std::to_string(state.range(0)) + "x" +
                                 std::to_string(state.range(1)) + ".png";
        if (!writeImageFile(r.lastPicture(), file)) log::error("cannot write " + file);
        r.setKeepPicture(false);
    }
    BareReference bare;
    if (!bare.build(*h->scene(), r.lastFrame().camera)) {
        state.SkipWithError("the bare reference's shader does not build");
        return;
    }
    bare.draw(*r.window());
    glFinish();
    std::vector<double> ms, bareMs, cpu, bareCpu, mainCpu;
    for (auto _ : state) {
        auto t0 = Clock::now();
        double c0 = processCpuMs();
        const double m0 = threadCpuMs();
        h->step(1);
        glFinish();
        ms.push_back(msSince(t0));
        cpu.push_back(processCpuMs() - c0);
        mainCpu.push_back(threadCpuMs() - m0);
        t0 = Clock::now();
        c0 = processCpuMs();
        bare.draw(*r.window());
        glFinish();
        bareMs.push_back(msSince(t0));
        bareCpu.push_back(processCpuMs() - c0);
    }
    const double m = median(ms), b = median(bareMs), mc = median(cpu), bc = median(bareCpu);
    state.counters["median_ms"] = m;
    state.counters["median_fps"] = m > 0 ? 1000.0 / m : 0;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = m > 0 ? b / m : 0;
    // The same in CPU time of all threads.
    state.counters["cpu_ms"] = mc;
    state.counters["bare_cpu_ms"] = bc;
    state.counters["cpu_ratio"] = mc > 0 ? bc / mc : 0;
    // The calling thread's share: the serial part of the frame.
    state.counters["main_cpu_ms"] = median(mainCpu);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["bare_triangles"] = static_cast<double>(bare.indexCount / 3);
    state.counters["draw_calls"] = static_cast<double>(r.device().lastFrameStats().drawCalls);
    // What the draws handed the GL, after culling (the sky's cells and the surfaces' patches in view).
    state.counters["drawn_triangles"] = static_cast<double>(r.device().lastFrameStats().triangles);
    state.SetLabel(r.description());
}

// The level-like frame with the two crash effects in front of the camera: an explosion and a
// splash side by side 40 m ahead, spawned again every 4 s when the last has gone (so the frames
// see every age of one crash of each kind), for the effects' own cost beside LevelFrame's.
void CrashEffectFrame(benchmark::State& state) {
    auto h = levelHarness(state);
    if (!h) return;
    if (!h->loadSceneJson(R"({"objects": [{"prefab": "prefabs/level/crash-effects.json"}]})")) {
        state.SkipWithError("the crash effects do not load");
        return;
    }
    Renderer& r = h->engine().renderer();
    buildLevelLikeScene(*h->scene());
    h->step(5);
    SceneObject *boom = nullptr, *splash = nullptr;
    h->scene()->forEachObject([&](SceneObject& o) {
        if (o.name() == "Explosion") boom = &o;
        if (o.name() == "Splash") splash = &o;
    });
    if (!boom || !splash) {
        state.SkipWithError("no crash effect templates");
        return;
    }
    const CameraView cam = r.lastFrame().camera;
    const Vec3 ahead = cam.position + (cam.rotation * Vec3::forward()) * 40.0f;
    auto spawn = [&] {
        for (SceneObject* t : {boom, splash}) {
            SceneObject& copy = h->scene()->instantiate(*t);
            copy.transform().setPosition(ahead + Vec3{t == boom ? -8.0f : 8.0f, 0, 0});
            copy.setActive(true);
        }
    };
    spawn();
    h->step(5);
    glFinish();
    std::vector<double> ms, cpu;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 240 == 0) spawn();
        const auto t0 = Clock::now();
        const double c0 = processCpuMs();
        h->step(1);
        glFinish();
        ms.push_back(msSince(t0));
        cpu.push_back(processCpuMs() - c0);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["draw_calls"] = static_cast<double>(r.device().lastFrameStats().drawCalls);
}

void PassCost(benchmark::State& state) {
    auto h = levelHarness(state);
    if (!h) return;
    Renderer& r = h->engine().renderer();
    const int pass = static_cast<int>(state.range(2));
    buildLevelLikeScene(*h->scene());
    hide(*h->scene(), "Terrain,Water,Runway,Plane,Ring,BlobShadow");
    if (pass != 3)
        hide(*h->scene(), "AccelerationKey,UpKey,DownKey,LeftKey,RightKey,BrakeKey,CamerazoomKey,"
                          "GearRodKey,GearBox,GUIAirspeed,GUIAltitude,Counter");
    // A frame with no surface at all goes straight to the window without the edge pass: one far,
    // small ring keeps it.
    if (pass == 2)
        h->scene()->forEachObject([](SceneObject& obj) {
            if (obj.name() == "Ring30") obj.setActive(true);
        });
    if (SceneObject* cam = h->find("Main Camera")) cam->getBehaviour<Camera>()->clearToColor = pass != 1;
    r.device().setMultisampling(pass == 2 ? 1 : 0);
    h->step(5);
    glFinish();
    std::vector<double> ms, cpu;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = processCpuMs();
        h->step(1);
        glFinish();
        ms.push_back(msSince(t0));
        cpu.push_back(processCpuMs() - c0);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["draw_calls"] = static_cast<double>(r.device().lastFrameStats().drawCalls);
    static const char* const names[] = {"clear and swap", "sky", "edge smoothing", "overlay"};
    state.SetLabel(names[std::clamp(pass, 0, 3)]);
}

// 600 frames, or KESTREL_BENCH_FRAMES.
int64_t frameCount() {
    const char* s = std::getenv("KESTREL_BENCH_FRAMES");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 600;
}

} // namespace

BENCHMARK(LevelFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(frameCount())
    ->Unit(benchmark::kMillisecond);

BENCHMARK(CrashEffectFrame)->Args({1280, 720})->Iterations(frameCount())->Unit(benchmark::kMillisecond);

BENCHMARK(PassCost)
    ->ArgsProduct({{1280}, {720}, {0, 1, 2, 3}})
    ->Iterations(frameCount() / 2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
