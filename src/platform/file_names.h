// Renames that must not replace what is already there.
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace qlm::platform {

// Renames `from` to `to`, failing (EEXIST) when `to` already exists; atomic.
std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

}  // namespace qlm::platform
