// The identifiers the outside services issued for this game and the maker's store-page address,
// read from one committed settings file (assets/services.json) so that no identifier is written in
// code. A missing or malformed file is reported once and leaves ads off and nothing to open.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/log/Result.h"

namespace kestrel {

struct ServiceSettings {
    /// All ads on or off (the command line's --ads overrides it).
    bool adsEnabled = false;
    /// Network A's interstitial ad unit.
    std::string networkAAdUnit;
    /// Network B's interstitial placement.
    std::string networkBPlacement;
    /// The push service's application code (configured, not driven by the game).
    std::string pushApplicationCode;
    /// The games service's leaderboard and its ten achievements.
    std::string leaderboard;
    std::array<std::string, 10> achievements;
    /// The maker's store page (an http or https address).
    std::string storePageAddress;
    /// Seconds (real time) the local house ads take to load.
    float houseAdLoadSeconds = 1.0f;
    /// Seconds of running game between two house ads (and before the first).
    float houseAdGapSeconds = 90.0f;
    /// The ad moment at which no two asks in a row show a house ad (the retry after a failed level).
    std::string houseAdRetryMoment = "levelfail";
    /// The line under the house ad's picture; none when empty.
    std::string houseAdCaption;

    /// Reads the file; the error names the file and the fault.
    static Result<ServiceSettings> load(const std::filesystem::path& file);
    static Result<ServiceSettings> parse(const std::string& text, const std::string& fileName);
};

} // namespace kestrel
