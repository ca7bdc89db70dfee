// Waiting in tests for something that happens elsewhere: started children finishing with
// standard output, a loopback listener taking a connection, any condition with a deadline.
#pragma once

#include "platform/socket.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::test {

// Runs `start` with this process's standard output turned into a pipe, so every child it
// starts shares that pipe; then reads the pipe until the last child has let go of it
// (normally: has exited). The children's whole output, "" when none was started, or
// nothing when a child still holds the pipe after `limit`. Keep `start` to the call under
// test: anything it prints itself lands in the pipe too.
std::optional<std::string> output_of_children(const std::function<void()>& start,
                                              std::chrono::milliseconds limit = std::chrono::seconds(20));

// Connections that the listener on 127.0.0.1:`port` has not accepted yet (the kernel's
// accept queue), or nothing when no such listener exists.
std::optional<std::size_t> unaccepted_connections(std::uint16_t port);

// A listener on 127.0.0.1 (port chosen by the system) that never accepts: whoever
// connects waits in its queue, and the test can see that someone tried.
class IdleListener {
public:
    IdleListener();
    IdleListener(const IdleListener&) = delete;
    IdleListener& operator=(const IdleListener&) = delete;
    std::uint16_t port() const { return port_; }
    std::string url(std::string_view scheme = "https") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    std::size_t connections() const { return unaccepted_connections(port_).value_or(0); }

private:
    platform::LoopbackListener listener_;
    std::uint16_t port_ = 0;
};

// The Linux kernel's table of TCP sockets (/proc/net/tcp), as this process names it.
std::filesystem::path host_tcp_table();

// Checks `done` until it holds (true) or `limit` passes (false).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The first line of the file at `path` once it holds a whole one (a child writing its pid
// or port, say), without its line end; nothing when none is there after `limit`.
std::optional<std::string> first_line_of(const std::filesystem::path& path,
                                         std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace qlm::test
