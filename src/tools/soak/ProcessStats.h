// What the kernel reports about this process, for the soak and the budget figures: resident memory
// (now and at its peak) and the time since the process started.
#pragma once

namespace kestrel::process {

/// Resident memory now ("VmRSS" of /proc/self/status), kibibytes; 0 when it cannot be read.
long residentKb();
/// Bytes the program holds from the allocator now, kibibytes (AddressSanitizer's count in a sanitizer
/// build, the C library's otherwise).
long heapInUseKb();
/// Hands the allocator's free pages back to the system (AddressSanitizer also empties its quarantine
/// of freed blocks), so that the resident memory measured next is what the program holds.
void returnFreeMemory();
/// The highest resident memory so far ("VmHWM"), kibibytes; 0 when it cannot be read.
long peakResidentKb();
/// Processor time used so far by all the process's threads, milliseconds.
double cpuMilliseconds();
/// Processor time used so far by the calling thread, milliseconds.
double threadCpuMilliseconds();
/// Milliseconds since the kernel started this process (its start time in /proc/self/stat, which has
/// the kernel's clock-tick resolution, usually 10 ms); negative when it cannot be read.
double millisecondsSinceStart();

} // namespace kestrel::process
