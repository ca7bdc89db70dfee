// What each backend provides beneath the shared life of the loopback sockets (socket.cpp):
// the system's calls on a socket that is open.
#pragma once

#include "platform/socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

namespace qlm::platform::detail {

// The system's socket as a number: a descriptor, or a Winsock SOCKET.
using SocketId = std::uintptr_t;

void close_socket(SocketId socket);

// The one owner of an open socket: closes it exactly once.
class OwnedSocket {
public:
    OwnedSocket() = default;
    explicit OwnedSocket(SocketId socket) : socket_(socket) {}
    OwnedSocket(OwnedSocket&& other) noexcept : socket_(std::exchange(other.socket_, std::nullopt)) {}
    OwnedSocket& operator=(OwnedSocket&& other) noexcept {
        if (this != &other) {
            reset();
            socket_ = std::exchange(other.socket_, std::nullopt);
        }
        return *this;
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    ~OwnedSocket() { reset(); }

    std::optional<SocketId> get() const { return socket_; }
    void reset() {
        if (socket_) close_socket(*socket_);
        socket_.reset();
    }

private:
    std::optional<SocketId> socket_;
};

enum class SocketTimeout { read, write };

std::error_code set_socket_timeout(SocketId socket, SocketTimeout which, std::chrono::milliseconds limit);

// Waits for up to out.size() bytes (out is not empty); 0 at the end of input.
std::expected<std::size_t, std::error_code> receive_some(SocketId socket, std::span<char> out);

bool send_all(SocketId socket, std::string_view bytes);

// A socket listening on 127.0.0.1 at `port` (0: the system chooses), not inheritable.
std::expected<OwnedSocket, std::error_code> listen_on_loopback(std::uint16_t port);

std::error_code set_non_blocking(SocketId listener);

std::expected<std::uint16_t, std::error_code> local_port(SocketId socket);

// A waiting connection, in waiting mode and not inheritable; nothing when none is pending,
// which includes the errors the network passes up for a peer that went away.
std::expected<std::optional<OwnedSocket>, std::error_code> accept_waiting(SocketId listener);

// Outgoing connections: non-blocking sockets that no started program inherits.
using Deadline = TcpStream::Deadline;

// A socket connected to `host`:`port` before `deadline`.
std::expected<OwnedSocket, StreamFailure> connect_stream(std::string_view host, std::uint16_t port, Deadline deadline);

enum class Readiness { read, write };

// Waits until `socket` can be read (or written) without waiting, or has failed; false when
// `deadline` passes first.
std::expected<bool, StreamFailure> wait_until(SocketId socket, Readiness which, Deadline deadline);

// One send or receive that does not wait: the bytes moved (0 on receive is the peer's end),
// or nothing when it would have to wait.
std::expected<std::optional<std::size_t>, StreamFailure> send_now(SocketId socket, std::string_view bytes);
std::expected<std::optional<std::size_t>, StreamFailure> receive_now(SocketId socket, std::span<char> out);

}  // namespace qlm::platform::detail
