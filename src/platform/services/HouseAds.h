// The game's own stand-ins for the outside ad services: network B and the video service show a
// full-screen "house ad" card (one of the game's own aeroplanes) that the player closes with the
// button in its top-right corner. Ads become ready a short real-time delay after they are asked
// for, and every callback is delivered from the frame (pump), on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AdNetworks.h"
#include "platform/services/HouseAdPacing.h"
#include "platform/ui/PixelRect.h"

namespace kestrel {

class AssetStore;
class Input;
class SceneManager;
class SceneObject;
class Screen;

/// The full-screen card, drawn as screen pictures of an object kept across scene loads.
class HouseAdCard {
  public:
    /// Without these the card is only a state (headless unit tests): it opens and closes, draws nothing.
    void attach(SceneManager* scenes, Input* input, AssetStore* assets, const Screen* screen);

    /// The line under the picture (the build's service settings give it); none when empty.
    std::string caption;

    bool isOpen() const { return open_; }
    /// What the card shows ("video" or "interstitial"); empty when closed.
    const std::string& kind() const { return kind_; }
    /// Opens the card; `onClosed` runs when it is closed, `onClicked` when its picture is pressed.
    void show(std::string kind, std::function<void()> onClosed, std::function<void()> onClicked = {});
    /// Closes it as the player's press on the close button does.
    void close();
    /// The close button on a screen of the given size (px, origin bottom-left).
    static PixelRect closeRect(float screenWidth, float screenHeight);
    /// Follows the screen size and handles the player's presses. While open the card takes the
    /// pointer and the key presses (Input::consumePointer, consumeButtons): no press reaches the
    /// game's buttons or keys beneath it.
    void pump();

  private:
    void build();
    void layOut(float screenWidth, float screenHeight);
    void destroy();

    SceneManager* scenes_ = nullptr;
    Input* input_ = nullptr;
    AssetStore* assets_ = nullptr;
    const Screen* screen_ = nullptr;
    SceneObject* root_ = nullptr;
    bool open_ = false;
    std::string kind_;
    std::function<void()> onClosed_;
    std::function<void()> onClicked_;
};

/// Network B's stand-in: each ad object loads `loadSeconds` after load(), shows the card, and reports
/// impression on show, clicked on a press on the picture, then closed and activity destroyed. With a
/// pacing, a show it does not allow shows nothing (as a network with no ad to fill the slot).
class HouseNetworkB final : public InterstitialNetworkB {
  public:
    HouseNetworkB(HouseAdCard& card, float loadSeconds, HouseAdPacing* pacing = nullptr)
        : card_(card), loadSeconds_(loadSeconds), pacing_(pacing) {}
    bool initialised() const override { return initialised_; }
    void initialise() override { initialised_ = true; }
    std::shared_ptr<NetworkBAd> createAd(const std::string& placementId) override;
    void pump(float realDt) override;

    class Ad;

  private:
    HouseAdCard& card_;
    float loadSeconds_;
    HouseAdPacing* pacing_;
    bool initialised_ = false;
    std::vector<std::weak_ptr<Ad>> ads_;
};

/// The video service's stand-in: ready `loadSeconds` after start and after each shown video closes,
/// and, with a pacing, only when it allows an ad.
class HouseVideoAds final : public VideoAds {
  public:
    HouseVideoAds(HouseAdCard& card, float loadSeconds, HouseAdPacing* pacing = nullptr)
        : card_(card), loadSeconds_(loadSeconds), untilReady_(loadSeconds), pacing_(pacing) {}
    bool isReady(const std::string& placementId) const override;
    bool show(const std::string& placementId) override;
    void pump(float realDt) override;

  private:
    HouseAdCard& card_;
    float loadSeconds_;
    float untilReady_;
    HouseAdPacing* pacing_;
    bool showing_ = false;
};

} // namespace kestrel
