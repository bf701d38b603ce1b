/*
 * Compares the level score with the last one seen on each GUI pass and runs a short animation for
 * a gain. age_ is its whole state: negative when idle, otherwise the seconds since the gain.
 */
#include "overlays/ScorePopup.h"

#include <algorithm>
#include <string>

#include "gamestate/MenuPage.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Clock.h"
#include "platform/ui/ScreenText.h"

namespace kestrel {

void ScorePopup::onStart() {
    text_ = object().getBehaviour<ScreenText>();
    // The score at start is the baseline, so points already held do not pop up.
    lastScore_ = MenuPage::lvlscore;
    if (text_) text_->setText("");
}

void ScorePopup::onGui() {
    if (!text_) return;
    if (MenuPage::lvlscore != lastScore_) {
        const int gain = MenuPage::lvlscore - lastScore_;
        lastScore_ = MenuPage::lvlscore;
        // A drop only moves the baseline: after 300 falls to 0, the next 100 shows "+100".
        if (gain > 0) {
            text_->setText("+" + std::to_string(gain));
            age_ = 0.0f;
        }
    } else if (age_ >= 0.0f) {
        age_ += context().clock.deltaTime();
    }
    if (age_ < 0.0f || age_ >= duration) {
        age_ = -1.0f;
        text_->setText("");
        return;
    }
    const float t = age_ / std::max(duration, 0.01f);
    // Out fast, then slowing; fully there for the first half, then fading.
    const float climb = 1.0f - (1.0f - t) * (1.0f - t);
    // At age 0.9 of 1.2, t is 0.75, climb 0.9375 and opacity 0.5.
    text_->color.a = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) / 0.5f;
    if (counter) text_->transform().setPosition(counter->transform().position() + Vec3{0, 0, 0.1f});
    const Vec2 base = counter ? counter->pixelOffset : Vec2{};
    text_->pixelOffset = {base.x + startX, base.y + startY + rise * climb};
}

KESTREL_BEHAVIOUR(ScorePopup, "ScorePopup", [](auto& t) {
    t.field("counter", &ScorePopup::counter);
    t.field("startX", &ScorePopup::startX);
    t.field("startY", &ScorePopup::startY);
    t.field("rise", &ScorePopup::rise);
    t.field("duration", &ScorePopup::duration);
});

} // namespace kestrel
