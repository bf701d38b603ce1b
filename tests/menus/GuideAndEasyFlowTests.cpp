// A new player's first flights end to end, headless, through the real menus and level 1: Easy
// controls switched on (on the flat settings page, on the level-1 help card, and on the
// three-dimensional menu's settings page), then the trainer flown by a scripted pointer on the
// on-screen buttons alone, one button at a time as a mouse can: it presses the throttle, the camera
// button (for the view from behind the aeroplane) and up, and then only the arrow buttons towards
// the target guide. One flight misses the first ring on purpose and must find it again by the guide.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "controls/EasyControls.h"
#include "gamestate/LevelTargetmanager.h"
#include "menus/EasyControlsToggle.h"
#include "menus/MenuStyle.h"
#include "overlays/TargetGuide.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/services/Services.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// A player in front of the game who taps what the camera shows (the 3-D menu buttons) and the
/// screen pictures where they are drawn.
class Player {
  public:
    Harness h;
    std::string scene() { return lower(h.scenes().currentName()); }

    void startGame() {
        h.scenes().loadIndex(0);
        h.step(1, 0.0f);
        ASSERT_TRUE(waitForScene("Menu", 2.0f));
    }
    bool waitForScene(const std::string& name, float maxSeconds = 3.0f) {
        for (float t = 0; scene() != lower(name); t += kFrame) {
            if (t > maxSeconds) {
                ADD_FAILURE() << "still in " << h.scenes().currentName() << " waiting for " << name;
                return false;
            }
            h.step(1, kFrame);
        }
        return true;
    }
    /// Taps a 3-D button once it stands still where a tap reaches it.
    void press(const std::string& name) {
        std::optional<Vec2> last;
        for (float t = 0; t < 8.0f; t += kFrame) {
            const std::optional<Vec2> at = pressableAt(name);
            if (at && last && Vec2::distance(*at, *last) < 0.5f) {
                tapAt(*at);
                return;
            }
            last = at;
            h.step(1, kFrame);
        }
        ADD_FAILURE() << name << " never came to rest where it can be pressed";
    }
    /// Taps the middle of a screen picture.
    void tapPicture(const std::string& name) {
        SceneObject* o = h.find(name);
        ASSERT_NE(o, nullptr) << name;
        const PixelRect r = o->getBehaviour<ScreenImage>()->screenRect();
        tapAt({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
    }
    void closeAd() {
        HouseAdCard& card = h.engine().services().houseCard();
        if (!card.isOpen()) return;
        const Screen& s = h.context().screen;
        const PixelRect r =
            HouseAdCard::closeRect(static_cast<float>(s.width()), static_cast<float>(s.height()));
        tapAt({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
    }
    std::string worldText(const std::string& name) {
        SceneObject* o = h.find(name);
        auto* t = o ? o->getBehaviour<WorldText>() : nullptr;
        return t ? t->text : "<no text " + name + ">";
    }
    void tapAt(Vec2 p) {
        h.pressPointer(p);
        h.step(1, kFrame);
        h.releasePointer();
        h.step(1, kFrame);
    }

    /// Through the title and level pages into level 1 with the trainer.
    void intoLevelOne() {
        press("playbtn");
        ASSERT_TRUE(waitForScene("Selectlevel"));
        press("level1");
        ASSERT_TRUE(waitForScene("TruckSelection"));
        press("flightupg1");
        ASSERT_TRUE(waitForScene("LEVEL1"));
    }

  private:
    std::optional<Vec2> pressableAt(const std::string& name) {
        SceneObject* o = h.find(name);
        const Camera* cam = Camera::main(h.context());
        if (!o || !cam) return std::nullopt;
        const Vec3 p = cam->worldToScreenPoint(o->transform().position());
        const auto hit = h.engine().physics().raycast(cam->screenPointToRay({p.x, p.y}));
        if (p.z <= 0 || !hit || !hit->collider || &hit->collider->object() != o) return std::nullopt;
        return Vec2{p.x, p.y};
    }
};

/// Flies level 1 with the mouse on the HUD buttons, one at a time: the throttle and the camera button
/// (for the view from behind), up for the climb, then only the arrows towards the guide's arrow. What it
/// sees: the guide, the horizon's tilt and the nose against it (it lets go of an arrow once the bank or the
/// nose is steep enough), and the height on the HUD for the climb-out.
class ButtonPilot {
  public:
    explicit ButtonPilot(Harness& h) : h_(h) {}
    /// Before the first ring, hold RIGHT for this many seconds once it is nearer than 250 m.
    float swerveSeconds = 0.0f;
    bool swerved = false;
    /// The first ring was flown past untaken, and the guide then pointed at it from off the screen.
    bool missedFirstRing = false;
    bool guideShowedItBehind = false;
    std::string log;

    /// One frame of the player's hand.
    void frame() {
        Scene* scene = h_.scene();
        SceneObject* plane = scene ? scene->findWithTag("Player") : nullptr;
        auto* guide = scene ? scene->findBehaviour<TargetGuide>() : nullptr;
        if (!plane || !guide) return hold("");
        t_ += kFrame;
        const Transform& tr = plane->transform();
        const float speed = plane->getBehaviour<RigidBody>()->velocity().length();
        const float bank = std::atan2(-tr.right().y, tr.up().y) * 57.29578f;
        const float pitch = std::asin(std::clamp(tr.forward().y, -1.0f, 1.0f)) * 57.29578f;
        const float height = tr.position().y;
        const float climb = plane->getBehaviour<RigidBody>()->velocity().y; // the HUD's climb rate
        // KESTREL_PILOT_TRACE=1: the flight every two seconds on standard error.
        if (std::getenv("KESTREL_PILOT_TRACE") && std::fmod(t_, 2.0f) < kFrame)
            std::fprintf(
                stderr,
                "t %5.1f pos %6.0f %4.0f %6.0f v %4.1f bank %5.1f pitch %5.1f held %s target %s %.0f m %s\n",
                t_, tr.position().x, height, tr.position().z, speed, bank, pitch, held_.c_str(),
                guide->target() ? guide->target()->name().c_str() : "-", guide->distance(),
                guide->targetOnScreen() ? "on" : "off");
        if (!engineOn_) { // the propeller button, once
            engineOn_ = true;
            return hold("AccelerationKey");
        }
        if (!chaseView_) { // the camera button, once: from the cockpit to the view from behind
            if (held_ == "CamerazoomKey") chaseView_ = true;
            return hold(held_.empty() ? "CamerazoomKey" : "");
        }
        if (!climbedOut_) {
            climbedOut_ = height > 30.0f;
            // Up once the aeroplane rolls fast enough, the nose no higher than 10 degrees, until it is
            // well clear of the runway.
            return hold(speed > 28.0f && pitch < 10.0f && !climbedOut_ ? "UpKey" : "");
        }
        trackFirstRing(*guide);
        if (swerveSeconds > 0.0f && !swerved && guide->target() && guide->target()->name() == "Ring01" &&
            guide->distance() < 250.0f) {
            swerved = true;
            swerveUntil_ = t_ + swerveSeconds;
        }
        if (t_ < swerveUntil_) return hold(bank < 30.0f ? "RightKey" : "");
        if (!guide->target()) return hold("");

        const Vec2 d = guide->pointing();
        const ScreenImage* arrow = h_.find("GuideArrow")->getBehaviour<ScreenImage>();
        const PixelRect r = arrow->screenRect();
        // The bank it wants: towards the ring under the arrow by how far it is off the horizon
        // straight ahead of the aeroplane, or steeply the way the arrow points from the edge.
        float wantBank = 0.0f;
        float dy = 0.0f;
        const bool onScreen = guide->targetOnScreen();
        if (onScreen) {
            const Vec3 flat = Vec3{tr.forward().x, 0.0f, tr.forward().z}.normalized();
            // (as far ahead as the guide says the ring is, so the camera's height above the aeroplane
            // does not lift it)
            const Vec3 aim =
                Camera::main(h_.context())
                    ->worldToScreenPoint(tr.position() + flat * std::max(guide->distance(), 50.0f));
            const float dx = r.x + 0.5f * r.width - aim.x;
            dy = r.y + 0.5f * r.height - guide->aboveTarget - aim.y;
            wantBank = std::clamp(0.12f * dx, -40.0f, 40.0f);
            extending_ = false;
        } else {
            // Out of sight and near (just flown past): out straight first, then turn back, the way
            // the arrow leans and, once turning, on the same way round while it points behind.
            if (guide->distance() < 600.0f) extending_ = true;
            if (guide->distance() > 900.0f) extending_ = false;
            if (std::fabs(d.x) > 0.3f) turnRight_ = d.x > 0;
            if (!extending_) wantBank = turnRight_ ? 40.0f : -40.0f;
        }
        std::string want;
        if (!onScreen && height < 50.0f && pitch < 8.0f) {
            want = "UpKey"; // looking for a ring out of sight: first up, clear of the hills
        } else if (bank < wantBank - 6.0f) {
            want = "RightKey";
        } else if (bank > wantBank + 6.0f) {
            want = "LeftKey";
        } else if (onScreen) {
            // Up or down by how far the ring is above or below the horizon ahead, with an eye on the
            // HUD's climb rate so as not to overshoot; the nose kept within 12 degrees up, 8 down.
            const float wantClimb = std::clamp(0.1f * dy, -5.0f, 5.0f);
            if (climb < wantClimb - 1.0f && pitch < 12.0f)
                want = "UpKey";
            else if (climb > wantClimb + 1.0f && pitch > -8.0f)
                want = "DownKey";
        } else if (!onScreen && std::fabs(d.y) > 0.9f && d.y > 0 && pitch < 12.0f) {
            want = "UpKey";
        }
        // And an eye on the airspeed: no pulling while slow.
        if (want == "UpKey" && speed < 36.0f) want.clear();
        hold(want);
    }
    void release() { hold(""); }

  private:
    void trackFirstRing(const TargetGuide& guide) {
        if (!guide.target() || guide.target()->name() != "Ring01") return;
        const float dist = guide.distance();
        closest_ = std::min(closest_, dist);
        if (!missedFirstRing && closest_ < 120.0f && dist > closest_ + 60.0f &&
            LevelTargetmanager::TargetsFinished == 0)
            missedFirstRing = true;
        if (missedFirstRing && !guide.targetOnScreen()) guideShowedItBehind = true;
    }
    /// Holds the mouse on a picture (none: lets go). A change lets go first, for one frame.
    void hold(const std::string& name) {
        if (name == held_) return;
        if (!held_.empty()) {
            h_.releasePointer();
            held_.clear();
            return;
        }
        SceneObject* o = h_.find(name);
        if (!o) return;
        const PixelRect r = o->getBehaviour<ScreenImage>()->screenRect();
        h_.pressPointer({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
        held_ = name;
    }

    Harness& h_;
    std::string held_;
    float t_ = 0.0f;
    bool engineOn_ = false;
    bool chaseView_ = false;
    bool climbedOut_ = false;
    float swerveUntil_ = -1.0f;
    bool extending_ = false;
    bool turnRight_ = true;
    float closest_ = 1e9f;
};

/// Lets the pilot fly until a result screen loads or `seconds` of game time pass.
void flyWith(Player& player, ButtonPilot& pilot, float seconds) {
    for (float t = 0; t < seconds && lower(player.h.scenes().currentName()) == "level1"; t += kFrame) {
        pilot.frame();
        player.h.step(1, kFrame);
    }
    pilot.release();
}

class GuideAndEasyFlow : public ::testing::Test {
  protected:
    void SetUp() override { resetGameState(); }
    void TearDown() override { resetGameState(); }
};

TEST_F(GuideAndEasyFlow, EasyControlsFromTheHelpCardThenLevelOneWonOnTheButtonsAlone) {
    Player player;
    player.startGame();
    player.intoLevelOne();
    EXPECT_EQ(player.h.clock().timeScale(), 0.0f) << "level 1 waits behind its help card";
    auto* label = player.h.find("EasyLabel")->getBehaviour<ScreenText>();
    EXPECT_EQ(label->text, "EASY CONTROLS: OFF");
    player.tapPicture("EasyToggle");
    EXPECT_EQ(label->text, "EASY CONTROLS: ON");
    EXPECT_EQ(player.h.context().prefs->getInt(easycontrols::kKey), 1) << "saved";
    player.tapPicture("HelpOk");
    EXPECT_EQ(player.h.clock().timeScale(), 1.0f);

    ButtonPilot pilot(player.h);
    flyWith(player, pilot, 400.0f);
    ASSERT_TRUE(player.waitForScene("LevelComplete", 1.0f))
        << LevelTargetmanager::TargetsFinished << " rings taken; in " << player.h.scenes().currentName();
    EXPECT_EQ(MenuPage::lvlscore, 200);
}

TEST_F(GuideAndEasyFlow, RingMissedOnPurposeIsFoundAgainByTheGuide) {
    Player player;
    player.startGame();
    // Easy controls from the flat settings page; the help card then shows them on.
    player.press("settingsbtn");
    ASSERT_TRUE(player.waitForScene("Settings"));
    player.closeAd();
    EXPECT_EQ(player.worldText("easybtn/Label"), "EASY CONTROLS: OFF");
    player.press("easybtn");
    EXPECT_EQ(player.worldText("easybtn/Label"), "EASY CONTROLS: ON");
    player.press("homebtn");
    ASSERT_TRUE(player.waitForScene("Menu"));
    player.intoLevelOne();
    EXPECT_EQ(player.h.find("EasyLabel")->getBehaviour<ScreenText>()->text, "EASY CONTROLS: ON");
    player.tapPicture("HelpOk");

    ButtonPilot pilot(player.h);
    pilot.swerveSeconds = 3.0f;
    flyWith(player, pilot, 500.0f);
    EXPECT_TRUE(pilot.swerved);
    EXPECT_TRUE(pilot.missedFirstRing) << "the swerve should have taken it past ring 1";
    EXPECT_TRUE(pilot.guideShowedItBehind);
    ASSERT_TRUE(player.waitForScene("LevelComplete", 1.0f))
        << LevelTargetmanager::TargetsFinished << " rings taken; in " << player.h.scenes().currentName();
}

TEST_F(GuideAndEasyFlow, TheThreeDimensionalSettingsPageSwitchesEasyControls) {
    Player player;
    player.h.context().prefs->setInt(menustyle::kKey, 1);
    player.startGame();
    ASSERT_TRUE(player.waitForScene("Menu3D"));
    player.press("StartBtn");
    player.press("SettingsBtn");
    EXPECT_EQ(player.worldText("SettingsPage/EasyBtn/Label"), "EASY CONTROLS: OFF");
    player.press("EasyBtn");
    EXPECT_EQ(player.worldText("SettingsPage/EasyBtn/Label"), "EASY CONTROLS: ON");
    EXPECT_TRUE(easycontrols::on(player.h.context()));
    player.press("EasyBtn");
    EXPECT_EQ(player.worldText("SettingsPage/EasyBtn/Label"), "EASY CONTROLS: OFF");
    EXPECT_FALSE(easycontrols::on(player.h.context()));
}

} // namespace
} // namespace kestrel::test
