/*
 * Takes the memory figures from the process's working set and the CPU time from the thread's
 * kernel and user times.
 */
#include "process_figures.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace qlm::bench {

ProcessMemory process_memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // On failure both figures stay at -1.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {static_cast<long>(counters.WorkingSetSize / 1024), static_cast<long>(counters.PeakWorkingSetSize / 1024)};
}

bool reset_peak() { return false; }

double thread_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // Joins the two 32-bit halves into one count; 25,000 ticks come out as 2.5 ms.
    auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;  // 100 ns ticks
}

}  // namespace qlm::bench
