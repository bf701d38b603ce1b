/*
 * Keeps one ad service alive across scene loads and decides which network answers each request for
 * an ad. Loading the first instance publishes it and sets up the services; its start schedules the
 * first requests and the move to the menu. ShowAd then chooses by placement and readiness, and
 * usually schedules a fresh request so that a later moment has an ad waiting. Network B reports
 * back through callbacks that set isLoaded and didClose.
 */
#include "online/GameConfigs.h"

#include "online/GSConfig.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Services.h"

namespace kestrel {

GameConfigs::~GameConfigs() {
    // A duplicate never became mee, so its destruction leaves the serving instance in place.
    if (mee == this) mee = nullptr;
}

Services& GameConfigs::services() const {
    return context().services;
}

bool GameConfigs::adsOn() const {
    return services().adsEnabled();
}

void GameConfigs::onLoad() {
    if (mee && mee != this) {
        // The start-up scene loaded again (by its build-list position): the instance kept from the
        // first start goes on serving; this one only moves the game on to the menu.
        duplicate_ = true;
        return;
    }
    mee = this;
    context().scenes.keepAcrossLoads(object());
    Services& s = services();
    GSConfig::configure(s.settings());
    // Guarded so that a network already running is not initialised a second time.
    if (!s.networkB().initialised()) s.networkB().initialise();
}

void GameConfigs::onStart() {
    if (duplicate_) {
        invoke("LoadMenu", 1.0f);
        return;
    }
    invoke("RequestAd", 0.2f);
    invoke("LoadMenu", 1.0f);
    // Written only when the key is missing, so a value already stored survives later starts.
    if (PrefsStore* prefs = context().prefs; prefs && !prefs->hasKey("isFirstTime"))
        prefs->setInt("isFirstTime", 1);
}

void GameConfigs::onDestroy() {
    // A duplicate made no ad and has nothing to release.
    if (duplicate_) return;
    if (interstitialAd) {
        // reset gives up only this object's share of the pointer, so the ad is told to release
        // first.
        interstitialAd->release();
        interstitialAd.reset();
    }
    log::info("InterstitialAdTest was destroyed!");
}

void GameConfigs::RequestAd() {
    RequestNetworkAAd();
    LoadNetworkBInterstitial();
}

void GameConfigs::RequestNetworkAAd() {
    if (!adsOn()) return;
    services().networkA().request(services().settings().networkAAdUnit);
}

void GameConfigs::LoadNetworkBInterstitial() {
    if (!adsOn()) return;
    // The previous ad object is not released here: its close releases it.
    interstitialAd = services().networkB().createAd(services().settings().networkBPlacement);
    // The callbacks hold only a weak reference, while alive_ is the owning one. Once this instance
    // is destroyed the reference expires, and each callback must test it before touching a member
    // through this.
    const std::weak_ptr<bool> alive = alive_;
    NetworkBCallbacks cb;
    cb.loaded = [this, alive] {
        if (alive.expired()) return;
        log::info("Interstitial ad loaded.");
        isLoaded = true;
        didClose = false;
    };
    // A failure is only logged and nothing is retried here; another attempt waits for the next
    // load request.
    cb.failedToLoad = [alive](const std::string& error) {
        if (!alive.expired()) log::info("Interstitial ad failed to load with error: " + error);
    };
    cb.impression = [alive] {
        if (!alive.expired()) log::info("Interstitial ad logged impression.");
    };
    cb.clicked = [alive] {
        if (!alive.expired()) log::info("Interstitial ad clicked.");
    };
    cb.closed = [this, alive] {
        if (alive.expired()) return;
        log::info("Interstitial ad did close.");
        // Lets activityDestroyed tell a normal close from an activity that went away with the ad
        // still open.
        didClose = true;
        if (interstitialAd) {
            interstitialAd->release();
            interstitialAd.reset();
        }
    };
    cb.activityDestroyed = [this, alive] {
        if (!alive.expired() && !didClose)
            log::info("Interstitial activity destroyed without being closed first.");
    };
    interstitialAd->load(std::move(cb));
}

bool GameConfigs::networkBValid() const {
    return interstitialAd && interstitialAd->isValid();
}

void GameConfigs::ShowNetworkAAd() {
    if (adsOn()) services().networkA().display();
}

void GameConfigs::ShowNetworkBInterstitial() {
    if (!isLoaded || !interstitialAd) return;
    // Cleared before showing, so one load is shown at most once; further calls return until the
    // loaded callback sets it again.
    isLoaded = false;
    interstitialAd->show();
}

void GameConfigs::ShowVideoAd() {
    startSequence(ShowAdWhenReady());
}

// The condition is tested before the first wait, so a ready video shows without delay. Ads being
// on is checked again each round, and there is no time limit: the sequence goes on waiting while
// either condition fails.
Sequence GameConfigs::ShowAdWhenReady() {
    while (!(adsOn() && services().video().isReady(placementId)))
        co_await waitSeconds(0.25f);
    services().video().show(placementId);
}

void GameConfigs::ShowAd(const std::string& placement) {
    // Comes before the adsOn test, so the taker sees the calls even with ads turned off.
    if (adCallTaker) {
        adCallTaker(placement);
        return;
    }
    if (!adsOn()) return;
    // The house ads decide from the moment whether one is ready (how often, and never on two
    // retries in a row); outside networks pace themselves.
    services().houseAdPacing().asked(placement);
    InterstitialNetworkA& a = services().networkA();
    if (placement == "levelselection") {
        // A ready video wins here and needs no reload of network B. Otherwise network B is tried,
        // which does nothing if no ad has loaded, and a new one is requested 0.3 s later.
        if (services().video().isReady(placementId)) {
            ShowVideoAd();
            return;
        }
        ShowNetworkBInterstitial();
        invoke("LoadNetworkBInterstitial", 0.3f);
        return;
    }
    // The order is reversed for this placement: network B first, and the waiting video sequence
    // only if it has no valid ad. Network B is reloaded either way.
    if (placement == "busselection") {
        if (networkBValid())
            ShowNetworkBInterstitial();
        else
            ShowVideoAd();
        invoke("LoadNetworkBInterstitial", 0.3f);
        return;
    }
    // Other placements, such as "menu" or "pause", try network A first and ask it for another ad
    // 0.5 s after showing. If it is not ready they fall back to network B or the video, and both
    // networks may then be asked again.
    if (a.isReady()) {
        ShowNetworkAAd();
        invoke("RequestNetworkAAd", 0.5f);
        return;
    }
    if (networkBValid())
        ShowNetworkBInterstitial();
    else
        ShowVideoAd();
    invoke("LoadNetworkBInterstitial", 0.3f);
    if (!a.isReady()) invoke("RequestNetworkAAd", 0.5f);
}

void GameConfigs::ShowMoreGames() {
    if (moreGamesTaker) {
        moreGamesTaker();
        return;
    }
    services().openStorePage();
}

void GameConfigs::LoadMenu() {
    context().scenes.load("Menu");
}

// The invoke calls above name their targets by string, so the op names RequestAd,
// RequestNetworkAAd, LoadNetworkBInterstitial and LoadMenu must stay the same as the strings used
// there.
KESTREL_BEHAVIOUR(GameConfigs, "GameConfigs", [](auto& t) {
    t.field("isLoaded", &GameConfigs::isLoaded);
    t.field("didClose", &GameConfigs::didClose);
    t.field("placementId", &GameConfigs::placementId);
    t.op("ShowMoreGames", &GameConfigs::ShowMoreGames);
    t.op("RequestAd", &GameConfigs::RequestAd);
    t.op("RequestNetworkAAd", &GameConfigs::RequestNetworkAAd);
    t.op("LoadNetworkBInterstitial", &GameConfigs::LoadNetworkBInterstitial);
    t.op("ShowNetworkAAd", &GameConfigs::ShowNetworkAAd);
    t.op("ShowNetworkBInterstitial", &GameConfigs::ShowNetworkBInterstitial);
    t.op("ShowVideoAd", &GameConfigs::ShowVideoAd);
    t.op("LoadMenu", &GameConfigs::LoadMenu);
});

} // namespace kestrel
