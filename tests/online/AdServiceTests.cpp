// The ad service: the routing of placements across network A, network B and the video service
// (scripted providers), the start-up timeline, the first-run marker, the house ads' card, ads off and
// the service settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "online/GSConfig.h"
#include "online/GameConfigs.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AddressOpener.h"
#include "platform/services/Services.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"
#include "testsupport/Harness.h"

namespace kestrel::test {
namespace {

// What the scripted services were asked to do, in order ("A request", "B create", "video show", ...).
struct Script {
    std::vector<std::string> calls;
    bool aReady = false;
    bool videoReady = false;
    size_t count(const std::string& what) const { return std::count(calls.begin(), calls.end(), what); }
};

class ScriptedA final : public InterstitialNetworkA {
  public:
    explicit ScriptedA(Script& s) : s_(s) {}
    void request(const std::string& unit) override { s_.calls.push_back("A request " + unit); }
    bool isReady() const override { return s_.aReady; }
    void display() override { s_.calls.push_back("A display"); }

  private:
    Script& s_;
};

class ScriptedAd final : public NetworkBAd {
  public:
    explicit ScriptedAd(Script& s) : s_(s) {}
    void load(NetworkBCallbacks cb) override {
        callbacks = std::move(cb);
        s_.calls.push_back("B load");
    }
    bool isValid() const override { return !released; }
    void show() override { s_.calls.push_back("B show"); }
    void release() override {
        released = true;
        s_.calls.push_back("B release");
    }
    NetworkBCallbacks callbacks;
    bool released = false;

  private:
    Script& s_;
};

class ScriptedB final : public InterstitialNetworkB {
  public:
    explicit ScriptedB(Script& s) : s_(s) {}
    bool initialised() const override { return initialised_; }
    void initialise() override {
        initialised_ = true;
        s_.calls.push_back("B initialise");
    }
    std::shared_ptr<NetworkBAd> createAd(const std::string& placement) override {
        s_.calls.push_back("B create " + placement);
        ads.push_back(std::make_shared<ScriptedAd>(s_));
        return ads.back();
    }
    std::vector<std::shared_ptr<ScriptedAd>> ads;

  private:
    Script& s_;
    bool initialised_ = false;
};

class ScriptedVideo final : public VideoAds {
  public:
    explicit ScriptedVideo(Script& s) : s_(s) {}
    bool isReady(const std::string&) const override { return s_.videoReady; }
    bool show(const std::string& placement) override {
        s_.calls.push_back("video show " + placement);
        return true;
    }

  private:
    Script& s_;
};

const char* kStartup = R"({"objects": [{"name": "GameConfigs", "behaviours": [{"type": "GameConfigs"}]}]})";

// An engine whose services are scripted, with the ad service loaded and its start-up requests made.
struct Rig {
    Script script; // outlives the engine, whose services use it to the end
    Harness h;
    ScriptedB* b = nullptr;

    Rig() {
        Services& s = h.engine().services();
        s.setAdsEnabled(true);
        s.setNetworkA(std::make_unique<ScriptedA>(script));
        auto nb = std::make_unique<ScriptedB>(script);
        b = nb.get();
        s.setNetworkB(std::move(nb));
        s.setVideo(std::make_unique<ScriptedVideo>(script));
        // The menu the ad service moves on to.
        const auto menu = h.dataDir() / "Menu.json";
        std::ofstream(menu) << R"({"objects": [{"name": "TitlePage"}]})";
        h.scenes().setBuildList({{"Menu", menu.string()}});
    }
    GameConfigs& ads() { return *GameConfigs::mee; }
    void start() {
        ASSERT_TRUE(h.loadSceneJson(kStartup)) << h.lastError();
        h.step(15, 0.02f); // past the 0.2 s requests
        script.calls.clear();
    }
    void markLoaded() { b->ads.back()->callbacks.loaded(); }
};

TEST(GameConfigs, StartUpRequestsAdsAndMovesOnToTheMenuKeepingItsObject) {
    Rig r;
    EXPECT_FALSE(r.h.context().prefs->hasKey("isFirstTime"));
    ASSERT_TRUE(r.h.loadSceneJson(kStartup));
    EXPECT_EQ(r.script.calls, std::vector<std::string>{"B initialise"});
    r.h.step(9, 0.02f);
    EXPECT_EQ(r.h.context().prefs->getInt("isFirstTime"), 1);
    EXPECT_EQ(r.script.calls.size(), 1u) << "nothing asked for before 0.2 s";
    r.h.step(2, 0.02f);
    const std::vector<std::string> requests{"B initialise", "A request kestrel-a-interstitial-0001",
                                            "B create kestrel-b-interstitial-0001", "B load"};
    EXPECT_EQ(r.script.calls, requests);
    r.h.step(39, 0.02f);
    EXPECT_EQ(r.h.scenes().currentName(), "Test");
    r.h.step(2, 0.02f);
    EXPECT_EQ(r.h.scenes().currentName(), "Menu");
    ASSERT_NE(GameConfigs::mee, nullptr);
    EXPECT_NE(r.h.find("GameConfigs"), nullptr) << "kept across the load";
    EXPECT_EQ(GSConfig::LB_1, "kestrel-leaderboard-total-score");
    EXPECT_EQ(GSConfig::ACH_10, "kestrel-achievement-level-10");
}

TEST(GameConfigs, ALaterRunLeavesTheFirstRunMarkerAlone) {
    Rig r;
    r.h.context().prefs->setInt("isFirstTime", 7);
    r.start();
    EXPECT_EQ(r.h.context().prefs->getInt("isFirstTime"), 7);
}

TEST(GameConfigs, PauseWithNetworkAReadyShowsItAndRequestsAnotherHalfASecondLater) {
    Rig r;
    r.start();
    r.script.aReady = true;
    r.ads().ShowAd("pause");
    EXPECT_EQ(r.script.calls, std::vector<std::string>{"A display"});
    r.h.step(24, 0.02f);
    EXPECT_EQ(r.script.calls.size(), 1u);
    r.h.step(2, 0.02f);
    EXPECT_EQ(r.script.calls,
              (std::vector<std::string>{"A display", "A request kestrel-a-interstitial-0001"}));
    r.h.step(30, 0.02f);
    EXPECT_EQ(r.script.calls.size(), 2u) << "network B untouched";
}

TEST(GameConfigs, LevelFailWithNothingReadyPollsForAVideoAndReloadsBothNetworks) {
    Rig r;
    r.start();
    r.b->ads.back()->release(); // network B has no valid ad
    r.script.calls.clear();
    r.ads().ShowAd("levelfail");
    r.h.step(14, 0.02f); // 0.28 s
    EXPECT_TRUE(r.script.calls.empty());
    r.h.step(2, 0.02f);
    EXPECT_EQ(r.script.calls, (std::vector<std::string>{"B create kestrel-b-interstitial-0001", "B load"}));
    r.h.step(10, 0.02f);
    EXPECT_EQ(r.script.count("A request kestrel-a-interstitial-0001"), 1u);
    // The video shows on the first poll after it becomes ready, whenever that is.
    r.h.step(100, 0.02f);
    EXPECT_EQ(r.script.count("video show video"), 0u);
    r.script.videoReady = true;
    r.h.step(13, 0.02f);
    EXPECT_EQ(r.script.count("video show video"), 1u);
    r.h.step(50, 0.02f);
    EXPECT_EQ(r.script.count("video show video"), 1u) << "the sequence ends after showing";
}

TEST(GameConfigs, TwoVideoSequencesEachShowAVideo) {
    Rig r;
    r.start();
    r.b->ads.back()->release();
    r.ads().ShowAd("menu");
    r.h.step(5, 0.02f);
    r.ads().ShowAd("menu");
    r.h.step(20, 0.02f);
    r.script.videoReady = true;
    r.h.step(15, 0.02f);
    EXPECT_EQ(r.script.count("video show video"), 2u);
}

TEST(GameConfigs, NetworkBShowsOnlyALoadedAdAndItsCloseReleasesIt) {
    struct Case {
        const char* placement;
        bool loaded;
        bool shown;
    };
    for (const Case c : {Case{"busselection", false, false}, Case{"busselection", true, true},
                         Case{"menu", true, true}, Case{"levelselection", true, true}}) {
        SCOPED_TRACE(std::string(c.placement) + (c.loaded ? " loaded" : " not loaded"));
        Rig r;
        r.start();
        if (c.loaded) r.markLoaded();
        EXPECT_EQ(r.ads().isLoaded, c.loaded);
        r.ads().ShowAd(c.placement);
        EXPECT_EQ(r.script.count("B show"), c.shown ? 1u : 0u);
        EXPECT_EQ(r.script.count("video show video"), 0u);
        EXPECT_FALSE(r.ads().isLoaded);
        const size_t made = r.b->ads.size();
        r.h.step(14, 0.02f);
        EXPECT_EQ(r.b->ads.size(), made);
        r.h.step(2, 0.02f);
        EXPECT_EQ(r.b->ads.size(), made + 1) << "a new ad object 0.3 s later";
    }
    // Closing the shown ad releases the ad object held then.
    Rig r;
    r.start();
    r.markLoaded();
    r.ads().ShowAd("menu");
    auto shown = r.b->ads.back();
    shown->callbacks.impression();
    shown->callbacks.closed();
    shown->callbacks.activityDestroyed();
    EXPECT_TRUE(r.ads().didClose);
    EXPECT_TRUE(shown->released);
    EXPECT_EQ(r.ads().interstitialAd, nullptr);
    EXPECT_TRUE(r.h.log().contains("Interstitial ad logged impression."));
    EXPECT_TRUE(r.h.log().contains("Interstitial ad did close."));
    EXPECT_FALSE(r.h.log().contains("Interstitial activity destroyed without being closed first."));
    shown->callbacks.failedToLoad("no fill");
    EXPECT_TRUE(r.h.log().contains("Interstitial ad failed to load with error: no fill"));
}

TEST(GameConfigs, LevelSelectionPrefersAReadyVideo) {
    Rig r;
    r.start();
    r.markLoaded();
    r.script.videoReady = true;
    r.ads().ShowAd("levelselection");
    r.h.step(30, 0.02f);
    EXPECT_EQ(r.script.calls, std::vector<std::string>{"video show video"}) << "no network B, no reload";
}

TEST(GameConfigs, WithAdsOffNothingIsAskedForButTheMenuStillLoads) {
    Rig r;
    r.h.engine().services().setAdsEnabled(false);
    ASSERT_TRUE(r.h.loadSceneJson(kStartup));
    r.h.step(60, 0.02f);
    r.ads().ShowAd("levelfail");
    r.h.step(60, 0.02f);
    EXPECT_EQ(r.h.scenes().currentName(), "Menu");
    EXPECT_EQ(r.h.engine().services().houseCard().isOpen(), false);
}

TEST(GameConfigs, MoreGamesOpensOnlyTheStorePageOfTheSettings) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kStartup));
    GameConfigs::mee->ShowMoreGames();
    const auto& opened = h.engine().addresses().opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], h.engine().services().settings().storePageAddress);
}

// --- The house ads ----------------------------------------------------------------------------------

TEST(HouseAds, AnInterstitialLoadsAfterTheDelayShowsACardAndClosesOnItsButton) {
    Harness h;
    Services& s = h.engine().services();
    s.setAdsEnabled(true);
    ASSERT_TRUE(h.loadSceneJson(kStartup));
    h.step(15, 0.02f);
    EXPECT_FALSE(GameConfigs::mee->isLoaded);
    h.stepSeconds(s.settings().houseAdLoadSeconds + 0.1f);
    ASSERT_TRUE(GameConfigs::mee->isLoaded);
    s.pump(s.settings().houseAdGapSeconds); // no house ad before the first gap of play
    GameConfigs::mee->ShowAd("levelcomplete");
    EXPECT_TRUE(s.houseCard().isOpen());
    EXPECT_NE(h.find("HouseAd"), nullptr);
    // The line under the picture is the one the service settings give.
    const SceneObject* caption = h.find("HouseAdCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getBehaviour<ScreenText>()->text, s.settings().houseAdCaption);
    const PixelRect close = HouseAdCard::closeRect(1280, 720);
    h.pressPointer({close.x + 1, close.y + 1});
    h.step();
    h.releasePointer();
    h.step();
    EXPECT_FALSE(s.houseCard().isOpen());
    EXPECT_EQ(h.find("HouseAd"), nullptr);
    EXPECT_TRUE(GameConfigs::mee->didClose);
    EXPECT_TRUE(h.log().contains("Interstitial ad did close."));
}

TEST(HouseAds, AVideoIsReadyAfterTheDelayAndAgainAfterItCloses) {
    HouseAdCard card;
    HouseVideoAds video(card, 1.0f);
    EXPECT_FALSE(video.isReady("video"));
    video.pump(1.0f);
    ASSERT_TRUE(video.isReady("video"));
    EXPECT_TRUE(video.show("video"));
    EXPECT_TRUE(card.isOpen());
    EXPECT_FALSE(video.isReady("video"));
    video.pump(5.0f);
    EXPECT_FALSE(video.isReady("video")) << "not while showing";
    card.close();
    video.pump(0.5f);
    EXPECT_FALSE(video.isReady("video"));
    video.pump(0.5f);
    EXPECT_TRUE(video.isReady("video"));
}

// A session of ad moments: a house ad opens at most once every 90 s of running game (none in the
// first 90 s), never on the retry after a retry that showed one, and a poll still waiting for an ad
// when play goes on opens no card over the flight.
TEST(HouseAds, ShowAtMostOnceAGapAndNeverOnTwoRetriesInARow) {
    Harness h;
    Services& s = h.engine().services();
    s.setAdsEnabled(true);
    ASSERT_FLOAT_EQ(s.settings().houseAdGapSeconds, 90.0f) << "the committed default";
    ASSERT_TRUE(h.loadSceneJson(kStartup)) << h.lastError();
    HouseAdCard& card = s.houseCard();
    struct Step {
        float playSecondsBefore; // running game since the previous step, no ad moment in it
        const char* moment;
        bool opens;
    };
    const Step session[] = {
        {5, "menu", false},           // Settings at once: still in the first 90 s
        {95, "menu", true},           // Settings again, 100 s in
        {30, "levelcomplete", false}, // Next, 30 s after the last ad
        {70, "levelfail", true},      // a retry 101 s after the last ad
        {100, "levelfail", false},    // the next retry: none, though the gap has passed
        {5, "levelfail", true},       // and the one after that may again
        {40, "pause", false},         {60, "pause", true},
    };
    for (const Step& step : session) {
        SCOPED_TRACE(std::string(step.moment) + " after " + std::to_string(step.playSecondsBefore) + " s");
        for (int frame = 0; frame < static_cast<int>(step.playSecondsBefore * 10.0f); ++frame) {
            h.step(1, 0.1f);
            ASSERT_FALSE(card.isOpen()) << "no card opens between the ad moments";
        }
        GameConfigs::mee->ShowAd(step.moment);
        bool opened = card.isOpen();
        for (int i = 0; i < 10 && !opened; ++i) {
            h.step(1, 0.1f);
            opened = card.isOpen();
        }
        EXPECT_EQ(opened, step.opens);
        card.close();
        h.step(1, 0.1f);
    }
}

// What the game beneath the card sees: presses the engine delivers (3-D colliders and pictures that
// take presses) and the pointer read directly, as the on-screen buttons do.
class PointerNotes : public Behaviour {
  public:
    int pressed = 0, downs = 0, heldFrames = 0;
    bool showsCard = false; // the first press opens the card, as a button asking for an ad does
    void onPressed() override { ++pressed; }
    void onFrame() override {
        const Input& in = context().input;
        if (in.pointerDown() && showsCard) {
            showsCard = false;
            context().services.houseCard().show("video", {});
        }
        downs += in.pointerDown() ? 1 : 0;
        heldFrames += in.pointerHeld() || !in.touches().empty() ? 1 : 0;
    }
};
KESTREL_BEHAVIOUR(PointerNotes, "PointerNotes",
                  [](auto& t) { t.field("showsCard", &PointerNotes::showsCard); });

TEST(HouseAds, TheCardTakesEveryPressWhileItIsShown) {
    // A 3-D button straight ahead, a picture that takes presses under the card's close button, and
    // a reader of the pointer after the object whose press opens the card.
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "behaviours": [{"type": "Camera"}]},
      {"name": "Opener", "behaviours": [{"type": "PointerNotes", "showsCard": true}]},
      {"name": "Crate", "position": [0, 0, 5], "behaviours": [{"type": "BoxCollider"}, {"type": "PointerNotes"}]},
      {"name": "Corner", "position": [0.95, 0.93, 5], "behaviours": [{"type": "ScreenImage", "takesPresses": true,
        "pixelInset": {"x": -40, "y": -40, "width": 80, "height": 80}}, {"type": "PointerNotes"}]}]})"))
        << h.lastError();
    HouseAdCard& card = h.engine().services().houseCard();
    auto notes = [&](const char* name) { return h.find(name)->getBehaviour<PointerNotes>(); };
    auto tap = [&](Vec2 p) {
        h.pressPointer(p);
        h.step();
        h.releasePointer();
        h.step();
    };
    const PixelRect close = HouseAdCard::closeRect(1280, 720);
    const Vec2 onClose{close.x + 0.5f * close.width, close.y + 0.5f * close.height};
    ASSERT_TRUE(notes("Corner")->object().getBehaviour<ScreenImage>()->hitTest(onClose));

    tap({100, 100});
    ASSERT_TRUE(card.isOpen());
    EXPECT_EQ(notes("Crate")->downs, 0) << "the press that opened the card goes no further";

    // Pressed, held and dragged over the card: nothing beneath sees it.
    h.touch(1, {640, 360}, true);
    h.step(5);
    h.touch(1, {600, 300}, true);
    h.step();
    h.touch(1, {600, 300}, false);
    h.step();
    tap({640, 360});
    tap(onClose);
    EXPECT_FALSE(card.isOpen());
    for (const char* name : {"Crate", "Corner"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(notes(name)->pressed, 0);
        EXPECT_EQ(notes(name)->downs, 0);
        EXPECT_EQ(notes(name)->heldFrames, 0);
    }

    // Closed: the game's buttons work again.
    tap({640, 360});
    tap(onClose);
    EXPECT_EQ(notes("Crate")->pressed, 1);
    EXPECT_EQ(notes("Corner")->pressed, 1);
}

// --- Settings ---------------------------------------------------------------------------------------

TEST(ServiceSettings, TheCommittedFileReadsAndBadFilesNameTheirFault) {
    const auto real =
        ServiceSettings::load(std::filesystem::path(KESTREL_SOURCE_DIR) / "assets" / "services.json");
    ASSERT_TRUE(real.ok()) << real.error();
    EXPECT_TRUE(AddressOpener::isWebAddress(real.value().storePageAddress));
    for (const auto& a : real.value().achievements)
        EXPECT_FALSE(a.empty());
    EXPECT_FALSE(real.value().houseAdCaption.empty());

    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"{", "services.json: not valid JSON"},
        {R"({"ads": "yes"})", "services.json: /ads: expected true or false"},
        {R"({"networkB": {"interstitialPlacement": 3}})",
         "/networkB/interstitialPlacement: expected a string"},
        {R"({"gamesService": {"achievements": ["a"]}})", "/gamesService/achievements: expected a list of 10"},
        {R"({"houseAdLoadSeconds": -1})", "/houseAdLoadSeconds"},
        {R"({"houseAdCaption": 5})", "/houseAdCaption: expected a string"}};
    for (const Case& c : cases) {
        const auto r = ServiceSettings::parse(c.text, "services.json");
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(c.fault), std::string::npos) << r.error();
    }
    EXPECT_NE(ServiceSettings::load("/nonexistent/services.json").error().find("/nonexistent/services.json"),
              std::string::npos);
}

} // namespace
} // namespace kestrel::test
