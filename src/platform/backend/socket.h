// What each backend provides beneath the shared life of the loopback sockets and the outgoing
// streams (socket.cpp): the system's calls on a socket, and a name's addresses.
#pragma once

#include "platform/socket.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// One address a host name resolved to, copied out of the system's list: what the socket for
// it is made with, and the address in the system's own form.
struct StreamAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    alignas(8) std::array<std::byte, 128> bytes{};  // room and alignment for any (a sockaddr_storage)
    std::size_t length = 0;
};

// The addresses of `host`:`port` for a TCP connection, in the system's order of preference.
std::expected<std::vector<StreamAddress>, StreamFailure> resolve_stream(std::string_view host, std::uint16_t port);

// getaddrinfo's list as StreamAddresses, for both backends: the two systems name its fields alike.
template <typename AddressInfo>
std::vector<StreamAddress> stream_addresses(const AddressInfo* list) {
    std::vector<StreamAddress> addresses;
    for (const AddressInfo* a = list; a; a = a->ai_next) {
        StreamAddress address{.family = a->ai_family, .type = a->ai_socktype, .protocol = a->ai_protocol};
        if (a->ai_addrlen > address.bytes.size()) continue;
        address.length = a->ai_addrlen;
        std::memcpy(address.bytes.data(), a->ai_addr, a->ai_addrlen);
        addresses.push_back(address);
    }
    return addresses;
}

// A socket whose connect to an address has begun: done at once, or left to the system.
struct StartedConnect {
    OwnedSocket socket;
    bool pending = false;  // still connecting: writable once it is over, either way
};

// A new socket for `address` with its connect begun; nothing when the system refused it at once.
std::optional<StartedConnect> start_connect(const StreamAddress& address);

// Whether a pending connect that has ended (its socket shows writable) made the connection.
bool connect_succeeded(SocketId socket);

enum class Readiness { read, write };

// Waits until `socket` can be read (or written) without waiting, or has failed; false when
// `deadline` passes first.
std::expected<bool, StreamFailure> wait_until(SocketId socket, Readiness which, Deadline deadline);

// One send or receive that does not wait: the bytes moved (0 on receive is the peer's end),
// or nothing when it would have to wait.
std::expected<std::optional<std::size_t>, StreamFailure> send_now(SocketId socket, std::string_view bytes);
std::expected<std::optional<std::size_t>, StreamFailure> receive_now(SocketId socket, std::span<char> out);

}  // namespace qlm::platform::detail
