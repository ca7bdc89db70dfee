// What the Windows test helpers need of Wine: names on the Linux side of its drive mapping,
// and Linux programs started through /bin/sh. Under Wine only, which is where they run.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm::test::wine {

// "C:\users\..." as the Linux side sees it.
std::string unix_path(const std::filesystem::path& path);

// A Linux path as this process names it.
std::filesystem::path windows_path(const char* unix);

// `argv` as one shell command ("exec 'prog' 'arg'..."); Windows paths among the arguments
// become Unix ones.
std::string shell_command(const std::vector<std::string>& argv);

// Quoted for /bin/sh.
std::string quoted(const std::string& text);

// Runs `script` with /bin/sh on the Linux side; nothing waits for it.
bool start_shell(const std::string& script);


}  // namespace qlm::test::wine
