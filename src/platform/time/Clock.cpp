/*
 * Turns each real frame duration into scaled game time and a count of fixed physics steps,
 * carrying the unspent remainder in accumulator_ to the next frame. The caller runs beginFrame
 * first, then brackets each due step with beginPhysicsStep and endPhysicsStep, between which
 * time() and deltaTime() report fixed-step values.
 */
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace kestrel {

void Clock::setFixedDeltaTime(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        log::warning("Clock: ignored a physics step of " + std::to_string(seconds) + " s");
        return;
    }
    fixedDt_ = seconds;
}

void Clock::setTimeScale(float scale) {
    if (!(scale >= 0.0f) || !std::isfinite(scale)) {
        log::warning("Clock: ignored a time scale of " + std::to_string(scale));
        return;
    }
    timeScale_ = scale;
    ++timeScaleChanges_;
}

void Clock::setMaximumDeltaTime(float seconds) {
    if (seconds > 0.0f && std::isfinite(seconds)) maxDt_ = seconds;
}

int Clock::beginFrame(float realDt) {
    if (!(realDt >= 0.0f) || !std::isfinite(realDt)) realDt = 0.0f;
    realtime_ += realDt;
    ++frameCount_;
    unscaledDt_ = std::min(realDt, maxDt_);
    dt_ = unscaledDt_ * timeScale_;
    time_ += dt_;
    accumulator_ += dt_;
    // A hair of tolerance so that 1/60 s frames with 0.02 s steps don't drift a step late.
    const double step = fixedDt_;
    int due = 0;
    // With 0.02 s steps, a 0.05 s frame at scale 1 gives two steps and leaves 0.01 s for the next
    // frame.
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        ++due;
    }
    // The tolerance can grant a step a hair early, leaving a tiny negative remainder.
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    return due;
}

void Clock::beginPhysicsStep() {
    inPhysicsStep_ = true;
    fixedTime_ += fixedDt_;
}

void Clock::endPhysicsStep() {
    inPhysicsStep_ = false;
}

} // namespace kestrel
