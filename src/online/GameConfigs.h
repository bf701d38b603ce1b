// The ad service: one long-lived object made in the start-up scene and kept across every scene load.
// It asks for ads 0.2 s after start, moves the game on to "Menu" 1 s after start, shows a full-screen
// ad when the game asks for one at a named moment (a placement) and opens the maker's store page.
// Callers reach it through the single live instance:
//   if (GameConfigs::mee) GameConfigs::mee->ShowAd("menu");
// The outside services sit behind Context::services (network A, network B, the video-ad service).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class NetworkBAd;
class Services;

class GameConfigs : public Behaviour {
  public:
    /// The single live instance; null while no ad service object is loaded.
    static inline GameConfigs* mee = nullptr;

    /// The current network-B interstitial (null before the first load).
    std::shared_ptr<NetworkBAd> interstitialAd;
    /// Network B reported the current interstitial loaded, and it has not been shown since.
    bool isLoaded = false;
    /// Network B reported the current interstitial closed.
    bool didClose = false;
    /// The placement name used with the video-ad service.
    std::string placementId = "video";

    ~GameConfigs() override;
    void onLoad() override;
    void onStart() override;
    void onDestroy() override;

    /// When set, ShowAd hands the placement here instead of asking the services (tests note the
    /// game's ad calls this way).
    std::function<void(const std::string& placement)> adCallTaker;
    /// When set, ShowMoreGames calls this instead of opening the store page.
    std::function<void()> moreGamesTaker;

    /// A full-screen ad for the named moment ("menu", "pause", "levelfail", "levelcomplete",
    /// "levelselection", "busselection"). The caller's own action always goes on.
    void ShowAd(const std::string& placement);
    /// Asks the platform to open the maker's store page.
    void ShowMoreGames();

    void RequestAd();
    void RequestNetworkAAd();
    void LoadNetworkBInterstitial();
    void ShowNetworkAAd();
    void ShowNetworkBInterstitial();
    /// Starts the video-ad sequence (ShowAdWhenReady).
    void ShowVideoAd();
    void LoadMenu();

    /// Polls the video service every 0.25 s of game time until it is ready, then shows the video.
    Sequence ShowAdWhenReady();

  private:
    Services& services() const;
    bool adsOn() const;
    bool networkBValid() const;
    // Callbacks of ad objects made by this instance check it is still alive.
    bool duplicate_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestrel
