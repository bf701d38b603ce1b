// The fleet's flight-test figures as the plane pages show them. The build flies the flight test and
// writes the figures to data/flight-figures.json (kestrel --flight-test all --figures FILE); the pages
// read that file and draw each aeroplane's top speed, climb and roll rate as bars against the best of
// the five, so the bars always rank the aeroplanes as the flight test does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Result.h"

namespace kestrel {

class AssetStore;

struct PlaneFigures {
    /// The flight test's name of the aeroplane ("Trainer", "Biplane", ...).
    std::string name;
    /// Maximum level speed at full power, knots.
    float topSpeedKnots = 0.0f;
    /// Best steady climb at full power, feet per minute.
    float climbFpm = 0.0f;
    /// Roll rate at full aileron, degrees per second.
    float rollRateDegreesPerSecond = 0.0f;
};

/// A bar's length: the figure as a fraction of the best of the fleet, 0 to 1.
struct FigureBars {
    float topSpeed = 0.0f;
    float climb = 0.0f;
    float rollRate = 0.0f;
};

struct FleetFigures {
    std::vector<PlaneFigures> planes;

    /// The aeroplane of that name, or null.
    const PlaneFigures* find(std::string_view name) const;
    /// Its bars against the best of the fleet; all zero for a name not in the fleet.
    FigureBars barsFor(std::string_view name) const;
};

/// Where the build puts the figures, relative to the assets folder (or the build's generated assets).
inline constexpr const char* kFleetFiguresPath = "data/flight-figures.json";

/// Reads the figures from the file's text; the error names the file and the fault (broken JSON, no
/// "planes" list, an aeroplane without a name or with a figure that is missing, not a number, or not
/// above zero).
Result<FleetFigures> parseFleetFigures(std::string_view text, const std::string& file);

/// Reads kFleetFiguresPath (assets folder, then generated assets). Read once per file per process;
/// the first failure is logged once, as a warning naming the file, and answered the same afterwards.
Result<FleetFigures> loadFleetFigures(const AssetStore& assets);

} // namespace kestrel
