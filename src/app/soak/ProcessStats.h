// What the kernel reports about this process, for the soak and the budget figures: resident memory
// (now and at its peak) and the time since the process started.
#pragma once

namespace kestrel::process {

/// Resident memory now ("VmRSS" of /proc/self/status), kibibytes; 0 when it cannot be read.
long residentKb();
/// The highest resident memory so far ("VmHWM"), kibibytes; 0 when it cannot be read.
long peakResidentKb();
/// Milliseconds since the kernel started this process (its start time in /proc/self/stat, which has
/// the kernel's clock-tick resolution, usually 10 ms); negative when it cannot be read.
double millisecondsSinceStart();

} // namespace kestrel::process
