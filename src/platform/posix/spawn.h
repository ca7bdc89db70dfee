// The one way this layer starts a program: posix_spawn with default signal handling, no
// inherited descriptors beyond the three standard streams, and a reaper for children
// nobody waits on. Used by process.cpp and browser.cpp of this backend.
#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace qlm::platform::detail {

// Where the child's standard input comes from.
enum class SpawnInput { Inherit, DevNull, Descriptor };

struct SpawnRequest {
    std::string program;                      // also the child's argv[0]
    bool search_path = false;                 // look `program` up in PATH
    std::vector<std::string> arguments;       // after the program name
    const std::vector<std::string>* environment = nullptr;  // "NAME=value"; null: ours
    SpawnInput input = SpawnInput::Inherit;
    int input_descriptor = -1;                // for SpawnInput::Descriptor
};

// The child's process id. `executable`, when given, is the file the system runs in place of
// `request.program`, which the child still sees as its name.
std::expected<int, std::error_code> spawn(const SpawnRequest& request, const std::string& executable = {});

// Waits for `pid` on a detached thread so that it never lingers as a zombie.
void reap_in_background(int pid);

}  // namespace qlm::platform::detail
