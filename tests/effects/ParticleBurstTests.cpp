// Particle bursts: how many particles are born and live when, that the burst frees its object when
// the last one ends, the quads it hands the renderer (facing the camera, on the flip-book cell of
// their age, inside the cone), and the crash effects made of them.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/ParticleBurst.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"

using namespace kestrel;

namespace {

// One fixed step for the whole file; the deadlines in the case table allow one or two of these
// steps beyond the exact time.
constexpr float kDt = 1.0f / 60.0f;

// The fields are JSON members without braces. They follow a comma, so at least one must be given.
// The object stands at (0, 10, 0) and its material is read as a sheet of 4 x 4 cells.
std::string burstJson(const std::string& fields) {
    return R"({"objects": [{"name": "Burst", "position": [0, 10, 0], "behaviours": [{"type": "ParticleBurst",
        "material": "materials/effects/fire.json", "columns": 4, "rows": 4, )" +
           fields + "}]}]}";
}

/// The quads the burst would draw this frame, seen by a camera at `eye` looking at the origin.
RenderFrame drawn(Harness& h, ParticleBurst& burst, Vec3 eye) {
    RenderFrame frame;
    frame.hasCamera = true;
    frame.camera.position = eye;
    // The camera is turned toward (0, 10, 0), where burstJson puts the object, so the eye must not
    // be that same point.
    frame.camera.rotation = Quat::lookRotation((Vec3{0, 10, 0} - eye).normalized());
    // The builder is made by hand and given to this burst alone, so the items in the returned
    // frame are the ones this burst submitted.
    FrameBuilder b{frame, h.engine().renderer().fonts(), 1280, 720, {}, {}};
    burst.submit(b);
    return frame;
}

} // namespace

TEST(ParticleBurst, BirthsFollowTheDelayAndEmitTimeAndTheObjectGoesWhenTheLastEnds) {
    struct Case {
        const char* label;
        std::string fields;
        int count;       // particles expected in all
        float allBornBy; // seconds
        float allGoneBy; // seconds
    };
    // The deadlines are sums of the fields: a delay of 0.25 s plus 0.5 s of births gives 0.75 s,
    // and a life of 1 s more gives 1.75 s. A request for 5000 is expected to be cut to
    // kMaxParticles.
    const Case cases[] = {
        {"all at once", R"("count": 12, "lifeMin": 0.5, "lifeMax": 1.0)", 12, kDt, 1.0f + 2 * kDt},
        {"spread over 0.5 s after 0.25 s",
         R"("count": 30, "startDelay": 0.25, "emitTime": 0.5, "lifeMin": 1, "lifeMax": 1)", 30,
         0.75f + 2 * kDt, 1.75f + 2 * kDt},
        {"more than the most a burst holds", R"("count": 5000, "lifeMin": 0.2, "lifeMax": 0.2)",
         ParticleBurst::kMaxParticles, kDt, 0.2f + 2 * kDt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(burstJson(c.fields))) << h.lastError();
        // A plain pointer into the scene, valid only while the object exists; that is why the loop
        // looks the object up again around each step.
        ParticleBurst* burst = h.find("Burst")->getBehaviour<ParticleBurst>();
        int bornBefore = 0;
        bool sawAllBorn = false;
        // The 5 s limit ends the loop even if the burst never frees its object; the check after
        // the loop then fails.
        for (float t = 0; h.find("Burst") && t < 5.0f; t += kDt) {
            h.step(1, kDt);
            // The step may have destroyed the object, so this must come before anything is read
            // through burst.
            if (!h.find("Burst")) break;
            EXPECT_LE(burst->liveCount(), burst->bornCount());
            EXPECT_LE(burst->bornCount(), c.count);
            EXPECT_GE(burst->bornCount(), bornBefore) << "births never go back";
            bornBefore = burst->bornCount();
            if (burst->age() >= c.allBornBy) {
                EXPECT_EQ(burst->bornCount(), c.count) << "at " << burst->age() << " s";
                // Records that the full count was checked at least once; without it a burst that
                // vanished too early would pass unnoticed.
                sawAllBorn = true;
            }
            // Applies just to the case whose fields name a startDelay, and 0.25 is the delay given
            // there.
            if (burst->age() < 0.25f && c.fields.find("startDelay") != std::string::npos) {
                EXPECT_EQ(burst->bornCount(), 0) << "nothing before the delay";
            }
            ASSERT_LT(burst->age(), c.allGoneBy) << "the burst outlives its particles";
        }
        EXPECT_TRUE(sawAllBorn);
        EXPECT_EQ(h.find("Burst"), nullptr) << "the object is destroyed after the last particle";
    }

    // Kept on request: finished, nothing drawn, the object still there.
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(
        burstJson(R"("count": 4, "lifeMin": 0.1, "lifeMax": 0.1, "destroyWhenDone": false)")));
    // Five times the particles' life of 0.1 s, so they have all ended by the time the object is
    // looked up.
    h.stepSeconds(0.5f, kDt);
    ASSERT_NE(h.find("Burst"), nullptr);
    ParticleBurst* burst = h.find("Burst")->getBehaviour<ParticleBurst>();
    EXPECT_TRUE(burst->finished());
    EXPECT_TRUE(drawn(h, *burst, {0, 10, -20}).items.empty());
}

TEST(ParticleBurst, QuadsFaceTheCameraAndShowTheSheetCellOfTheirAge) {
    Harness h;
    // Equal minimum and maximum values and no jitter make the result predictable: quads keep an
    // edge of 2, and particles born together with the same life share one sheet cell.
    ASSERT_TRUE(h.loadSceneJson(burstJson(
        R"("count": 20, "lifeMin": 1, "lifeMax": 1, "speedMin": 5, "speedMax": 5, "spreadDegrees": 30, "startSize": 2, "endSize": 2, "sizeJitter": 0)")))
        << h.lastError();
    ParticleBurst* burst = h.find("Burst")->getBehaviour<ParticleBurst>();
    const Vec3 eye{7, 14, -25};
    struct Moment {
        float seconds;
        int cell; // of the 4 x 4 sheet, counted from the top-left
    };
    float t = 0;
    // With a life of 1 s over 16 cells, the cell is the age times 16, rounded down: 0.55 gives
    // 8.8, so cell 8, and 0.95 gives 15.2, so cell 15.
    for (const Moment m : {Moment{kDt, 0}, Moment{0.55f, 8}, Moment{0.95f, 15}}) {
        SCOPED_TRACE(m.seconds);
        // t carries on from one moment to the next, so only the difference is stepped. The small
        // slack keeps rounding in the sum from adding one step too many.
        for (; t < m.seconds - 1e-4f; t += kDt)
            h.step(1, kDt);
        const RenderFrame frame = drawn(h, *burst, eye);
        ASSERT_EQ(frame.items.size(), 1u);
        const Mesh& mesh = *frame.items[0].mesh;
        // Each particle has four vertices and two triangles of its own, which lets the loop below
        // find quad q at vertex 4 * q.
        ASSERT_EQ(mesh.vertexCount(), 4 * 20);
        ASSERT_EQ(mesh.triangleCount(), 2 * 20);
        // Cells count down from the top while v grows upward. Cell 8 is column 0 of row 2, so u
        // runs from 0 to 0.25 and v from 0.25 to 0.5.
        const float u0 = static_cast<float>(m.cell % 4) / 4, v1 = 1.0f - static_cast<float>(m.cell / 4) / 4;
        for (int q = 0; q < 20; ++q) {
            const auto i = static_cast<size_t>(4 * q);
            const Vec3* p = &mesh.positions()[i];
            const Vec3 centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
            // The normal comes from the two edges that meet at corner 0, which takes the corners
            // to run in order around the quad. The absolute value below accepts either winding,
            // and 0.9 allows a tilt of about 26 degrees.
            const Vec3 n = Vec3::cross(p[1] - p[0], p[3] - p[0]).normalized();
            EXPECT_GT(std::fabs(Vec3::dot(n, (eye - centre).normalized())), 0.9f)
                << "quad " << q << " faces the eye";
            EXPECT_NEAR((p[1] - p[0]).length(), 2.0f, 1e-3f);
            // Inside the 30-degree cone about world up from the object (no gravity, no drag).
            EXPECT_LE(Vec3::angle(centre - Vec3{0, 10, 0}, Vec3::up()), 30.0f + 0.5f);
            for (int k = 0; k < 4; ++k) {
                const Vec2 uv = mesh.uvs()[i + static_cast<size_t>(k)];
                EXPECT_GE(uv.x, u0 - 1e-5f);
                EXPECT_LE(uv.x, u0 + 0.25f + 1e-5f);
                EXPECT_GE(uv.y, v1 - 0.25f - 1e-5f);
                EXPECT_LE(uv.y, v1 + 1e-5f);
            }
        }
    }
}

TEST(ParticleBurst, TheSameSeedGivesTheSameBurstAndAnotherSeedAnother) {
    // Each run has its own harness, so the seed is the one thing that differs. At 0.5 s the
    // particles are well inside their 2 s life, so there is a mesh to take.
    auto finalMesh = [](int seed) {
        Harness h;
        EXPECT_TRUE(h.loadSceneJson(burstJson(
            R"("count": 16, "lifeMin": 2, "lifeMax": 2, "spreadDegrees": 180, "gravity": 9.8, "radius": 1, "seed": )" +
            std::to_string(seed))));
        h.stepSeconds(0.5f, kDt);
        return drawn(h, *h.find("Burst")->getBehaviour<ParticleBurst>(), {0, 10, -20})
            .items.at(0)
            .mesh->positions();
    };
    const auto a = finalMesh(4), b = finalMesh(4), c = finalMesh(5);
    ASSERT_EQ(a.size(), b.size());
    // Compared for exact equality, not nearness: the same seed and steps must repeat every vertex.
    // The sizes are asserted first because the loop indexes both lists.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    EXPECT_NE(a, c);
}

// The level kit's two crash effects: every burst draws a textured sheet, the whole copy frees itself
// a few seconds after it is switched on, and none of them holds more than its share of particles.
TEST(ParticleBurst, CrashEffectsAreBurstsThatFreeThemselves) {
    for (const char* name : {"Splash", "Explosion"}) {
        SCOPED_TRACE(name);
        Harness h;
        ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"prefab": "prefabs/level/crash-effects.json"}]})"))
            << h.lastError();
        SceneObject* templ = nullptr;
        h.scene()->forEachObject([&](SceneObject& o) {
            if (o.name() == name) templ = &o;
        });
        ASSERT_NE(templ, nullptr);
        SceneObject& copy = h.scene()->instantiate(*templ);
        // The copy is moved before it is switched on, so its bursts begin at the new place.
        copy.transform().setPosition({0, 5, 0});
        copy.setActive(true);
        int total = 0;
        const auto bursts = copy.getBehavioursInChildren<ParticleBurst>();
        EXPECT_GE(bursts.size(), 3u);
        for (ParticleBurst* b : bursts) {
            ASSERT_TRUE(b->material && b->material->mainTexture()) << b->object().name();
            EXPECT_TRUE(b->material->isTransparent()) << b->object().name();
            // Adds up the configured counts, not the live ones, so the limit covers what the whole
            // effect can ask for.
            total += b->count;
        }
        EXPECT_LE(total, 200) << "particles in one effect";
        h.step(1, kDt);
        int live = 0;
        for (ParticleBurst* b : bursts)
            live += b->liveCount();
        EXPECT_GT(live, 0) << "something shows in the first frame";
        // The copy is expected to be gone after these six seconds, so the pointers in bursts must
        // not be used from here on.
        h.stepSeconds(6.0f, kDt);
        int copies = 0;
        // The template bears the same name, so objects count only if they are active in the
        // hierarchy; a copy that was still running would be found.
        h.scene()->forEachObject(
            [&](SceneObject& o) { copies += o.name() == name && o.activeInHierarchy(); });
        EXPECT_EQ(copies, 0);
        EXPECT_EQ(h.log().count(LogLevel::Warning), 0u);
    }
}
