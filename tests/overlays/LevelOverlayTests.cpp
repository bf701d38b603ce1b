// The overlays of the real level scenes as a player meets them: the level-1 help card closed by its
// keys (after which the level can be paused), the pause page and the photo page worked by the keys as
// by their buttons, the photo page and the house-ad card keeping presses and keys from the level
// beneath, the "Stuck? RETRY" prompt, and the pictures laid out again when the screen changes size.
#include <cmath>
#include <filesystem>
#include <functional>

#include "OverlayTestSupport.h"
#include "controls/MobileControls.h"
#include "flight/ControlSurface.h"
#include "gamestate/LevelFail.h"
#include "overlays/PausePages.h"
#include "overlays/PhotoPageOpener.h"
#include "overlays/StuckPrompt.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/HostEngine.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/HouseAds.h"
#include "platform/services/Services.h"
#include "platform/ui/ScreenText.h"

namespace kestrel::test {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

/// A real level scene in the headless engine, at the given screen size.
struct Level {
    explicit Level(int level, int width = 1280, int height = 720) : h(sized(width, height)) {
        resetLevelState(level);
        MenuPage::planenumber = 1;
        const bool loaded = h.loadScene("level" + std::to_string(level));
        EXPECT_TRUE(loaded) << h.lastError();
        h.step(1, kFrame);
    }
    ~Level() { MenuPage::currentLevel = 2; }
    PausePages& page() { return *h.scene()->findBehaviour<PausePages>(); }
    PhotoPageOpener& photo() { return *h.scene()->findBehaviour<PhotoPageOpener>(); }
    StuckPrompt& stuck() { return *h.find("StuckPrompt")->getBehaviour<StuckPrompt>(); }
    SceneObject& plane() { return *h.scene()->findWithTag("Player"); }
    float upperPanelY() { return h.find("pauseup")->transform().position().y; }
    void tap(const std::string& name) {
        tapAt(h, centreOf(h, name));
        h.step(1, kFrame);
    }
    void closeHelp() {
        tap("HelpOk");
        ASSERT_EQ(h.find("HelpPopup"), nullptr);
    }
    Harness h;
};

/// One press of a key or gamepad button, as the player's finger gives it: down for a frame, then up.
struct Press {
    const char* label;
    std::function<void(Harness&, bool)> hold;
    void once(Harness& h) const {
        hold(h, true);
        h.step(1, kFrame);
        hold(h, false);
        h.step(1, kFrame);
    }
};

Press key(const char* label, Key k) {
    return {label, [k](Harness& h, bool down) { h.input().injectKey(k, down); }};
}
Press pad(const char* label, GamepadButton b) {
    return {label, [b](Harness& h, bool down) { h.setGamepadButton(b, down); }};
}

// --- Level 1's help card ----------------------------------------------------------------------------

TEST(LevelOneHelpCard, ItsKeysCloseItWithoutPausingAndThenThePageWorks) {
    for (const Press& p :
         {key("Enter", Key::Return), key("keypad Enter", Key::KeypadEnter), key("Space", Key::Space),
          key("Escape", Key::Escape), pad("gamepad A", GamepadButton::A)}) {
        SCOPED_TRACE(p.label);
        Level l(1);
        ASSERT_NE(l.h.find("HelpPopup"), nullptr);
        EXPECT_TRUE(l.page().lvlhelp);
        EXPECT_EQ(timeScale(l.h), 0.0f);
        p.once(l.h);
        EXPECT_EQ(l.h.find("HelpPopup"), nullptr) << "closed";
        EXPECT_EQ(timeScale(l.h), 1.0f);
        EXPECT_FALSE(l.page().lvlhelp) << "the pause page works again";
        EXPECT_FALSE(l.page().isOpen()) << "the key that closed the card did not also pause";
        l.h.stepSeconds(1.5f, kFrame);
        EXPECT_EQ(timeScale(l.h), 1.0f);

        key("Escape", Key::Escape).once(l.h);
        l.h.stepSeconds(1.1f, kFrame);
        EXPECT_TRUE(l.page().isOpen());
        EXPECT_EQ(timeScale(l.h), 0.0f) << "paused in level 1";
    }
}

TEST(LevelOneHelpCard, ClosedByItsButtonThePauseButtonPausesAndHomeLeaves) {
    Level l(1);
    useStandInScenes(l.h);
    l.tap("PausePageBtn");
    EXPECT_FALSE(l.page().isOpen()) << "the card holds the level";
    l.closeHelp();
    EXPECT_FALSE(l.page().lvlhelp);
    l.tap("PausePageBtn");
    l.h.stepSeconds(1.1f, kFrame);
    EXPECT_EQ(timeScale(l.h), 0.0f);
    l.tap("HomeBtn");
    EXPECT_EQ(l.h.scenes().currentName(), "Menu");
    EXPECT_EQ(timeScale(l.h), 1.0f);
}

// --- The pause page from its keys --------------------------------------------------------------------

// Each way of pausing and resuming gives the page the same timeline as its two buttons: the panels
// at the same heights and the same time scale, 0.5 s and 1.1 s after the press.
TEST(PausePages, ThePauseInputOpensAndClosesThePageExactlyAsItsButtonsDo) {
    struct Sample {
        float y, scale;
    };
    auto run = [](const std::function<void(Level&, bool)>& toggle) {
        Level l(2);
        std::vector<Sample> samples;
        for (bool opening : {true, false}) {
            toggle(l, opening);
            l.h.stepSeconds(0.5f, kFrame);
            samples.push_back({l.upperPanelY(), timeScale(l.h)});
            l.h.stepSeconds(0.6f, kFrame);
            samples.push_back({l.upperPanelY(), timeScale(l.h)});
        }
        return samples;
    };
    const std::vector<Sample> buttons = run([](Level& l, bool opening) {
        l.h.pressPointer(centreOf(l.h, opening ? "PausePageBtn" : "CloseBtn"));
        l.h.step(1, kFrame);
        l.h.releasePointer();
        l.h.step(1, kFrame);
    });
    ASSERT_LT(buttons[1].y, 0.8f) << "the buttons slid the panel in";
    ASSERT_EQ(buttons[1].scale, 0.0f);
    ASSERT_EQ(buttons[3].scale, 1.0f);
    for (const Press& p : {key("Escape (a phone's back key)", Key::Escape), key("P", Key::P),
                           pad("gamepad Start", GamepadButton::Start)}) {
        SCOPED_TRACE(p.label);
        const std::vector<Sample> keys = run([&p](Level& l, bool) {
            p.hold(l.h, true);
            l.h.step(1, kFrame);
            p.hold(l.h, false);
            l.h.step(1, kFrame);
        });
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_NEAR(keys[i].y, buttons[i].y, 1e-4f) << "sample " << i;
            EXPECT_EQ(keys[i].scale, buttons[i].scale) << "sample " << i;
        }
    }
}

// --- The photo page ---------------------------------------------------------------------------------

TEST(PhotoPage, ThePhotoKeyOpensAndClosesItAndEscapeClosesItWithoutPausing) {
    Level l(2);
    const auto shot = l.h.dataDir() / "KestrelScreenshot.jpg";
    for (const Press& open : {key("F12", Key::F12), pad("gamepad Back", GamepadButton::Back)}) {
        for (const Press& close : {open, key("Escape", Key::Escape)}) {
            SCOPED_TRACE(std::string(open.label) + " then " + close.label);
            std::filesystem::remove(shot);
            open.once(l.h);
            ASSERT_TRUE(l.photo().pageOpen());
            l.h.stepSeconds(1.4f, kFrame);
            EXPECT_TRUE(std::filesystem::exists(shot)) << "the page captured the screen";
            close.once(l.h);
            EXPECT_FALSE(l.photo().pageOpen());
            EXPECT_EQ(l.h.find("PhotoPage"), nullptr);
            EXPECT_FALSE(l.page().isOpen()) << "the Escape that closed the page did not pause";
            l.h.stepSeconds(1.2f, kFrame);
            EXPECT_EQ(timeScale(l.h), 1.0f);
        }
    }
    // Paused, the photo key does nothing: a frozen game would never reach the capture.
    key("Escape", Key::Escape).once(l.h);
    l.h.stepSeconds(1.2f, kFrame);
    key("F12", Key::F12).once(l.h);
    EXPECT_FALSE(l.photo().pageOpen());
}

// A press held on the open page where a control of the level lies beneath reaches nothing beneath
// it, and the page captures as it should; its own buttons still work.
TEST(PhotoPage, PressesOnThePageDoNotReachTheControlsBeneath) {
    for (const char* beneath : {"PausePageBtn", "SoundBtn", "UpKey", "PhotoBtn"}) {
        SCOPED_TRACE(beneath);
        Level l(2);
        const auto shot = l.h.dataDir() / "KestrelScreenshot.jpg";
        std::filesystem::remove(shot);
        ControlSurface* elevator = nullptr;
        for (ControlSurface* s : l.plane().getBehavioursInChildren<ControlSurface>())
            if (s->Controller.AxisName == "Pitch") elevator = s;
        ASSERT_NE(elevator, nullptr);
        const float volume = l.h.engine().audio().masterVolume();
        const Vec2 at = centreOf(l.h, beneath);
        l.tap("PhotoBtn");
        ASSERT_TRUE(l.photo().pageOpen());
        SceneObject* page = l.h.find("PhotoPage");

        l.h.pressPointer(at);
        for (int i = 0; i < 15; ++i) {
            l.h.step(1, kFrame);
            EXPECT_EQ(elevator->CurrentDeflection, 0.0f) << "frame " << i;
        }
        l.h.releasePointer();
        l.h.stepSeconds(1.0f, kFrame);
        EXPECT_FALSE(l.page().isOpen());
        EXPECT_EQ(timeScale(l.h), 1.0f);
        EXPECT_EQ(l.h.engine().audio().masterVolume(), volume) << "the sound was not toggled";
        EXPECT_EQ(l.h.find("PhotoPage"), page) << "the same page, still open";
        EXPECT_TRUE(std::filesystem::exists(shot)) << "and it captured the screen";
        l.tap("NextBtn");
        EXPECT_FALSE(l.photo().pageOpen()) << "its own next button closes it";
    }
}

// --- The house-ad card ------------------------------------------------------------------------------

TEST(HouseAdCard, TakesTheKeysOfTheLevelBeneathItWhileOpen) {
    Level l(2);
    HouseAdCard& card = l.h.engine().services().houseCard();
    card.show("interstitial", [] {});
    l.h.step(1, kFrame);
    for (const Press& p :
         {key("Escape", Key::Escape), key("P", Key::P), pad("gamepad Start", GamepadButton::Start),
          key("F12", Key::F12), pad("gamepad Back", GamepadButton::Back)}) {
        SCOPED_TRACE(p.label);
        p.once(l.h);
        l.h.stepSeconds(1.1f, kFrame);
        EXPECT_FALSE(l.page().isOpen());
        EXPECT_FALSE(l.photo().pageOpen());
        EXPECT_TRUE(card.isOpen());
    }
    card.close();
    key("Escape", Key::Escape).once(l.h);
    EXPECT_TRUE(l.page().isOpen()) << "once the card is closed the keys reach the level again";

    // Level 1's help card stays while an ad covers it.
    Level one(1);
    HouseAdCard& again = one.h.engine().services().houseCard();
    again.show("interstitial", [] {});
    key("Enter", Key::Return).once(one.h);
    EXPECT_NE(one.h.find("HelpPopup"), nullptr);
    again.close();
}

// --- Stuck on the ground ----------------------------------------------------------------------------

// The trainer put down in a pose and left: the prompt shows once it has lain still there for 5 s,
// never while it is upright on the runway, and not after a crash.
TEST(StuckPrompt, ShowsFiveSecondsAfterTheAeroplaneComesToRestOffTheRunwayOrOverturned) {
    struct Case {
        const char* label;
        Vec3 offset; // from the start place on the runway, m
        Vec3 euler;  // degrees
        bool crashed;
        bool stuck;
    };
    for (const Case c : {Case{"on its back on the runway", {0, 2.5f, 30}, {0, 0, 180}, false, true},
                         Case{"on its side on the runway", {0, 2.5f, 30}, {0, 0, 90}, false, true},
                         Case{"upright on the grass beside the runway", {45, 1, 0}, {0, 0, 0}, false, true},
                         Case{"upright on the runway", {0, 0.5f, 30}, {0, 0, 0}, false, false},
                         Case{"on its back after a crash", {0, 2.5f, 30}, {0, 0, 180}, true, false}}) {
        SCOPED_TRACE(c.label);
        Level l(1);
        l.closeHelp();
        SceneObject& plane = l.plane();
        auto* body = plane.getBehaviour<RigidBody>();
        plane.transform().setPositionAndRotation(plane.transform().position() + c.offset,
                                                 Quat::euler(c.euler));
        body->setVelocity(Vec3::zero());
        body->setAngularVelocity(Vec3::zero());
        if (c.crashed) plane.getBehaviourInChildren<LevelFail>()->levelFailBool = true;
        l.h.stepSeconds(4.5f, kFrame);
        EXPECT_FALSE(l.stuck().shown()) << "not before it has lain still for 5 s";
        double restedAt = -1;
        for (float t = 0; t < 6.0f && !l.stuck().shown(); t += kFrame) {
            if (restedAt < 0 && l.stuck().stuckTime > 0)
                restedAt = l.h.clock().timePrecise() - l.stuck().stuckTime;
            l.h.step(1, kFrame);
        }
        EXPECT_EQ(l.stuck().shown(), c.stuck);
        EXPECT_EQ(picture(l.h, "StuckPrompt")->enabled(), c.stuck);
        EXPECT_EQ(l.h.find("StuckLabel")->getBehaviour<ScreenText>()->enabled(), c.stuck)
            << "its label with it";
        if (c.stuck) {
            EXPECT_NEAR(l.h.clock().timePrecise() - restedAt, 5.0, 2 * kFrame);
            // Moving again hides it: picked up and dropped.
            plane.transform().setPosition(plane.transform().position() + Vec3{0, 30, 0});
            l.h.stepSeconds(0.7f, kFrame);
            EXPECT_FALSE(l.stuck().shown());
        }
    }
}

TEST(StuckPrompt, ItsButtonOrEnterRetriesTheLevelAsThePausePageDoes) {
    struct Case {
        const char* label;
        bool tap;
    };
    for (const Case c : {Case{"a tap on the prompt", true}, Case{"Enter", false}}) {
        SCOPED_TRACE(c.label);
        Level l(1);
        useStandInScenes(l.h);
        l.closeHelp();
        SceneObject& plane = l.plane();
        plane.transform().setPositionAndRotation(plane.transform().position() + Vec3{0, 2.5f, 30},
                                                 Quat::euler({0, 0, 180}));
        for (float t = 0; t < 12.0f && !l.stuck().shown(); t += kFrame)
            l.h.step(1, kFrame);
        ASSERT_TRUE(l.stuck().shown());
        MenuPage::lvlscore = 100;
        MenuPage::lvlcoins = 1.0f;
        // Paused, the prompt hides behind the page.
        key("Escape", Key::Escape).once(l.h);
        EXPECT_FALSE(l.stuck().shown());
        key("Escape", Key::Escape).once(l.h);
        EXPECT_TRUE(l.stuck().shown());
        if (c.tap)
            l.tap("StuckPrompt");
        else
            key("Enter", Key::Return).once(l.h);
        EXPECT_EQ(l.h.scenes().currentName(), "level1");
        EXPECT_NE(l.h.find("StandInlevel1"), nullptr) << "the level was loaded again";
        EXPECT_EQ(MenuPage::lvlscore, 0);
        EXPECT_EQ(MenuPage::lvlcoins, 0.0f);
        EXPECT_EQ(timeScale(l.h), 1.0f);
    }
}

// --- A change of screen size ------------------------------------------------------------------------

// After the window changes size, every picture of the level's HUD and top bar has the rectangle it
// would have had on a level started at the new size, none overlaps another, and the knob is on its rod.
TEST(LevelLayout, FollowsAChangeOfScreenSize) {
    struct Case {
        int fromW, fromH, toW, toH;
    };
    // On the screen while flying, and so never overlapping; then the pause panel's buttons, the prompt
    // and the knob, which lie over or beside the others.
    const std::vector<std::string> kFlying = {"AccelerationKey", "UpKey",    "LeftKey",       "RightKey",
                                              "BrakeKey",        "DownKey",  "CamerazoomKey", "GearRodKey",
                                              "PausePageBtn",    "PhotoBtn", "SoundBtn"};
    std::vector<std::string> all = kFlying;
    for (const char* name : {"GearBox", "StuckPrompt", "RetryBtn", "HomeBtn", "CloseBtn", "NextBtn", "Fb",
                             "LeftFan", "PhotoCover"})
        all.push_back(name);
    for (const Case c :
         {Case{1280, 720, 800, 600}, Case{1920, 1080, 1280, 720}, Case{800, 600, 1920, 1080}}) {
        SCOPED_TRACE(std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + " to " +
                     std::to_string(c.toW) + "x" + std::to_string(c.toH));
        Level fresh(2, c.toW, c.toH);
        Level resized(2, c.fromW, c.fromH);
        // The photo page open over both, in the resized level from before the change.
        for (Level* l : {&fresh, &resized})
            key("F12", Key::F12).once(l->h);
        auto* device = dynamic_cast<NullDevice*>(&resized.h.engine().renderer().device());
        ASSERT_NE(device, nullptr);
        device->resize(c.toW, c.toH);
        resized.h.step(2, kFrame);
        fresh.h.step(2, kFrame);
        for (const std::string& name : all) {
            const PixelRect a = picture(resized.h, name)->screenRect();
            const PixelRect b = picture(fresh.h, name)->screenRect();
            EXPECT_NEAR(a.x, b.x, 0.01f) << name;
            // The knob keeps its share of the way along the rod instead (checked below).
            if (name != "GearBox") {
                EXPECT_NEAR(a.y, b.y, 0.01f) << name;
            }
            EXPECT_EQ(a.width, b.width) << name;
            EXPECT_EQ(a.height, b.height) << name;
        }
        std::vector<std::pair<std::string, PixelRect>> seen;
        for (const std::string& name : kFlying) {
            const PixelRect r = picture(resized.h, name)->screenRect();
            EXPECT_GE(r.x, 0.0f) << name;
            EXPECT_GE(r.y, 0.0f) << name;
            EXPECT_LE(r.x + r.width, static_cast<float>(c.toW)) << name;
            EXPECT_LE(r.y + r.height, static_cast<float>(c.toH)) << name;
            for (const auto& [other, o] : seen) {
                const bool apart = r.x >= o.x + o.width || o.x >= r.x + r.width || r.y >= o.y + o.height ||
                                   o.y >= r.y + r.height;
                EXPECT_TRUE(apart) << name << " overlaps " << other;
            }
            seen.emplace_back(name, r);
        }
        const PixelRect rod = picture(resized.h, "GearRodKey")->screenRect();
        const PixelRect knob = picture(resized.h, "GearBox")->screenRect();
        EXPECT_GE(knob.x, rod.x);
        EXPECT_LE(knob.x + knob.width, rod.x + rod.width);
        EXPECT_GE(knob.y, rod.y);
        EXPECT_LE(knob.y + knob.height, rod.y + rod.height);
        // Over its whole travel.
        const MobileControls* lever = resized.h.scene()->findBehaviour<MobileControls>();
        EXPECT_GE(lever->bottomBoundary, rod.y);
        EXPECT_LE(lever->topBoundary + knob.height, rod.y + rod.height);
    }
}

} // namespace
} // namespace kestrel::test
