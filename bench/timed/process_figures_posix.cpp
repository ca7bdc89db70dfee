/*
 * Reads the memory figures from Linux's /proc/self/status and the CPU time from the calling
 * thread's own clock.
 */
#include "process_figures.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace qlm::bench {

namespace {

long status_kib(const std::string& status, const char* key) {
    auto at = status.find(key);
    // stol skips the blanks after the key and stops before the unit; a missing key gives -1, as in
    // an unfilled ProcessMemory.
    return at == std::string::npos ? -1 : std::stol(status.substr(at + std::strlen(key)));
}

}  // namespace

ProcessMemory process_memory() {
    std::ifstream file("/proc/self/status");
    std::string status((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {status_kib(status, "VmRSS:"), status_kib(status, "VmHWM:")};
}

bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The write can sit in the stream's buffer until flushed, so a refusal may show only here.
    return static_cast<bool>(clear.flush());
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace qlm::bench
