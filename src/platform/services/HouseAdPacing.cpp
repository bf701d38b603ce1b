#include "platform/services/HouseAdPacing.h"

namespace kestrel {

void HouseAdPacing::asked(const std::string& moment) {
    sinceAsked_ = 0.0f;
    atRetry_ = moment == retryMoment;
    if (atRetry_) {
        // The retry after one that showed an ad shows none; the one after that may again.
        retryBlocked_ = shownAtLastRetry_;
        shownAtLastRetry_ = false;
    } else {
        retryBlocked_ = false;
    }
}

bool HouseAdPacing::allows() const {
    return sinceShown_ >= gapSeconds && sinceAsked_ < kAskWindowSeconds && !retryBlocked_;
}

void HouseAdPacing::shown() {
    sinceShown_ = 0.0f;
    if (atRetry_) shownAtLastRetry_ = true;
}

void HouseAdPacing::advance(float realDt) {
    if (realDt <= 0.0f) return;
    sinceShown_ += realDt;
    sinceAsked_ += realDt;
}

} // namespace kestrel
