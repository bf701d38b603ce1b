/*
 * Reads the flight-test figures from JSON, checks them and turns them into bar lengths.
 * loadFleetFigures reads the file and keeps the outcome, good or bad, in a cache keyed by path;
 * parseFleetFigures takes the whole list or stops at the first fault. barsFor leans on the
 * parser's checks for its divisions, so planes filled in some other way must hold figures above
 * zero too.
 */
#include "menus/FlightFigures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/data/AssetStore.h"
#include "platform/data/JsonText.h"
#include "platform/log/Log.h"
#include "platform/prefs/AtomicFile.h"

namespace kestrel {

// Matches the name exactly, case included. The pointer leads into planes, so it is good only until
// the vector changes or the FleetFigures goes.
const PlaneFigures* FleetFigures::find(std::string_view name) const {
    for (const PlaneFigures& p : planes)
        if (p.name == name) return &p;
    return nullptr;
}

FigureBars FleetFigures::barsFor(std::string_view name) const {
    const PlaneFigures* p = find(name);
    if (!p) return {};
    // Each figure has its own best, which may come from a different aeroplane: top speeds of 100
    // and 125 knots give bars of 0.8 and 1, whatever the climbs are. The aeroplane asked for is in
    // the list itself, so no fraction passes 1.
    float speed = 0, climb = 0, roll = 0;
    for (const PlaneFigures& q : planes) {
        speed = std::max(speed, q.topSpeedKnots);
        climb = std::max(climb, q.climbFpm);
        roll = std::max(roll, q.rollRateDegreesPerSecond);
    }
    // The parser lets through only figures above zero, so every best is too.
    return {p->topSpeedKnots / speed, p->climbFpm / climb, p->rollRateDegreesPerSecond / roll};
}

Result<FleetFigures> parseFleetFigures(std::string_view text, const std::string& file) {
    auto parsed = parseJsonText(text, file);
    if (!parsed) return Error{parsed.error()};
    const nlohmann::json& doc = parsed.value();
    const auto planes = doc.is_object() ? doc.find("planes") : doc.end();
    // The tests run left to right, so planes is dereferenced only once it is known not to be the
    // end iterator.
    if (!doc.is_object() || planes == doc.end() || !planes->is_array() || planes->empty())
        return Error{file + ": /planes: expected a list of the aeroplanes' figures"};
    FleetFigures out;
    for (std::size_t i = 0; i < planes->size(); ++i) {
        const nlohmann::json& p = (*planes)[i];
        const std::string at = file + ": /planes/" + std::to_string(i);
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
            p["name"].get<std::string>().empty())
            return Error{at + ": expected an object with the aeroplane's \"name\""};
        PlaneFigures f;
        f.name = p["name"].get<std::string>();
        // out holds just the entries before this one, so the error points at the second of a pair.
        // find would return only the first of them.
        if (out.find(f.name)) return Error{at + ": \"" + f.name + "\" is listed twice"};
        struct Figure {
            const char* key;
            float* value;
        };
        for (const Figure& fig : {Figure{"topSpeedKnots", &f.topSpeedKnots}, Figure{"climbFpm", &f.climbFpm},
                                  Figure{"rollRateDegreesPerSecond", &f.rollRateDegreesPerSecond}}) {
            const auto v = p.find(fig.key);
            if (v == p.end() || !v->is_number())
                return Error{at + "/" + fig.key + ": expected a number (" + f.name + ")"};
            const double d = v->get<double>();
            // Zero is refused because barsFor divides by the best figure. The upper limit is
            // inclusive: 1000000 still passes.
            if (!std::isfinite(d) || d <= 0.0 || d > 1e6)
                return Error{at + "/" + fig.key + ": expected a figure above 0, got " + v->dump() + " (" +
                             f.name + ")"};
            *fig.value = static_cast<float>(d);
        }
        out.planes.push_back(std::move(f));
    }
    return out;
}

Result<FleetFigures> loadFleetFigures(const AssetStore& assets) {
    static std::map<std::string, Result<FleetFigures>> cache;
    const std::string file = assets.resolveGenerated(kFleetFiguresPath).string();
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    Result<FleetFigures> result = Error{""};
    auto bytes = readWholeFile(file, 64 * 1024);
    // The read has three outcomes: an error, no file at all, or the text, and each failure gets
    // its own message.
    if (!bytes.ok())
        result = Error{bytes.error()};
    else if (!bytes.value())
        result = Error{file + ": no such file (the build writes it by flying the flight test)"};
    else
        result = parseFleetFigures(*bytes.value(), file);
    if (!result.ok()) log::warning("Plane pages: no flight figures, the bars stay empty: " + result.error());
    // A failure is kept like a success, so a file written after the first call is not noticed
    // until the process starts again.
    return cache.emplace(file, std::move(result)).first->second;
}

} // namespace kestrel
