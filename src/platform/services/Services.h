// The outside services as behaviours reach them (Context::services): the two interstitial
// networks, the video-ad service, the build's service settings and opening the maker's store page.
// The host engine makes one at start and pumps it every frame, so every callback arrives on the main
// thread. Off Android network A does not exist; network B and the video service are the game's own
// house ads. With ads off (the settings' "ads", or --ads off) no ad service does anything.
//
//     if (ctx.services.adsEnabled()) ctx.services.video().isReady("video");
#pragma once

#include <memory>

#include "platform/services/AdNetworks.h"
#include "platform/services/HouseAds.h"
#include "platform/services/ServiceSettings.h"

namespace kestrel {

class AddressOpener;

class Services {
  public:
    explicit Services(ServiceSettings settings = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    const ServiceSettings& settings() const { return settings_; }
    bool adsEnabled() const { return settings_.adsEnabled; }
    /// Turns every ad on or off (off replaces the providers with ones that never show anything).
    void setAdsEnabled(bool enabled);

    InterstitialNetworkA& networkA() { return *networkA_; }
    InterstitialNetworkB& networkB() { return *networkB_; }
    VideoAds& video() { return *video_; }
    /// The card the house ads draw.
    HouseAdCard& houseCard() { return card_; }
    /// When the house ads may show; the game tells it each ad moment it reaches.
    HouseAdPacing& houseAdPacing() { return pacing_; }

    /// Replaces a provider (tests script them).
    void setNetworkA(std::unique_ptr<InterstitialNetworkA> a) { networkA_ = std::move(a); }
    void setNetworkB(std::unique_ptr<InterstitialNetworkB> b) { networkB_ = std::move(b); }
    void setVideo(std::unique_ptr<VideoAds> v) { video_ = std::move(v); }

    /// Where the store page is opened; the settings' address is allowed on it.
    void setAddressOpener(AddressOpener* opener);
    /// Opens the maker's store page; false (with a log line) when there is none or it is refused.
    bool openStorePage();

    /// Delivers what became due; `realDt` seconds of real time (ads load while the game is paused).
    void pump(float realDt);

  private:
    void makeProviders();

    ServiceSettings settings_;
    HouseAdCard card_;
    HouseAdPacing pacing_;
    std::unique_ptr<InterstitialNetworkA> networkA_;
    std::unique_ptr<InterstitialNetworkB> networkB_;
    std::unique_ptr<VideoAds> video_;
    AddressOpener* opener_ = nullptr;
};

} // namespace kestrel
