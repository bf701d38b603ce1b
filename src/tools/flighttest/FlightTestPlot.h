// Pictures of the flight test's dynamic modes: one PNG per aeroplane with the recorded response of
// each manoeuvre against time (dark), the fitted curve over it (red), and shaded the band the
// flying-qualities criteria allow from the fit's start. Drawn on the CPU into pixels and written
// through the engine's image writer, so it works headless.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/log/Result.h"
#include "tools/flighttest/FlightModes.h"

namespace kestrel {

/// Writes the picture of one aeroplane's modes to file (a PNG; its folder must exist). A message
/// naming the file on failure.
Status writeModePlot(const std::string& title, const std::vector<ModeMeasurement>& modes,
                     const std::filesystem::path& file);

} // namespace kestrel
