// The target guide, the ring burst, the chime and the "+100": on a small scene with a fixed camera
// for the guide's geometry, and on the real level scenes for the route order, the views and what a
// taken ring shows and sounds like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "flight/Aircraft.h"
#include "gamestate/LevelTargetmanager.h"
#include "gamestate/MenuPage.h"
#include "gamestate/Newcoincollection.h"
#include "gamestate/RouteStop.h"
#include "instruments/WindAudio.h"
#include "overlays/ScorePopup.h"
#include "overlays/TargetGuide.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"
#include "testsupport/Harness.h"

namespace kestrel {
namespace {

TEST(RouteStop, NextIsTheFirstStandingAfterTheLastTakenThenRoundToTheStart) {
    // The orders of the rings still standing, the order of the last one taken (0 before the
    // first), and the order expected next, where -1 means none.
    struct Case {
        std::vector<int> standing;
        int lastTaken;
        int next;
        const char* what;
    };
    // The answer is the smallest standing order above the last taken or, if there is none, the
    // smallest of all. With {2, 4, 5} and 3 taken that is 4; with {2} and 5 taken nothing is
    // higher, so it is 2. The list {3, 1} shows that the smallest counts and not the first listed.
    for (const Case& c : {Case{{1, 2, 3}, 0, 1, "start of the route"}, Case{{2, 3}, 1, 2, "in order"},
                          Case{{2, 4, 5}, 3, 4, "ring 2 missed, ring 3 taken: on along the route"},
                          Case{{2}, 5, 2, "end of the route passed: back to the missed one"},
                          Case{{3, 1}, 0, 1, "scene order does not matter"}, Case{{}, 4, -1, "nothing left"}})
        EXPECT_EQ(RouteStop::next(c.standing, c.lastTaken), c.next) << c.what;
}

TEST(TargetGuide, EdgePointAndDistanceLabel) {
    // The points lie on an ellipse around the screen's centre, with half axes 640 - 160 = 480 and
    // 360 - 100 = 260. Along (0.6, 0.8) the distance is 1 / sqrt((0.6 / 480)^2 + (0.8 / 260)^2),
    // about 301.1, so the point is (640 + 180.66, 360 + 240.88).
    struct Edge {
        Vec2 dir, at;
    };
    // Sides and ends at the margins; towards a corner further in (where the HUD's buttons are).
    for (const Edge& e : {Edge{{1, 0}, {1120, 360}}, Edge{{-1, 0}, {160, 360}}, Edge{{0, -1}, {640, 100}},
                          Edge{{0.6f, 0.8f}, {820.66f, 600.88f}}, Edge{{0.8f, -0.6f}, {921.04f, 149.22f}}})
        EXPECT_LT(Vec2::distance(TargetGuide::edgePoint(e.dir, 1280, 720, 160, 100), e.at), 0.01f)
            << e.dir.x << "," << e.dir.y;
    // The unit changes at 999.5 m and not at 1000, since anything from there up would round to
    // "1000 m". So 999.4 still gives metres while 999.6 gives "1.0 km". Negative distances count
    // as 0.
    struct Label {
        float metres;
        const char* text;
    };
    for (const Label& l : {Label{0, "0 m"}, Label{640.4f, "640 m"}, Label{999.4f, "999 m"},
                           Label{999.6f, "1.0 km"}, Label{1260, "1.3 km"}, Label{-3, "0 m"}})
        EXPECT_EQ(TargetGuide::distanceLabel(l.metres), l.text);
}

// The label is written without printf; it must round exactly as printf does, ties to even included
// (0.5 m, 2.5 m, 1.25 km and 1.75 km are exact floats), across the metres, the switch to kilometres and
// far out, and fall back to it for the odd values.
TEST(TargetGuide, DistanceLabelRoundsAsPrintfDoes) {
    // The reference the label is held to. NaN fails the comparison with 999.5 and so takes the
    // kilometre branch, and 1e12 m prints as 1000000000.0 km, well within the 32 characters.
    auto printed = [](float metres) {
        char text[32];
        if (metres < 999.5f)
            std::snprintf(text, sizeof text, "%.0f m", std::max(metres, 0.0f));
        else
            std::snprintf(text, sizeof text, "%.1f km", metres / 1000.0f);
        return std::string(text);
    };
    // Picked where rounding is delicate. Ties go to the even digit: 0.5 gives "0 m", 1.5 and 2.5
    // both "2 m", 1250 "1.2 km" and 1750 "1.8 km". 1050 only looks like a tie, because 1.05 as a
    // float lies just below it and gives "1.0 km". 0.49999997 and 999.49994 sit just under a
    // boundary.
    std::vector<float> cases = {0.5f,
                                1.5f,
                                2.5f,
                                0.49999997f,
                                998.5f,
                                999.49994f,
                                999.5f,
                                999.9f,
                                1049.9f,
                                1050.0f,
                                1250.0f,
                                1750.0f,
                                9950.0f,
                                123456.7f,
                                0.0f,
                                -0.0f,
                                -3.0f,
                                1e12f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()};
    // Grows by a constant factor, so short and long distances are sampled equally densely: about
    // 24,000 values from 13 mm to 300 km.
    for (float m = 0.013f; m < 3.0e5f; m *= 1.0007f)
        cases.push_back(m);
    for (int i = 0; i < 4000; ++i) { // every half metre and every 50 m, where the ties are
        cases.push_back(0.5f * float(i));
        cases.push_back(50.0f * float(i));
    }
    for (float m : cases)
        EXPECT_EQ(TargetGuide::distanceLabel(m), printed(m)) << m;
}

// A camera at the origin looking along +z (60 degrees of field of view), the aeroplane 10 m behind it
// and one ring that each case moves.
constexpr const char* kGuideScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Plane", "tag": "Player", "position": [0, 0, -10]},
  {"name": "Ring", "tag": "Coins", "position": [0, 0, 300], "behaviours": [{"type": "RouteStop", "order": 1}]},
  {"prefab": "prefabs/overlays/target-guide.json"}]})";

// A run whose layout nobody reads: the guide still follows the route and shows or hides the arrow,
// but leaves the arrow and its label where they were.
TEST(TargetGuide, UnreadLayoutStaysPutWhileTheRouteIsFollowed) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kGuideScene)) << h.lastError();
    auto* guide = h.scene()->findBehaviour<TargetGuide>();
    ASSERT_NE(guide, nullptr);
    SceneObject* ring = h.find("Ring");
    // One frame with the layout being read, so that the arrow and the label have been placed once
    // and there is something to compare with.
    h.step();
    SceneObject* arrow = h.find("GuideArrow");
    const Vec3 placed = arrow->transform().position();
    const std::string label = h.find("GuideDistance")->getBehaviour<ScreenText>()->text;
    EXPECT_FALSE(label.empty());
    h.context().layoutUnread = true;
    // Far off to the right, this would normally send the arrow to the screen's edge and change the
    // distance shown. An unchanged position and label therefore mean that the layout was skipped.
    ring->transform().setPosition({900, 0, 300});
    h.step();
    // Choosing the target and switching the arrow on or off must go on as usual; only the placing
    // is left out.
    EXPECT_EQ(guide->target(), ring);
    EXPECT_TRUE(arrow->getBehaviour<ScreenImage>()->enabled());
    EXPECT_EQ(arrow->transform().position().x, placed.x);
    EXPECT_EQ(h.find("GuideDistance")->getBehaviour<ScreenText>()->text, label);
    h.scene()->destroy(ring);
    h.step(2);
    EXPECT_EQ(guide->target(), nullptr);
    EXPECT_FALSE(arrow->getBehaviour<ScreenImage>()->enabled()) << "no target left: hidden as ever";
    h.context().layoutUnread = false;
}

TEST(TargetGuide, OverTheRingOnScreenAndAtTheEdgeTowardsItOtherwise) {
    Harness h; // 1280 x 720
    ASSERT_TRUE(h.loadSceneJson(kGuideScene)) << h.lastError();
    auto* guide = h.scene()->findBehaviour<TargetGuide>();
    ASSERT_NE(guide, nullptr);
    SceneObject* ring = h.find("Ring");
    const Camera* cam = Camera::main(h.context());
    // A place for the ring, whether it should be in view there, and the direction the arrow should
    // show, with y pointing up. The direction needn't have length 1, as it is normalized before
    // use.
    struct Case {
        Vec3 ring;
        bool onScreen;
        Vec2 pointing;
        const char* what;
    };
    // A ring in view is pointed at from above, hence (0, -1). Straight behind there is no sideways
    // direction to show, and the arrow points down. Behind on the left must still read as left,
    // although projecting a point behind the camera mirrors it.
    for (const Case& c :
         {Case{{20, 10, 300}, true, {0, -1}, "ahead"}, Case{{900, 0, 300}, false, {1, 0}, "far right"},
          Case{{-900, 50, 300}, false, {-0.998f, 0.055f}, "far left, a little up"},
          Case{{0, 0, -400}, false, {0, -1}, "straight behind"},
          Case{{-300, 0, -400}, false, {-1, 0}, "behind on the left"},
          Case{{0, 800, 200}, false, {0, 1}, "high above"}}) {
        SCOPED_TRACE(c.what);
        ring->transform().setPosition(c.ring);
        h.step();
        ASSERT_EQ(guide->target(), ring);
        EXPECT_EQ(guide->targetOnScreen(), c.onScreen);
        // A dot product above 0.995 allows about 5.7 degrees between the two unit directions.
        EXPECT_GT(Vec2::dot(guide->pointing(), c.pointing.normalized()), 0.995f)
            << guide->pointing().x << "," << guide->pointing().y;
        // The distance counts from the aeroplane at z = -10 and not from the camera. For the ring
        // straight behind that is 390 m, where the camera would give 400.
        EXPECT_NEAR(guide->distance(), Vec3::distance(c.ring, {0, 0, -10}), 0.1f);

        const ScreenImage* arrow = h.find("GuideArrow")->getBehaviour<ScreenImage>();
        ASSERT_TRUE(arrow->visible());
        const PixelRect r = arrow->screenRect();
        const Vec2 centre{r.x + 0.5f * r.width, r.y + 0.5f * r.height};
        // The picture points up unturned; turned, its up axis is the direction shown.
        const float a = arrow->rotation * 3.14159265f / 180.0f;
        // Turning the up axis anticlockwise by a gives (-sin a, cos a), so 90 degrees points left.
        // This ties the drawn picture to the direction the guide reports.
        EXPECT_GT(Vec2::dot({-std::sin(a), std::cos(a)}, guide->pointing()), 0.999f);
        EXPECT_TRUE(centre.x >= 0 && centre.x <= 1280 && centre.y >= 0 && centre.y <= 720);
        if (c.onScreen) {
            const Vec3 s = cam->worldToScreenPoint(c.ring);
            EXPECT_NEAR(centre.x, s.x, 0.5f);
            EXPECT_GT(centre.y, s.y + 20) << "the arrow sits over the ring and points down at it";
        } else {
            // Clear of the HUD: at least 15 % of the width in from the sides, 17 % of the height from
            // the top and bottom.
            EXPECT_GE(std::min(centre.x, 1280 - centre.x), 191.0f) << centre.x;
            EXPECT_GE(std::min(centre.y, 720 - centre.y), 122.0f) << centre.y;
        }
        EXPECT_EQ(h.find("GuideDistance")->getBehaviour<ScreenText>()->text,
                  TargetGuide::distanceLabel(guide->distance()));
    }
    // No target left: the guide hides.
    h.scene()->destroy(ring);
    h.step(2);
    EXPECT_EQ(guide->target(), nullptr);
    EXPECT_FALSE(h.find("GuideArrow")->getBehaviour<ScreenImage>()->visible());
    EXPECT_FALSE(h.find("GuideDistance")->getBehaviour<ScreenText>()->isLive());
}

// Loads real level scenes and plays through their rings. The MenuPage values are static and
// outlive a test, so they are set before and put back after. GoogleTest builds a new fixture for
// each test, so the harness and the guide pointer are new each time.
class LevelGuide : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuPage::lvlscore = 0;
        MenuPage::planenumber = 1;
    }
    void TearDown() override {
        MenuPage::currentLevel = 1;
        MenuPage::lvlscore = 0;
    }
    // Sets the current level before loading, so the scene starts with the right one. Returns false
    // if the scene doesn't load or has no guide, which is why the tests wrap it in ASSERT_TRUE:
    // everything after uses the guide pointer unchecked.
    bool load(int level) {
        MenuPage::currentLevel = level;
        if (!h.loadScene("LEVEL" + std::to_string(level))) return false;
        h.step(2);
        guide = h.scene()->findBehaviour<TargetGuide>();
        return guide != nullptr;
    }
    std::string target() { return guide->target() ? guide->target()->name() : "<none>"; }
    // Takes a ring simply by destroying it and letting a frame pass. Nobody tells the guide which
    // ring went, so it has to notice the loss itself. The ring must exist when this is called.
    void take(const std::string& ring) {
        h.scene()->destroy(h.find(ring));
        h.step();
    }
    Harness h;
    TargetGuide* guide = nullptr;
};

TEST_F(LevelGuide, FollowsTheRouteOfTheLevelScene) {
    ASSERT_TRUE(load(4)) << h.lastError();
    EXPECT_EQ(target(), "Ring01");
    take("Ring01");
    EXPECT_EQ(target(), "Ring02");
    take("Ring03"); // ring 2 flown past, ring 3 taken
    EXPECT_EQ(target(), "Ring04") << "on along the route first";
    // Names have two digits, so a zero goes before 4 to 9 but not before 10. Once ring 10 is gone
    // no higher order stands, and the search starts over at ring 2.
    for (int i = 4; i <= 10; ++i)
        take("Ring" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    EXPECT_EQ(target(), "Ring02") << "then back to the ring missed";
    take("Ring02");
    EXPECT_EQ(target(), "<none>");
}

TEST_F(LevelGuide, ShowsTheRingInEveryView) {
    ASSERT_TRUE(load(2)) << h.lastError();
    auto* aircraft = h.scene()->findWithTag("Player")->getBehaviour<Aircraft>();
    ASSERT_NE(aircraft, nullptr);
    const std::size_t views = aircraft->AircraftCameras.size();
    // Also makes sure that the loop below has views to check and can't pass by doing nothing.
    ASSERT_GE(views, 3u);
    SceneObject* arrow = h.find("GuideArrow");
    // Each round checks the current view and then presses C for the next, so the count of cameras
    // is also the number of key presses.
    for (std::size_t v = 0; v < views; ++v) {
        SCOPED_TRACE("view " + std::to_string(aircraft->CurrentCameraIndex));
        h.step(3);
        ASSERT_EQ(target(), "Ring01");
        ASSERT_TRUE(arrow->getBehaviour<ScreenImage>()->visible());
        // Fetched again in each round, because the main camera may be another one after the view
        // has changed.
        const Camera* cam = Camera::main(h.context());
        const Vec3 s = cam->worldToScreenPoint(h.find("Ring01")->transform().position());
        const PixelRect r = arrow->getBehaviour<ScreenImage>()->screenRect();
        const Vec2 centre{r.x + 0.5f * r.width, r.y + 0.5f * r.height};
        if (guide->targetOnScreen()) {
            EXPECT_NEAR(centre.x, s.x, 1.0f);
        } else {
            // The direction from the centre of the 1280 x 720 screen to the projected ring. With a
            // negative z the ring is behind the camera and its projection comes out mirrored
            // through the centre, so both parts are turned round.
            Vec2 d{s.x - 640, s.y - 360};
            if (s.z < 0) d = {-d.x, -d.y};
            EXPECT_GT(Vec2::dot(d.normalized(), guide->pointing()), 0.98f);
        }
        h.tapKey(Key::C);
        h.step();
    }
}

TEST_F(LevelGuide, ATakenRingChimesOnItsOwnSourceBurstsAndShowsPlusHundred) {
    ASSERT_TRUE(load(2)) << h.lastError();
    SceneObject* plane = h.scene()->findWithTag("Player");
    auto* collector = plane->getBehaviour<Newcoincollection>();
    auto* wind = plane->getBehaviour<WindAudio>();
    ASSERT_NE(collector, nullptr);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(collector->chime(), nullptr);
    ASSERT_NE(collector->chime(), wind->Wind) << "not through the looping wind source";

    // Fast through ring 1: the wind would be loud and high by now.
    SceneObject* ring = h.find("Ring01");
    const Vec3 at = ring->transform().position();
    // Starts 6 m in front of the ring, turned the way it faces. At 45 m/s the aeroplane gets there
    // in about 0.13 s, so the ring is taken by really flying through it.
    plane->transform().setPositionAndRotation(at - ring->transform().forward() * 6.0f,
                                              ring->transform().rotation());
    plane->getBehaviour<RigidBody>()->setVelocity(ring->transform().forward() * 45.0f);
    // Stops at the first frame in which the ring counts, while the chime is still sounding and the
    // burst is still small. The limit of 30 frames keeps a miss from looping for ever; the
    // assertion after it reports one.
    for (int i = 0; i < 30 && LevelTargetmanager::TargetsFinished == 0; ++i)
        h.step();
    ASSERT_EQ(LevelTargetmanager::TargetsFinished, 1);
    EXPECT_EQ(collector->chime()->oneShotsPlaying(), 1);
    EXPECT_EQ(wind->Wind->oneShotsPlaying(), 0);
    EXPECT_FLOAT_EQ(collector->chime()->pitch, 1.0f);
    EXPECT_FLOAT_EQ(collector->chime()->volume, 1.0f);

    // The burst stands where the ring was, and grows.
    SceneObject* burst = nullptr;
    // Finds the burst by the start of its name, as rfind with position 0 matches only there.
    // Inactive objects don't count.
    for (SceneObject* r : h.scene()->roots())
        if (r->name().rfind("RingBurst", 0) == 0 && r->activeSelf()) burst = r;
    ASSERT_NE(burst, nullptr);
    EXPECT_LT(Vec3::distance(burst->transform().position(), at), 0.01f);
    // The size is noted before ten more frames, in which it must grow by more than 0.5.
    const float scale0 = burst->transform().lossyScale().x;
    h.step(10);
    EXPECT_GT(burst->transform().lossyScale().x, scale0 + 0.5f);

    // "+100" beside the counter, rising, then gone.
    auto* pop = h.find("ScorePop")->getBehaviour<ScreenText>();
    EXPECT_EQ(pop->text, "+100");
    const float y0 = pop->screenPoint().y;
    // Higher on the screen means a larger y, so the text must have risen by over 5 pixels while
    // staying no more than 40 below the counter.
    h.step(20);
    EXPECT_GT(pop->screenPoint().y, y0 + 5);
    EXPECT_GT(pop->screenPoint().y,
              h.find("TargetCounter")->getBehaviour<ScreenText>()->screenPoint().y - 40);
    // By now 90 frames have passed since the ring was taken. The text is emptied but its object
    // stays, so the pointer can still be read.
    h.step(60);
    EXPECT_EQ(pop->text, "");
    // Searches the scene again by name, because the earlier burst pointer may refer to an object
    // that is gone.
    bool burstLeft = false;
    for (SceneObject* r : h.scene()->roots())
        burstLeft |= r->name().rfind("RingBurst", 0) == 0 && r->activeSelf();
    EXPECT_FALSE(burstLeft) << "the burst removes itself";
}

} // namespace
} // namespace kestrel
