// Loopback sockets over Winsock. The listener takes its port exclusively (without it another
// program could bind the same port with SO_REUSEADDR and take the sign-in callback), and no
// socket is inheritable. Windows hands an accepted socket the listener's non-blocking mode,
// so each one is put back into waiting mode.
#include "platform/socket.h"

#include "system_error.h"
#include "winsock.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace qlm::platform {

namespace {

class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(SOCKET s) : socket_(s) {}
    UniqueSocket(UniqueSocket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept {
        if (this != &other) {
            reset();
            socket_ = std::exchange(other.socket_, INVALID_SOCKET);
        }
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    ~UniqueSocket() { reset(); }

    SOCKET get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_SOCKET; }
    void reset() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace

struct Connection::Native {
    UniqueSocket socket;
};

struct LoopbackListener::Native {
    UniqueSocket socket;
};

namespace windows {

bool ensure_winsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace windows

namespace {

std::error_code closed() { return std::make_error_code(std::errc::bad_file_descriptor); }

template <typename NativePointer>
SOCKET socket_of(const NativePointer& native) {
    return native ? native->socket.get() : INVALID_SOCKET;
}

std::error_code set_timeout(SOCKET s, int option, std::chrono::milliseconds limit) {
    if (s == INVALID_SOCKET) return closed();
    DWORD ms = static_cast<DWORD>(std::clamp<long long>(limit.count(), 1, 0x7FFFFFFF));
    if (setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) != 0)
        return windows::last_socket_error();
    return {};
}

// The accept errors of a peer that went away before it was taken, or of the network; the
// listener itself is fine.
bool means_none_pending(int error) {
    switch (error) {
    case WSAEWOULDBLOCK:
    case WSAEINTR:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAEHOSTDOWN:
    case WSAEHOSTUNREACH:
    case WSAENOPROTOOPT:
    case WSAEOPNOTSUPP:
    case WSAEACCES:
        return true;
    default:
        return false;
    }
}

}  // namespace

Connection::Connection(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

std::error_code Connection::set_read_timeout(std::chrono::milliseconds limit) {
    return set_timeout(socket_of(native_), SO_RCVTIMEO, limit);
}

std::error_code Connection::set_write_timeout(std::chrono::milliseconds limit) {
    return set_timeout(socket_of(native_), SO_SNDTIMEO, limit);
}

std::expected<std::size_t, std::error_code> Connection::read_some(std::span<char> out) {
    SOCKET s = socket_of(native_);
    if (s == INVALID_SOCKET) return std::unexpected(closed());
    if (out.empty()) return 0;
    int ask = static_cast<int>(std::min<std::size_t>(out.size(), 1u << 30));
    for (;;) {
        int n = ::recv(s, out.data(), ask, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        return std::unexpected(windows::socket_error_from(error));
    }
}

bool Connection::write_all(std::string_view bytes) {
    SOCKET s = socket_of(native_);
    if (s == INVALID_SOCKET) return false;
    while (!bytes.empty()) {
        int ask = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
        int n = ::send(s, bytes.data(), ask, 0);
        if (n < 0) {
            if (WSAGetLastError() == WSAEINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Connection::close() { native_.reset(); }

LoopbackListener::LoopbackListener(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept = default;
LoopbackListener::~LoopbackListener() = default;

std::expected<LoopbackListener, std::error_code> LoopbackListener::bind(std::uint16_t port) {
    if (!windows::ensure_winsock()) return std::unexpected(std::make_error_code(std::errc::network_down));
    UniqueSocket socket(
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (!socket.valid()) return std::unexpected(windows::last_socket_error());
    SOCKET s = socket.get();
    LoopbackListener listener(std::make_unique<Native>(std::move(socket)));
    BOOL exclusive = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0)
        return std::unexpected(windows::last_socket_error());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::unexpected(windows::last_socket_error());
    if (::listen(s, SOMAXCONN) != 0) return std::unexpected(windows::last_socket_error());
    return listener;
}

std::error_code LoopbackListener::set_non_blocking() {
    SOCKET s = socket_of(native_);
    if (s == INVALID_SOCKET) return closed();
    u_long on = 1;
    if (ioctlsocket(s, FIONBIO, &on) != 0) return windows::last_socket_error();
    return {};
}

std::expected<std::uint16_t, std::error_code> LoopbackListener::port() const {
    SOCKET s = socket_of(native_);
    if (s == INVALID_SOCKET) return std::unexpected(closed());
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::unexpected(windows::last_socket_error());
    if (address.sin_family != AF_INET) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
    return ntohs(address.sin_port);
}

std::expected<std::optional<Connection>, std::error_code> LoopbackListener::accept_pending() {
    SOCKET s = socket_of(native_);
    if (s == INVALID_SOCKET) return std::unexpected(closed());
    UniqueSocket accepted(::accept(s, nullptr, nullptr));
    if (!accepted.valid()) {
        int error = WSAGetLastError();
        if (means_none_pending(error)) return std::optional<Connection>();
        return std::unexpected(windows::socket_error_from(error));
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(accepted.get()), HANDLE_FLAG_INHERIT, 0);
    u_long off = 0;
    if (ioctlsocket(accepted.get(), FIONBIO, &off) != 0) return std::unexpected(windows::last_socket_error());
    return std::optional<Connection>(Connection(std::make_unique<Connection::Native>(std::move(accepted))));
}

void LoopbackListener::close() { native_.reset(); }

}  // namespace qlm::platform
