/*
 * Reads this process's memory and time figures from the Linux proc files, the allocator and the
 * kernel clocks. Each call takes a fresh reading and keeps no state, so usage over a stretch of
 * work is the difference of two calls. The build decides whether the heap functions ask
 * AddressSanitizer or the C library.
 */
#include "tools/soak/ProcessStats.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested because a preprocessor without __has_feature could not parse the call in the same
// condition.
#define KESTREL_ASAN 1
#endif
#endif
#if defined(KESTREL_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace kestrel::process {

namespace {

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon makes the whole key match, not just the start of a longer one.
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream value(line.substr(prefix.size()));
        long kb = 0;
        // Skips the padding and stops before the unit: "VmRSS:   2048 kB" gives 2048.
        value >> kb;
        return kb;
    }
    return 0;
}

} // namespace

long residentKb() {
    return statusKb("VmRSS");
}
long peakResidentKb() {
    return statusKb("VmHWM");
}

long heapInUseKb() {
#if defined(KESTREL_ASAN)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = ::mallinfo2();
    // Blocks mapped on their own are counted apart from the arenas, so both are added.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

void returnFreeMemory() {
#if defined(KESTREL_ASAN)
    __sanitizer_purge_allocator();
#else
    ::malloc_trim(0);
#endif
}

namespace {
double clockMs(clockid_t clock) {
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) return -1.0;
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}
} // namespace

double cpuMilliseconds() {
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}
double threadCpuMilliseconds() {
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

double millisecondsSinceStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) is in parentheses and may hold spaces: count from its end.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    // Skips the parenthesis and the space after it.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 3 (the state) is the first after the name; the start time is field 22.
    for (int i = 3; i < 22; ++i)
        if (!(fields >> field)) return -1.0;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1.0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    // The start time counts from boot, suspended time included.
    if (ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
    // At 100 ticks a second, a start at tick 12,345 is 123,450 ms after boot; read at 125,000 ms,
    // the result is 1,550.
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

} // namespace kestrel::process
