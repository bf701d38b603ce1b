/*
 * Feeds synthetic mode measurements to writeModePlot, then reads the PNG back and counts pixels by
 * colour, so the check rests on the saved file and not on the call's status alone. The failure
 * cases need both an error status and a message naming the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/render/RenderDevice.h"
#include "tools/flighttest/FlightTestPlot.h"

using namespace kestrel;

namespace {

// A decaying cosine serves as both response and fit, so the two curves coincide from fitStart on.
// The band decays more slowly (0.15 against 0.5) and therefore encloses them: at t = 1 it spans
// about ±4.30 while the response is about -3.00.
ModeMeasurement decayingMode() {
    ModeMeasurement m;
    m.mode = FlightMode::DutchRoll;
    m.measured = m.fitOk = m.meetsTarget = true;
    m.fitStart = 1.0;
    for (double t = 0.0; t <= 10.0; t += 0.02) {
        const double v = 5.0 * std::exp(-0.5 * t) * std::cos(3.0 * t);
        m.t.push_back(t);
        m.y.push_back(v);
        // NAN marks samples before fitStart, keeping all five vectors the same length as t.
        m.fitted.push_back(t >= 1.0 ? v : NAN);
        m.bandLo.push_back(t >= 1.0 ? -5.0 * std::exp(-0.15 * t) : NAN);
        m.bandHi.push_back(t >= 1.0 ? 5.0 * std::exp(-0.15 * t) : NAN);
    }
    return m;
}

} // namespace

// The picture is a PNG of one panel per mode, with the response, the fit and the band drawn in it.
TEST(FlightTestPlot, WritesOnePanelPerModeWithTheBandShaded) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrel-plot-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "twin.png";
    const Status written = writeModePlot("Twin", {decayingMode(), decayingMode()}, file);
    ASSERT_TRUE(written.ok()) << written.error();
    const auto read = readImageFile(file);
    ASSERT_TRUE(read.ok()) << read.error();
    const ScreenPixels& pixels = read.value();
    EXPECT_EQ(pixels.width, 960);
    EXPECT_EQ(pixels.height, 40 + 2 * 210);
    int band = 0, fit = 0;
    for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
        const uint8_t r = pixels.rgba[i], g = pixels.rgba[i + 1], b = pixels.rgba[i + 2];
        // Only exact colour matches add one, so blended edge pixels go uncounted and the limits
        // below are minimums.
        band += r == 196 && g == 232 && b == 196;
        fit += r == 210 && g == 40 && b == 40;
    }
    EXPECT_GT(band, 5000);
    EXPECT_GT(fit, 500);
    std::filesystem::remove_all(folder);
}

TEST(FlightTestPlot, UnwritableFileOrNothingToDrawIsAnError) {
    const std::filesystem::path missing = "/nonexistent-kestrel-folder/trainer.png";
    const Status unwritable = writeModePlot("Trainer", {decayingMode()}, missing);
    EXPECT_FALSE(unwritable.ok());
    EXPECT_NE(unwritable.error().find("trainer.png"), std::string::npos) << unwritable.error();
    // The folder is ordinary here, leaving the empty mode list as the reason to fail.
    const Status empty = writeModePlot("Trainer", {}, "/tmp/kestrel-empty.png");
    EXPECT_FALSE(empty.ok());
    EXPECT_NE(empty.error().find("kestrel-empty.png"), std::string::npos) << empty.error();
}
