/*
 * Picks the next target's order in one pass, so the standing orders need no sorting.
 */
#include "gamestate/RouteStop.h"

#include <climits>

#include "platform/scene/Reflect.h"

namespace kestrel {

int RouteStop::next(const std::vector<int>& standing, int lastTaken) {
    // With 2, 5 and 7 standing, lastTaken 3 gives 5 and lastTaken 8 gives 2.
    int ahead = INT_MAX, first = INT_MAX;
    for (int o : standing) {
        if (o < first) first = o;
        if (o > lastTaken && o < ahead) ahead = o;
    }
    if (ahead != INT_MAX) return ahead;
    return first != INT_MAX ? first : -1;
}

KESTREL_BEHAVIOUR(RouteStop, "RouteStop", [](auto& t) { t.field("order", &RouteStop::order); });

} // namespace kestrel
