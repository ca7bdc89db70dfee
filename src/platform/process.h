// Starting other programs: the game and other launcher copies. The launcher never waits
// for them; a reaper thread collects each child so none is left behind as a zombie.
#pragma once

#include "platform/files.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qlm::platform {

// One environment variable to set (or replace) in a child's environment.
struct EnvironmentEntry {
    std::string name;
    std::string value;
};

// How the child's standard input is connected.
enum class ChildInput { Inherit, Pipe };

// A started child, with the write end of its standard-input pipe when it has one.
class StartedChild {
public:
    StartedChild(StartedChild&& other) noexcept;
    StartedChild& operator=(StartedChild&&) = delete;
    ~StartedChild();

    // Writes `bytes` with one write call; false when the write fails or is short (the
    // child closed its input). Never raises SIGPIPE.
    bool write_input_once(std::span<const char> bytes);

    // Closes the pipe: the child sees the end of its input.
    void close_input();

private:
    friend std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path&,
                                                                      std::span<const std::string>,
                                                                      std::span<const EnvironmentEntry>, ChildInput);
    friend std::expected<StartedChild, std::error_code> start_process(const HeldFile&, std::span<const std::string>,
                                                                      std::span<const EnvironmentEntry>, ChildInput);
    struct Native;  // the system's end of the input pipe, defined by the backend
    explicit StartedChild(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// Starts `program` with `arguments` (not including the program itself). The child inherits
// the working directory, the environment (plus `extra`), standard output and standard error.
std::expected<StartedChild, std::error_code> start_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input);

// Starts the held program as above, while it is held: what starts is the file that was
// opened (and checked through it), not whatever its path names by then.
std::expected<StartedChild, std::error_code> start_process(const HeldFile& program,
                                                           std::span<const std::string> arguments,
                                                           std::span<const EnvironmentEntry> extra,
                                                           ChildInput input);

// Full path of the running executable, if the system can tell.
std::optional<std::filesystem::path> current_executable();

// Ends the process with `status` once standard output and standard error are flushed,
// without running atexit handlers or the destructors of static objects: threads that are
// abandoned at close (a worker mid-download, the hub) may still be inside the TLS and
// crypto libraries, whose clean-up would free what they are using. Builds with the leak
// checker run its check here first, since it would otherwise run at exit.
[[noreturn]] void end_process(int status);

}  // namespace qlm::platform
