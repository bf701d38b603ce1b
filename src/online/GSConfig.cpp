/*
 * Copies the service identifiers into class-wide strings and records the sign-in.
 */
#include "online/GSConfig.h"

#include "platform/services/ServiceSettings.h"

namespace kestrel {

void GSConfig::configure(const ServiceSettings& s) {
    LB_1 = s.leaderboard;
    // Index 0 is ACH_1 and index 9 is ACH_10; the settings must hold no more than these ten.
    std::string* ach[] = {&ACH_1, &ACH_2, &ACH_3, &ACH_4, &ACH_5, &ACH_6, &ACH_7, &ACH_8, &ACH_9, &ACH_10};
    for (size_t i = 0; i < s.achievements.size(); ++i)
        *ach[i] = s.achievements[i];
}

void GSConfig::OnSignIn(const std::string& /*message*/) {
    isSignG = true;
}

} // namespace kestrel
