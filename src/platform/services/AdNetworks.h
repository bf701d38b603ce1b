// The outside advertising services as the game reaches them: two full-screen interstitial networks
// and a video-ad service, each offering exactly the operations the ad service relies on. Every
// callback arrives on the main thread, from the host engine's frame (Services::update). Services owns
// one implementation of each; tests swap in scripted ones.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestrel {

/// Interstitial network A: one requested ad at a time, shown once it is ready.
class InterstitialNetworkA {
  public:
    virtual ~InterstitialNetworkA() = default;
    /// Delivers what became due (loads finishing, callbacks); the host engine calls it every frame
    /// on the main thread with the real frame time in seconds.
    virtual void pump(float /*realDt*/) {}
    /// Starts loading one ad in the background.
    virtual void request(const std::string& adUnitId) = 0;
    /// True once a requested ad can be shown.
    virtual bool isReady() const = 0;
    /// Shows the loaded ad full-screen.
    virtual void display() = 0;
};

/// What network B reports about one of its ad objects, always on the main thread.
struct NetworkBCallbacks {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failedToLoad;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> closed;
    std::function<void()> activityDestroyed;
};

/// One network-B interstitial: made unloaded, loaded once, shown once, released.
class NetworkBAd {
  public:
    virtual ~NetworkBAd() = default;
    /// Registers the callbacks and starts loading.
    virtual void load(NetworkBCallbacks callbacks) = 0;
    /// Whether the ad object can still be shown (false once released).
    virtual bool isValid() const = 0;
    /// Shows the loaded ad full-screen.
    virtual void show() = 0;
    /// Frees the ad; no callbacks arrive after this.
    virtual void release() = 0;
};

/// Interstitial network B: initialised once per process, then makes ad objects.
class InterstitialNetworkB {
  public:
    virtual ~InterstitialNetworkB() = default;
    /// Delivers what became due (loads finishing, callbacks); the host engine calls it every frame
    /// on the main thread with the real frame time in seconds.
    virtual void pump(float /*realDt*/) {}
    virtual bool initialised() const = 0;
    virtual void initialise() = 0;
    /// A new, unloaded ad object for the placement.
    virtual std::shared_ptr<NetworkBAd> createAd(const std::string& placementId) = 0;
};

/// Full-screen video ads addressed by placement name.
class VideoAds {
  public:
    virtual ~VideoAds() = default;
    /// Delivers what became due (loads finishing, callbacks); the host engine calls it every frame
    /// on the main thread with the real frame time in seconds.
    virtual void pump(float /*realDt*/) {}
    virtual bool isReady(const std::string& placementId) const = 0;
    /// Takes the placement's content and shows it with the default options; false when the content is
    /// not a showable ad.
    virtual bool show(const std::string& placementId) = 0;
};

/// Network A where it does not exist (everywhere but Android): it does nothing and is never ready.
class AbsentNetworkA final : public InterstitialNetworkA {
  public:
    void request(const std::string&) override {}
    bool isReady() const override { return false; }
    void display() override {}
};

} // namespace kestrel
