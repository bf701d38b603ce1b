// How often the house ads may show: the local ad provider is ready at most once every `gapSeconds`
// of running game (counted from the start too, so a new player meets no ad in the first minute
// and a half), only for a short while after the game asks at one of its ad moments (a poll still
// waiting when play goes on does not open a card over the flight), and never on two asks in a row
// at the retry moment. The game only asks when an ad is ready; this decides when that is.
#pragma once

#include <string>

namespace kestrel {

class HouseAdPacing {
  public:
    /// Seconds of running game between two shown house ads (and before the first).
    float gapSeconds = 90.0f;
    /// The ad moment (placement) of the level-failed screen's retry.
    std::string retryMoment = "levelfail";
    /// Seconds after an ask during which an ad may still become ready for it.
    static constexpr float kAskWindowSeconds = 3.0f;

    /// The game reached one of its ad moments ("menu", "levelfail", "pause", ...).
    void asked(const std::string& moment);
    /// Whether a house ad may show now.
    bool allows() const;
    /// A house ad opened its card.
    void shown();
    /// Real seconds of running game.
    void advance(float realDt);

    float secondsSinceShown() const { return sinceShown_; }

  private:
    float sinceShown_ = 0.0f;
    float sinceAsked_ = kAskWindowSeconds; // no ask yet
    bool atRetry_ = false;
    bool shownAtLastRetry_ = false;
    bool retryBlocked_ = false;
};

} // namespace kestrel
