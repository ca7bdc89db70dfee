#include "support/file_system.h"

#include <windows.h>

namespace qlm::test {

bool make_fifo(const std::filesystem::path&) { return false; }

std::uint64_t bytes_read_by_process() {
    IO_COUNTERS counters{};
    return GetProcessIoCounters(GetCurrentProcess(), &counters) ? counters.ReadTransferCount : 0;
}

}  // namespace qlm::test
