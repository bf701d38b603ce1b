/*
 * Checks how a level ends when the plane hits a tagged object, and which plane object a selected
 * plane number shows and tags. Each test loads a small inline JSON scene, steps it in frames of
 * 1/60 s and reads the scene names and times that the fixture records in `loads` and `loadTimes`.
 * The crash cases either let the box fall or hand the collision to the behaviour directly.
 * `MenuPage::planenumber` and `LevelTargetmanager::TargetsFinished` are statics that the fixture
 * resets once per test and not per `load`.
 */
#include <gtest/gtest.h>

#include "LevelPlayFixture.h"
#include "gamestate/LevelFail.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "gamestate/planeactive.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"

using namespace kestrel;
using kestrel::test::LevelPlay;

namespace {

// A box falling from 3 m onto a slab with the given tag; the two effect templates are inactive.
std::string crashJson(const std::string& groundTag) {
    // The slab is 1 m high and centred at -0.5, so its top lies at y = 0, and the plane's box, 1 m
    // high around y = 3, has 2.5 m to fall. The tag is pasted in without JSON escaping, so it must
    // hold no quotes or backslashes.
    return R"({"objects": [
      {"name": "SplashTemplate", "active": false},
      {"name": "BoomTemplate", "active": false},
      {"name": "Ground", "tag": ")" +
           groundTag +
           R"(", "behaviours": [{"type": "BoxCollider", "size": [50, 1, 50], "center": [0, -0.5, 0]}]},
      {"name": "Plane", "position": [2, 3, 1], "behaviours": [
        {"type": "RigidBody"}, {"type": "BoxCollider", "size": [2, 1, 2]},
        {"type": "LevelFail", "partical_Obj": "/SplashTemplate", "partical_Exp": "/BoomTemplate"}]}]})";
}

class Crash : public LevelPlay {
  protected:
    // Copies carry the name of their template, so the active flag is what tells them apart: the
    // inactive template is left out of the count.
    int liveCopies(const char* name) {
        int n = 0;
        h->scene()->forEachObject([&](SceneObject& o) { n += o.name() == name && o.activeInHierarchy(); });
        return n;
    }
    LevelFail& fail() { return *h->find("Plane")->getBehaviour<LevelFail>(); }
    /// A collision with the ground as the physics would report it (for timing cases).
    void hitGround() {
        // Only the collider and the object are filled in. The plane itself is not moved, and it
        // goes on falling towards the slab while the test steps.
        Collision c;
        c.collider = h->find("Ground")->getBehaviour<Collider>();
        c.object = h->find("Ground");
        fail().onCollisionEnter(c);
    }
};

TEST_F(Crash, TaggedObjectsSpawnTheirEffectAtOnceAndFailOneSecondLater) {
    struct Case {
        const char* tag;
        const char* effect;
        std::size_t failtagLines;
    };
    for (const Case c : {Case{"WaterEffect", "SplashTemplate", 1}, Case{"BlastEffect", "BoomTemplate", 2}}) {
        SCOPED_TRACE(c.tag);
        load(crashJson(c.tag));
        h->log().clear();
        ASSERT_TRUE(stepUntil([&] { return fail().levelFailBool; }, 2.0f));
        const double crashed = now();
        EXPECT_EQ(liveCopies(c.effect), 1) << "the effect is spawned in the step of the crash";
        SceneObject* copy = nullptr;
        h->scene()->forEachObject([&](SceneObject& o) {
            if (o.name() == c.effect && o.activeSelf()) copy = &o;
        });
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(copy->transform().position().x, 2.0f, 1e-3f);
        EXPECT_NEAR(copy->transform().position().z, 1.0f, 1e-3f);
        // The plane started at y = 3 and its centre is at about 0.5 on landing, so a height below
        // 1 shows that the copy was placed where the plane hit.
        EXPECT_LT(copy->transform().position().y, 1.0f);
        EXPECT_EQ(h->log().count(std::string("Failtag") + c.tag), c.failtagLines);
        EXPECT_TRUE(h->log().contains("level fail.....True"));
        ASSERT_TRUE(stepUntil([&] { return !loads.empty(); }, 2.0f));
        EXPECT_EQ(loads, std::vector<std::string>{"LevelFail"});
        EXPECT_NEAR(loadTimes[0] - crashed, LevelFail::kFailDelay, 2.5 * kDt);
        EXPECT_TRUE(h->log().contains("level fail page .....False"));
    }
}

TEST_F(Crash, OtherTagsOnlyLog) {
    // The last tag differs from a crash tag only in the case of its first letter, so the
    // comparison must be case-sensitive.
    for (const char* tag : {"Untagged", "Runway", "waterEffect"}) {
        SCOPED_TRACE(tag);
        load(crashJson(tag));
        h->log().clear();
        h->step(150, kDt);
        EXPECT_EQ(h->log().count(std::string("Failtag") + tag), 1u);
        EXPECT_FALSE(fail().levelFailBool);
        EXPECT_EQ(liveCopies("SplashTemplate") + liveCopies("BoomTemplate"), 0);
        EXPECT_TRUE(loads.empty());
    }
}

TEST_F(Crash, TwoWaterHitsHalfASecondApartFailOnceAfterTheFirst) {
    load(crashJson("Untagged"));
    h->find("Ground")->setTag("WaterEffect");
    const double first = now();
    hitGround();
    h->step(30, kDt);
    hitGround();
    EXPECT_EQ(liveCopies("SplashTemplate"), 2) << "each crash spawns its own effect";
    // These 2.5 s also run past the moment, 1.5 s after the first hit, when the second one would
    // fall due, so a second load would be seen.
    h->step(150, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelFail"});
    EXPECT_NEAR(loadTimes[0] - first, LevelFail::kFailDelay, 2.5 * kDt);
}

TEST_F(Crash, PausingHoldsTheLevelFailedScreen) {
    load(crashJson("Untagged"));
    h->find("Ground")->setTag("BlastEffect");
    hitGround();
    // Half of the one-second delay passes, then come 240 frames at time scale 0 that must not
    // count. The next 27 frames bring the game time to 57 / 60 = 0.95 s, still too early, and 6
    // more bring it to 1.05 s.
    h->step(30, kDt);
    h->clock().setTimeScale(0.0f);
    h->step(240, kDt);
    EXPECT_TRUE(loads.empty());
    h->clock().setTimeScale(1.0f);
    h->step(27, kDt);
    EXPECT_TRUE(loads.empty());
    h->step(6, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelFail"});
}

TEST_F(Crash, WhicheverEndIsDueFirstWins) {
    // A crash, then the last target 0.5 s later: complete at 0.75 s beats failed at 1 s.
    std::string json = crashJson("Untagged");
    // The last "]}" closes the objects array, so the text goes in as one more element behind the
    // plane.
    json.insert(json.rfind("]}"), R"(, {"name": "Manager", "behaviours": [{"type": "LevelTargetmanager"}]})");
    load(json);
    h->find("Ground")->setTag("WaterEffect");
    hitGround();
    h->step(30, kDt);
    LevelTargetmanager::TargetsFinished = 2;
    // Three seconds reach well beyond the 1 s mark, so a failure still pending after the
    // completion would show up as a second entry.
    h->step(180, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelComplete"});
}

TEST_F(Crash, AMissingTemplateStillFailsTheLevel) {
    load(R"({"objects": [
      {"name": "Ground", "tag": "WaterEffect", "behaviours": [{"type": "BoxCollider", "size": [50, 1, 50], "center": [0, -0.5, 0]}]},
      {"name": "Plane", "position": [0, 3, 0], "behaviours": [
        {"type": "RigidBody"}, {"type": "BoxCollider", "size": [2, 1, 2]}, {"type": "LevelFail"}]}]})");
    h->step(150, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"LevelFail"});
}

class PlaneActivation : public LevelPlay {};

TEST_F(PlaneActivation, ShowsAndTagsTheSelectedPlaneOnly) {
    struct Case {
        int planenumber;
        int shown;   // 1 to 5
        bool tagged; // the shown plane carries "Player"
    };
    // 0 and 6 lie outside the five planes: `flight` is shown as a fallback but is not tagged, so
    // no object is the player.
    for (const Case c :
         {Case{1, 1, true}, Case{3, 3, true}, Case{5, 5, true}, Case{0, 1, false}, Case{6, 1, false}}) {
        SCOPED_TRACE("planenumber " + std::to_string(c.planenumber));
        MenuPage::planenumber = c.planenumber;
        load(R"({"objects": [
          {"name": "Planes", "behaviours": [{"type": "planeactive"}]},
          {"name": "flight", "tag": "Aircraft"}, {"name": "flight2", "tag": "Aircraft"}, {"name": "flight3"},
          {"name": "flight4"}, {"name": "flight5"}]})");
        h->step(2, kDt);
        for (int i = 1; i <= 5; ++i) {
            const std::string name = i == 1 ? "flight" : "flight" + std::to_string(i);
            SceneObject* plane = nullptr;
            for (SceneObject* r : h->scene()->roots())
                if (r->name() == name) plane = r;
            ASSERT_NE(plane, nullptr);
            EXPECT_EQ(plane->activeSelf(), i == c.shown) << name;
            const bool player = plane->tag() == "Player";
            EXPECT_EQ(player, c.tagged && i == c.shown) << name;
        }
        EXPECT_EQ(h->scene()->findWithTag("Player") != nullptr, c.tagged);
    }
}

TEST_F(PlaneActivation, SwitchingPlanesMidLevelKeepsTheOldTag) {
    MenuPage::planenumber = 2;
    load(R"({"objects": [{"name": "Planes", "behaviours": [{"type": "planeactive"}]},
      {"name": "flight"}, {"name": "flight2"}, {"name": "flight3"}, {"name": "flight4"}, {"name": "flight5"}]})");
    h->step(1, kDt);
    MenuPage::planenumber = 4;
    // The number is changed with no reload in between, so the behaviour has to read it again after
    // its first frame.
    h->step(1, kDt);
    auto* pa = h->find("Planes")->getBehaviour<planeactive>();
    EXPECT_FALSE(pa->planeactive2->activeSelf());
    EXPECT_EQ(pa->planeactive2->tag(), "Player") << "hidden planes keep whatever tag they had";
    EXPECT_TRUE(pa->planeactive4->activeSelf());
    EXPECT_EQ(pa->planeactive4->tag(), "Player");
}

} // namespace
