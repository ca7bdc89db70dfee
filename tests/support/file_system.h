// What a test folder may hold besides files and folders, and what this process has read.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qlm::test {

// Makes a FIFO at `path`; false where the system has none (Windows).
bool make_fifo(const std::filesystem::path& path);

// Bytes this process has read from files and devices so far, as the system counts them.
std::uint64_t bytes_read_by_process();

}  // namespace qlm::test
