/*
 * Draws one full-screen ad card and lets two local ad providers take turns on it. A provider
 * counts down its load time in pump(), asks the pacing whether an ad may show, and opens the card
 * with callbacks that lead back to itself. The card's own pump() reads the pointer, and a press on
 * the close button runs the provider's closing callback. The providers share the card and usually
 * the pacing, so an ad from one also delays the other.
 */
#include "platform/services/HouseAds.h"

#include <algorithm>

#include "platform/data/AssetStore.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

namespace {

// Drawn above every picture of the game's own pages.
constexpr float kCardDepth = 1000.0f;
constexpr const char* kPicture = "textures/ads/house-ad.png";
constexpr const char* kCloseButton = "textures/ads/close.png";

// Null without a store or when the load fails; the card then draws a plain coloured rectangle in
// place of the picture.
Asset<Texture> loadTexture(AssetStore* assets, const char* path) {
    if (!assets) return nullptr;
    auto t = assets->load<Texture>(path);
    if (!t) {
        log::warning("House ad: " + t.error());
        return nullptr;
    }
    return t.value();
}

// The picture keeps its 16:9 shape inside 80 % of the screen.
PixelRect pictureRect(float w, float h) {
    // At 1280x720 the width gives 1024x576, taller than the 504 allowed, so the height decides and
    // the result is 896x504. At 1000x1000 the first try, 800x450, stands.
    float pw = 0.8f * w, ph = pw * 9.0f / 16.0f;
    if (ph > 0.7f * h) {
        ph = 0.7f * h;
        pw = ph * 16.0f / 9.0f;
    }
    return {-0.5f * pw, -0.5f * ph, pw, ph};
}

} // namespace

// --- The card -----------------------------------------------------------------------------------

void HouseAdCard::attach(SceneManager* scenes, Input* input, AssetStore* assets, const Screen* screen) {
    scenes_ = scenes;
    input_ = input;
    assets_ = assets;
    screen_ = screen;
}

PixelRect HouseAdCard::closeRect(float w, float h) {
    // At 1280x720 the side is 50.4 px and the button starts 70.56 px in from the right and top,
    // which leaves a margin of 0.4 sides. The floor of 48 px takes over when the shorter edge is
    // below about 686 px.
    const float side = std::max(48.0f, 0.07f * std::min(w, h));
    return {w - 1.4f * side, h - 1.4f * side, side, side};
}

void HouseAdCard::show(std::string kind, std::function<void()> onClosed, std::function<void()> onClicked) {
    if (open_) {
        // One card at a time: the one on the screen is closed first, as a new ad activity would.
        close();
    }
    open_ = true;
    kind_ = std::move(kind);
    onClosed_ = std::move(onClosed);
    onClicked_ = std::move(onClicked);
    build();
    // Shown during a frame (a button's press asked for the ad): the rest of the frame does not see
    // that press either.
    if (input_) input_->consumePointer();
    log::info("House ad shown (" + kind_ + ")");
}

void HouseAdCard::close() {
    if (!open_) return;
    // The card is fully closed and its callbacks moved out before onClosed runs, so that callback
    // can open a new card without this call wiping it afterwards.
    open_ = false;
    kind_.clear();
    destroy();
    auto closed = std::move(onClosed_);
    onClosed_ = nullptr;
    onClicked_ = nullptr;
    if (closed) closed();
}

void HouseAdCard::build() {
    if (!scenes_) return;
    // The persistent scene keeps the card on screen when the game loads another scene underneath.
    Scene& scene = scenes_->persistent();
    SceneObject& root = scene.createObject("HouseAd");
    root.transform().setPosition({0.0f, 0.0f, kCardDepth});
    auto& backdrop = root.addBehaviour<ScreenImage>();
    backdrop.color = Color{0.05f, 0.09f, 0.16f, 0.96f};

    SceneObject& picture = scene.createObject("HouseAdPicture", &root);
    // The position is a fraction of the screen, and pictureRect() is an offset in pixels around
    // it. pump() repeats 0.5 and 0.55 for its press test, so change them together.
    picture.transform().setPosition({0.5f, 0.55f, kCardDepth + 1.0f});
    auto& pic = picture.addBehaviour<ScreenImage>();
    pic.texture = loadTexture(assets_, kPicture);
    if (!pic.texture) pic.color = Color{0.3f, 0.5f, 0.8f, 1.0f};

    if (!caption.empty()) {
        SceneObject& line = scene.createObject("HouseAdCaption", &root);
        line.transform().setPosition({0.5f, 0.12f, kCardDepth + 1.0f});
        auto& text = line.addBehaviour<ScreenText>();
        text.text = caption;
        text.fontSize = 28;
        text.bold = true;
        text.anchor = TextAnchor::MiddleCenter;
    }

    SceneObject& close = scene.createObject("HouseAdClose", &root);
    close.transform().setPosition({0.0f, 0.0f, kCardDepth + 2.0f});
    auto& cross = close.addBehaviour<ScreenImage>();
    cross.texture = loadTexture(assets_, kCloseButton);
    if (!cross.texture) cross.color = Color{0.9f, 0.9f, 0.9f, 1.0f};
    // layOut() works through root_, so it is set first; the sizes are then right before the first
    // pump().
    root_ = &root;
    layOut(screen_ ? static_cast<float>(screen_->width()) : 1280.0f,
           screen_ ? static_cast<float>(screen_->height()) : 720.0f);
}

void HouseAdCard::destroy() {
    if (root_ && scenes_) scenes_->persistent().destroy(root_);
    root_ = nullptr;
}

void HouseAdCard::layOut(float w, float h) {
    if (root_) {
        if (auto* img = root_->getBehaviour<ScreenImage>()) img->pixelInset = {0, 0, w, h};
        if (SceneObject* p = root_->findChild("HouseAdPicture"))
            if (auto* img = p->getBehaviour<ScreenImage>()) img->pixelInset = pictureRect(w, h);
        if (SceneObject* c = root_->findChild("HouseAdClose"))
            if (auto* img = c->getBehaviour<ScreenImage>()) img->pixelInset = closeRect(w, h);
    }
}

void HouseAdCard::pump() {
    if (!open_) return;
    const float w = screen_ ? static_cast<float>(screen_->width()) : 1280.0f;
    const float h = screen_ ? static_cast<float>(screen_->height()) : 720.0f;
    // Laid out again each frame so a resized window keeps the drawn rectangles in step with the
    // ones tested below.
    layOut(w, h);
    if (!input_) return;
    // Read before the pointer is consumed below, so the card itself still gets the press.
    const bool pressed = input_->pointerDown();
    const Vec2 p = input_->pointerPosition();
    // The card covers the game: nothing beneath it sees this frame's pointer, the press that closes
    // it included, nor a key press (Escape would pause the level, F12 open the photo page).
    input_->consumePointer();
    input_->consumeButtons();
    if (!pressed) return;
    if (closeRect(w, h).contains(p)) {
        close();
        return;
    }
    // Moves the offset rectangle to screen pixels: at 1280x720 it starts at (192, 144) and
    // measures 896x504. A press on it reports a click and leaves the card open.
    PixelRect pic = pictureRect(w, h);
    pic.x += 0.5f * w;
    pic.y += 0.55f * h;
    if (pic.contains(p) && onClicked_) onClicked_();
}

// --- Network B ----------------------------------------------------------------------------------

class HouseNetworkB::Ad final : public NetworkBAd {
  public:
    Ad(HouseAdCard& card, float loadSeconds, HouseAdPacing* pacing)
        : card_(card), pacing_(pacing), untilLoaded_(loadSeconds) {}

    void load(NetworkBCallbacks callbacks) override {
        // One load per object: a second call, or one after release, keeps the first callbacks and
        // countdown.
        if (released_ || loading_ || loaded_) return;
        callbacks_ = std::move(callbacks);
        loading_ = true;
    }
    bool isValid() const override { return !released_; }
    void show() override {
        if (released_ || !loaded_ || shown_) return;
        // Marked before the pacing is asked, so a refused show also uses up this ad; it runs no
        // callbacks and a later show() does nothing.
        shown_ = true;
        if (pacing_ && !pacing_->allows()) return;
        if (pacing_) pacing_->shown();
        // Copied because card_.show() may first close another card, and a callback run there could
        // release this ad and empty callbacks_.
        auto impression = callbacks_.impression;
        card_.show(
            "interstitial",
            [this, alive = std::weak_ptr<bool>(alive_)] {
                // The card can outlive the ad, and this lambda holds a plain pointer to it. alive_
                // goes with the ad, so an expired copy means the pointer must not be touched.
                if (alive.expired() || released_) return;
                // Both are copied because closed() may call release(), which empties callbacks_.
                // released_ is then tested again so nothing is reported after a release.
                auto closed = callbacks_.closed;
                auto destroyed = callbacks_.activityDestroyed;
                if (closed) closed();
                if (!released_ && destroyed) destroyed();
            },
            [this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired() && !released_ && callbacks_.clicked) callbacks_.clicked();
            });
        if (impression) impression();
    }
    void release() override {
        released_ = true;
        callbacks_ = {};
    }
    void pump(float realDt) {
        if (!loading_ || released_) return;
        // With 1 second to load and frames of 0.4 s this runs 0.6, 0.2, -0.2 and reports on the
        // third frame.
        untilLoaded_ -= realDt;
        if (untilLoaded_ > 0.0f) return;
        // The state changes before the callback, so loaded() may call show() at once and is
        // reported only once.
        loading_ = false;
        loaded_ = true;
        if (callbacks_.loaded) callbacks_.loaded();
    }

  private:
    HouseAdCard& card_;
    HouseAdPacing* pacing_;
    float untilLoaded_;
    bool loading_ = false;
    bool loaded_ = false;
    bool shown_ = false;
    bool released_ = false;
    NetworkBCallbacks callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::shared_ptr<NetworkBAd> HouseNetworkB::createAd(const std::string& /*placementId*/) {
    auto ad = std::make_shared<Ad>(card_, loadSeconds_, pacing_);
    // Only a weak reference is kept: the caller owns the ad, and dropping it ends its loading.
    ads_.push_back(ad);
    return ad;
}

void HouseNetworkB::pump(float realDt) {
    // Copied first: a callback may make a new ad object.
    std::vector<std::shared_ptr<Ad>> live;
    // The strong references keep each ad alive through the loop even if a callback drops the
    // caller's own. Ads made by a callback start counting on the next pump.
    for (auto& w : ads_)
        if (auto a = w.lock()) live.push_back(a);
    ads_.erase(std::remove_if(ads_.begin(), ads_.end(), [](const auto& w) { return w.expired(); }),
               ads_.end());
    for (auto& a : live)
        a->pump(realDt);
}

// --- Video ----------------------------------------------------------------------------------------

bool HouseVideoAds::isReady(const std::string& /*placementId*/) const {
    // The placement name plays no part: all placements share one countdown, one card and one
    // pacing.
    return !showing_ && untilReady_ <= 0.0f && (!pacing_ || pacing_->allows());
}

bool HouseVideoAds::show(const std::string& placementId) {
    if (!isReady(placementId)) return false;
    showing_ = true;
    if (pacing_) pacing_->shown();
    // The lambda holds this object without a guard, so the card must be closed before the object
    // is destroyed. Closing restarts the full load time.
    card_.show("video", [this] {
        showing_ = false;
        untilReady_ = loadSeconds_;
    });
    return true;
}

void HouseVideoAds::pump(float realDt) {
    // The countdown stands still while a video is on the card.
    if (!showing_ && untilReady_ > 0.0f) untilReady_ -= realDt;
}

} // namespace kestrel
