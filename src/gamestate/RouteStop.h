// A target's place on its level's route. The level generator numbers the rings in the order the
// route flies them (1 first); the target guide points at the first target still standing after the
// one taken last, in this order, going round to the start once the end of the route is passed.
#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"

namespace kestrel {

class RouteStop : public Behaviour {
  public:
    /// Place on the route, 1 for the first target.
    int order = 0;

    /// Of the orders still standing, the one the player should fly to next after taking
    /// `lastTaken` (0 before any): the first one beyond it, else the first of all. -1 when none stand.
    static int next(const std::vector<int>& standing, int lastTaken);
};

} // namespace kestrel
