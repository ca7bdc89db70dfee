// File names: the program's UTF-8 text as paths and back, and renames that must not replace
// what is already there.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qlm::platform {

// The path that UTF-8 `text` names. Every string of the program becomes a path here and
// nowhere else: Windows reads a plain string's bytes in its ANSI code page, so "José" or
// "東京" in a folder name would name another folder. Invalid UTF-8 becomes U+FFFD on Windows
// (the bytes themselves on Linux); it never throws.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of `path`, its way back: for messages, records and children's variables.
// A Windows name that is no valid UTF-16 gets U+FFFD for each unpaired unit; never throws.
std::string utf8_from_path(const std::filesystem::path& path);

// Renames `from` to `to`, failing (EEXIST) when `to` already exists; atomic.
std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

}  // namespace qlm::platform
