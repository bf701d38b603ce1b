/*
 * Checks that a flight can be stored as a ghost and replayed. The GhostTrack tests work on bytes
 * in memory: a small made-up track is encoded, decoded, sampled between its points, then damaged
 * in several ways. The GhostRun tests drive the real engine through a Harness on a private data
 * folder, so the same run passes through recorder, file and replay. Level, plane and last recorded
 * track are static state shared by the whole process, which is why the fixture sets them before
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gamestate/GhostTrack.h"
#include "gamestate/Ghosts.h"
#include "gamestate/LevelClock.h"
#include "gamestate/MenuPage.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "testsupport/Harness.h"
#include "tools/autopilot/Autopilot.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

// Every value is linear in the sample index, so an interpolated pose can be worked out by hand:
// sample 2 sits at (2, 10, 4) with deflections 2 and -2 and 1200 rpm. Four samples a tenth of a
// second apart span the 0.3 s given as the time.
GhostTrack smallTrack(int level = 1, int plane = 1) {
    GhostTrack t;
    t.level = level;
    t.plane = plane;
    // These counts match the lists passed to add below: two deflections and one engine speed per
    // sample.
    t.surfaces = 2;
    t.engines = 1;
    t.seconds = 0.3;
    for (int i = 0; i < 4; ++i)
        t.add({Vec3(float(i), 10.0f, 2.0f * float(i)), Quat::angleAxis(10.0f * float(i), Vec3(0, 1, 0))},
              {float(i), -float(i)}, {1000.0f + 100.0f * float(i)});
    return t;
}

// A level flown by the autopilot in the real game, result screens included (the level-complete screen
// saves the run's ghost), on a data folder of its own.
class GhostRun : public ::testing::Test {
  protected:
    // The static fields outlive a test, so they are put back to level 1, plane 1 and no track
    // before the engine exists. The folder is emptied before the Harness is built on it, otherwise
    // a ghost left by an earlier test could be flown in this one.
    void SetUp() override {
        MenuPage::currentLevel = 1;
        MenuPage::planenumber = 1;
        GhostRecorder::lastTrack.reset();
        HarnessOptions o;
        o.assetsDir = fs::path(KESTREL_SOURCE_DIR) / "assets";
        o.dataDir = data;
        fs::remove_all(data);
        fs::create_directories(data);
        h = std::make_unique<Harness>(o);
    }
    void TearDown() override {
        // The engine goes first, so nothing is still using the folder when it is deleted.
        h.reset();
        fs::remove_all(data);
    }
    // Returns null when there is no scene, no tagged object, or the aeroplane is inactive, so
    // callers test it each frame.
    SceneObject* player() {
        SceneObject* p = h->scene() ? h->scene()->findWithTag("Player") : nullptr;
        return p && p->activeInHierarchy() ? p : nullptr;
    }
    LevelClock* clock() {
        SceneObject* o = h->find("Objectives");
        return o ? o->getBehaviour<LevelClock>() : nullptr;
    }
    /// Flies level 1; `each` runs after every frame of the level.
    template <class Each> AutopilotResult fly(Each each) {
        std::ostringstream out;
        Autopilot pilot(h->engine(), out);
        // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value
        // and this function returns a result.
        EXPECT_TRUE(pilot.begin({"LEVEL1", 1}));
        // The cap is 36000 frames, ten minutes of flight at 60 a second, so a pilot that never
        // finishes still ends the test.
        for (int i = 0; i < 600 * 60 && !pilot.finished(); ++i) {
            h->engine().runFrame(1.0f / 60.0f);
            // The frame on which the pilot finishes is left out, so the callback sees only frames
            // of a flight still in progress.
            if (!pilot.finished()) each();
        }
        return pilot.result();
    }

    // The process id keeps test programs running side by side out of each other's folders.
    fs::path data = fs::path(::testing::TempDir()) / ("kestrel-ghost-" + std::to_string(::getpid()));
    std::unique_ptr<Harness> h;
};

} // namespace

TEST(GhostTrack, ReadsBackWhatItWroteAndInterpolatesBetweenSamples) {
    const GhostTrack t = smallTrack();
    auto back = decodeGhost(encodeGhost(t), "x.ghost", 1, 1);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back.value().samples.size(), 4u);
    EXPECT_EQ(back.value().deflections, t.deflections);
    EXPECT_EQ(back.value().rpm, t.rpm);
    const GhostPose mid = back.value().poseAt(0.15); // halfway between the second and third samples
    // Time 0.15 at ten samples a second is index 1.5: x lies between 1 and 2, z between 2 and 4,
    // the second deflection between -1 and -2, and the engine speed between 1100 and 1200.
    EXPECT_NEAR(mid.position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(mid.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(mid.deflections[1], -1.5f, 1e-5f);
    EXPECT_NEAR(mid.rpm[0], 1150.0f, 1e-3f);
    EXPECT_NEAR(back.value().poseAt(99.0).position.x, 3.0f, 1e-6f) << "held at the last sample";
    EXPECT_NEAR(back.value().poseAt(-1.0).position.x, 0.0f, 1e-6f) << "held at the first sample";
    // 2.24 m a sample at ten a second is 22.4 m/s, 43.5 kt.
    EXPECT_EQ(ghostSummary(back.value()), "level 1, plane 1: 0.30 s on the level clock, 0 targets, top speed "
                                          "43 kt, highest 10 m, 0.01 km flown, 4 samples");
}

TEST(GhostTrack, CorruptTruncatedOrForeignFilesAreRefusedNamingTheFile) {
    const std::string good = encodeGhost(smallTrack());
    // The offsets poked below mirror the layout encodeGhost writes: the version at byte 8, a count
    // at 28 and the first sample at 44. If that layout changes, they must move with it.
    std::string wrongVersion = good;
    wrongVersion[8] = 7;
    std::string badRotation = good;
    const float zero = 0.0f;
    // The position's three floats fill bytes 44 to 55, so the quaternion occupies 56 to 71. All
    // zeros has no length and cannot be normalised into a rotation.
    for (int k = 0; k < 4; ++k)
        std::memcpy(&badRotation[44 + 12 + 4 * k], &zero, 4); // first sample's quaternion
    std::string hugeCount = good;
    hugeCount[28] = '\xff';
    hugeCount[29] = '\xff';
    struct Case {
        const char* what;
        std::string bytes;
        int level, plane;
    };
    // The "another level" and "another plane" cases pass undamaged bytes; only the level or plane
    // asked for differs from the one stored.
    for (const auto& [what, bytes, level, plane] :
         {Case{"empty", "", 1, 1}, Case{"truncated", good.substr(0, good.size() - 5), 1, 1},
          Case{"padded", good + "xx", 1, 1}, Case{"wrong version", wrongVersion, 1, 1},
          Case{"another level", good, 2, 1}, Case{"another plane", good, 1, 3},
          Case{"garbage", std::string(400, 'q'), 1, 1}, Case{"not a rotation", badRotation, 1, 1},
          Case{"counts out of range", hugeCount, 1, 1}}) {
        auto r = decodeGhost(bytes, "/data/ghosts/L1_P1.ghost", level, plane);
        EXPECT_FALSE(r.ok()) << what;
        // Searching backwards from position 0 can match only at the very start, so the message
        // must begin with the path.
        EXPECT_EQ(r.error().rfind("/data/ghosts/L1_P1.ghost: ", 0), 0u) << what << ": " << r.error();
    }
}

TEST_F(GhostRun, TheAutopilotsRunIsRecordedSavedAndFlownBackAsASeeThroughGhost) {
    struct Seen {
        double t;
        Vec3 position;
    };
    std::vector<Seen> seen;
    const AutopilotResult won = fly([&] {
        if (LevelClock* c = clock(); c && player() && c->running())
            seen.push_back({c->elapsed(), player()->transform().position()});
    });
    ASSERT_TRUE(won.won) << won.reason;
    ASSERT_TRUE(GhostRecorder::lastTrack);
    // This refers into static state, so it is read only before the second flight below starts.
    const GhostTrack& recorded = *GhostRecorder::lastTrack;
    ASSERT_GT(recorded.samples.size(), 500u);
    // At the sample instants (every sixth frame at 60 per second) the ghost is where the aeroplane was.
    int atInstants = 0;
    for (const Seen& s : seen) {
        // Past the last sample the pose is held while the aeroplane flies on, so those frames
        // cannot be compared.
        if (s.t > recorded.duration()) continue;
        const float off = Vec3::distance(recorded.poseAt(s.t).position, s.position);
        // At 12.3 s the product is 123, a sample instant; one frame later it is about 123.17,
        // which is not.
        const bool instant = std::fabs(s.t * 10.0 - std::round(s.t * 10.0)) < 1e-4;
        atInstants += instant;
        // Between the instants the aeroplane itself moves in physics steps of 0.02 s while frames last
        // 1/60 s, and the ghost glides: up to a step's travel apart.
        EXPECT_LT(off, instant ? 0.03f : 1.5f) << "at " << s.t << " s";
    }
    // Keeps the tight 0.03 m limit from passing merely because hardly any frame counted as an
    // instant.
    EXPECT_GT(atInstants, 500);

    // The level-complete screen kept it as the best run's ghost, small enough for long levels.
    bool exists = false;
    auto saved = loadGhost(data, 1, 1, &exists);
    ASSERT_TRUE(saved.ok()) << saved.error();
    const auto bytes = fs::file_size(ghostFilePath(data, 1, 1));
    // Scales the file to 300 s, or 3000 samples; the limit of 204800 bytes then allows about 68
    // bytes a sample, header included.
    EXPECT_LT(bytes / saved.value().duration() * 300.0, 200.0 * 1024) << "a five-minute run's file";

    // The next attempt flies it: a copy of the model, see-through, with nothing to touch or hear.
    bool checked = false;
    fly([&] {
        SceneObject* ghost = h->find("Ghost");
        LevelClock* c = clock();
        // The checks run once, on the first frame at or after 30 s that has a ghost. If none ever
        // appears, the flag stays false and the final expectation fails.
        if (checked || !ghost || !c || c->elapsed() < 30.0) return;
        checked = true;
        EXPECT_LT(Vec3::distance(ghost->transform().position(), saved.value().poseAt(c->elapsed()).position),
                  1e-3f);
        EXPECT_TRUE(ghost->getBehavioursInChildren<Collider>(true).empty());
        EXPECT_TRUE(ghost->getBehavioursInChildren<AudioSource>(true).empty());
        const auto renderers = ghost->getBehavioursInChildren<MeshRenderer>();
        // Also makes sure the transparency loop has something to look at.
        EXPECT_GT(renderers.size(), 10u);
        for (MeshRenderer* r : renderers)
            EXPECT_TRUE(r->drawnMaterial()->isTransparent());
        EXPECT_EQ(ghost->layer(), kIgnoreRaycastLayer);
        // A ray straight down through the ghost meets the ground, not the ghost.
        const Vec3 at = ghost->transform().position();
        const auto hit = h->engine().physics().raycast({at + Vec3(0, 3, 0), Vec3(0, -1, 0)});
        if (hit && hit->collider) {
            EXPECT_NE(hit->collider->object().name().rfind("Ghost", 0), 0u);
        }
    });
    EXPECT_TRUE(checked) << "no ghost flew on the second attempt";
}

TEST_F(GhostRun, ABadGhostFileIsReportedOnceAndTheLevelPlaysWithoutIt) {
    fs::create_directories(data / "ghosts");
    // A well-formed track of level 4 is written under level 1's file name, so it is refused for
    // its contents. The temporary stream closes at the end of the statement, before the level
    // loads.
    std::ofstream(ghostFilePath(data, 1, 1), std::ios::binary) << encodeGhost(smallTrack(4, 1));
    LogCapture log(LogLevel::Warning);
    // The second load meets the same bad file, which is what shows that the warning is not
    // repeated.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(h->loadScene("LEVEL1"));
        h->step(5);
        EXPECT_EQ(h->find("Ghost"), nullptr);
        GhostFlight* flight = h->find("Objectives")->getBehaviour<GhostFlight>();
        ASSERT_NE(flight, nullptr);
        EXPECT_FALSE(flight->hasTrack());
    }
    EXPECT_EQ(log.count("L1_P1.ghost"), 1u) << "reported once";
}

TEST_F(GhostRun, TheSettingSwitchesGhostsOff) {
    fs::create_directories(data / "ghosts");
    ASSERT_TRUE(saveGhost(data, smallTrack()).ok());
    h->context().prefs->setInt(kGhostsOffKey, 1);
    ASSERT_TRUE(h->loadScene("LEVEL1"));
    h->step(5);
    EXPECT_FALSE(h->find("Objectives")->getBehaviour<GhostFlight>()->hasTrack());
    // Loading again with the same file and the setting cleared shows that the track itself was
    // usable, so the setting alone kept it away before.
    h->context().prefs->setInt(kGhostsOffKey, 0);
    ASSERT_TRUE(h->loadScene("LEVEL1"));
    h->step(5);
    EXPECT_TRUE(h->find("Objectives")->getBehaviour<GhostFlight>()->hasTrack());
    EXPECT_NE(h->find("Ghost"), nullptr);
}
