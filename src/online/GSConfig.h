// The games service's configuration: the leaderboard and the ten achievements, as the games service
// identifies them (from the build's service settings), and whether the player is signed in. The
// game submits nothing; these are configuration only.
#pragma once

#include <string>

namespace kestrel {

struct ServiceSettings;

struct GSConfig {
    static inline std::string LB_1;
    static inline std::string ACH_1, ACH_2, ACH_3, ACH_4, ACH_5, ACH_6, ACH_7, ACH_8, ACH_9, ACH_10;
    /// False until the games service reports a successful sign-in.
    static inline bool isSignG = false;

    /// Takes the identifiers from the build's settings.
    static void configure(const ServiceSettings& settings);
    /// The games service's sign-in event (its text is not used).
    static void OnSignIn(const std::string& message);
};

} // namespace kestrel
