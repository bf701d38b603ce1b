/*
 * Builds the ad providers from the settings, drives them every frame and opens the store page.
 * With ads on, both house providers get the same card and pacing; with ads off, silent ones take
 * their place, so callers need no separate path. Switching ads replaces the providers, so
 * references to the old ones must not be kept.
 */
#include "platform/services/Services.h"

#include "platform/log/Log.h"
#include "platform/services/AddressOpener.h"

namespace kestrel {

namespace {

// Ads off: network B makes ad objects that never load, the video service is never ready.
class SilentAd final : public NetworkBAd {
  public:
    // The callbacks are dropped, so neither loaded nor failedToLoad is ever reported.
    void load(NetworkBCallbacks) override {}
    bool isValid() const override { return false; }
    void show() override {}
    void release() override {}
};

class SilentNetworkB final : public InterstitialNetworkB {
  public:
    bool initialised() const override { return initialised_; }
    void initialise() override { initialised_ = true; }
    std::shared_ptr<NetworkBAd> createAd(const std::string&) override { return std::make_shared<SilentAd>(); }

  private:
    bool initialised_ = false;
};

class SilentVideo final : public VideoAds {
  public:
    bool isReady(const std::string&) const override { return false; }
    bool show(const std::string&) override { return false; }
};

} // namespace

Services::Services(ServiceSettings settings) : settings_(std::move(settings)) {
    // Gap, retry moment and caption are copied once here; later calls of makeProviders() reuse the
    // same pacing and card.
    pacing_.gapSeconds = settings_.houseAdGapSeconds;
    pacing_.retryMoment = settings_.houseAdRetryMoment;
    card_.caption = settings_.houseAdCaption;
    makeProviders();
}

Services::~Services() = default;

void Services::makeProviders() {
    // Network A exists only on Android; this build never runs there.
    networkA_ = std::make_unique<AbsentNetworkA>();
    if (settings_.adsEnabled) {
        networkB_ = std::make_unique<HouseNetworkB>(card_, settings_.houseAdLoadSeconds, &pacing_);
        video_ = std::make_unique<HouseVideoAds>(card_, settings_.houseAdLoadSeconds, &pacing_);
    } else {
        networkB_ = std::make_unique<SilentNetworkB>();
        video_ = std::make_unique<SilentVideo>();
    }
}

void Services::setAdsEnabled(bool enabled) {
    // An unchanged setting returns early, which keeps the current providers and any load in
    // progress.
    if (enabled == settings_.adsEnabled) return;
    settings_.adsEnabled = enabled;
    // Closed before the providers are replaced, because the card's callbacks point into them.
    card_.close();
    makeProviders();
}

void Services::setAddressOpener(AddressOpener* opener) {
    opener_ = opener;
    // The address joins the allowed list here, without which openStorePage() would be refused by
    // the opener.
    if (opener_ && !settings_.storePageAddress.empty()) opener_->allow(settings_.storePageAddress);
}

bool Services::openStorePage() {
    if (settings_.storePageAddress.empty()) {
        log::warning("No store page address in the build's service settings");
        return false;
    }
    if (!opener_) return false;
    return opener_->open(settings_.storePageAddress);
}

void Services::pump(float realDt) {
    // The card goes first, so a video closed by this frame's press already starts its new
    // countdown in this pump. The pacing advances before the providers, so a loaded callback that
    // asks it sees this frame's time.
    card_.pump();
    pacing_.advance(realDt);
    networkA_->pump(realDt);
    networkB_->pump(realDt);
    video_->pump(realDt);
}

} // namespace kestrel
