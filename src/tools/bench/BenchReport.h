// --bench: the figures of a run (time to the first presented frame, the first scene's load time,
// the frame rate in a window and the memory at the end), printed to standard output when the report
// goes.
#pragma once

#include <functional>
#include <optional>

#include "platform/render/RenderDevice.h"

namespace kestrel {

class HostEngine;

class BenchReport {
  public:
    /// Watches the frames `engine` presents from now on (and prints the first one's time at once).
    explicit BenchReport(HostEngine& engine);
    /// Prints the figures gathered.
    ~BenchReport();
    BenchReport(const BenchReport&) = delete;
    BenchReport& operator=(const BenchReport&) = delete;

    /// Runs `load` (the first scene's load) and keeps the wall and processor time it took.
    bool timeLoad(const std::function<bool()>& load);

  private:
    std::optional<double> sceneLoadMs_, sceneLoadCpuMs_;
    // With a window: frames shown after the first one, the time they took and the last one's figures.
    long frames_ = 0;
    double firstFrameMs_ = 0, lastFrameMs_ = 0;
    DrawStats lastDraw_;
};

} // namespace kestrel
