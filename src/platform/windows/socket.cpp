// Sockets over Winsock, the program's one Winsock layer. The listener takes its port
// exclusively (without it another program could bind the same port with SO_REUSEADDR and
// take the sign-in callback), and no socket is inheritable. Windows hands an accepted socket
// the listener's non-blocking mode, so each one is put back into waiting mode. Outgoing
// connections (Schannel's transport) stay non-blocking and wait in select.
#include "platform/backend/socket.h"

#include "system_error.h"
#include "winsock.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <string>

namespace qlm::platform {

namespace windows {

bool ensure_winsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace windows

namespace detail {

namespace {

SOCKET socket_of(SocketId socket) { return static_cast<SOCKET>(socket); }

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

// Milliseconds to `deadline` for one select, rounded up so that the wait reaches it.
timeval select_timeout(Deadline deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now()).count();
    left = std::clamp<long long>(left, 0, 60000);
    return timeval{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
}

}  // namespace

std::expected<std::vector<StreamAddress>, StreamFailure> resolve_stream(std::string_view host, std::uint16_t port) {
    if (!windows::ensure_winsock()) return std::unexpected(StreamFailure::connect);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return std::unexpected(StreamFailure::resolve);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
    return stream_addresses(found);
}

std::optional<StartedConnect> start_connect(const StreamAddress& address) {
    // Not inherited: a started game or hand-over launcher must not hold the connection.
    SOCKET s = WSASocketW(address.family, address.type, address.protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return std::nullopt;
    StartedConnect started{.socket = OwnedSocket(static_cast<SocketId>(s))};
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) return std::nullopt;
    const auto* to = reinterpret_cast<const sockaddr*>(address.bytes.data());
    if (::connect(s, to, static_cast<int>(address.length)) == 0) return started;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return std::nullopt;
    started.pending = true;
    return started;
}

bool connect_succeeded(SocketId socket) {
    int error = 0;
    int length = sizeof error;
    return getsockopt(socket_of(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
           error == 0;
}

std::expected<bool, StreamFailure> wait_until(SocketId socket, Readiness which, Deadline deadline) {
    for (;;) {
        if (Deadline::clock::now() >= deadline) return false;
        timeval tv = select_timeout(deadline);
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket_of(socket), &ready);
        FD_SET(socket_of(socket), &failed);
        // A connect that failed shows only in the failed set.
        int n = select(0, which == Readiness::read ? &ready : nullptr, which == Readiness::write ? &ready : nullptr,
                       &failed, &tv);
        if (n < 0) return std::unexpected(StreamFailure::broken);
        if (n > 0) return true;
    }
}

std::expected<std::optional<std::size_t>, StreamFailure> send_now(SocketId socket, std::string_view bytes) {
    int ask = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 20));
    for (;;) {
        int n = ::send(socket_of(socket), bytes.data(), ask, 0);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        if (error == WSAEWOULDBLOCK) return std::optional<std::size_t>();
        return std::unexpected(StreamFailure::broken);
    }
}

std::expected<std::optional<std::size_t>, StreamFailure> receive_now(SocketId socket, std::span<char> out) {
    int ask = static_cast<int>(std::min<std::size_t>(out.size(), 1u << 20));
    for (;;) {
        int n = ::recv(socket_of(socket), out.data(), ask, 0);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        if (error == WSAEWOULDBLOCK) return std::optional<std::size_t>();
        return std::unexpected(StreamFailure::broken);
    }
}

void close_socket(SocketId socket) { ::closesocket(socket_of(socket)); }

std::error_code set_socket_timeout(SocketId socket, SocketTimeout which, std::chrono::milliseconds limit) {
    DWORD ms = static_cast<DWORD>(std::clamp<long long>(limit.count(), 1, 0x7FFFFFFF));
    int option = which == SocketTimeout::read ? SO_RCVTIMEO : SO_SNDTIMEO;
    if (setsockopt(socket_of(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) != 0)
        return windows::last_socket_error();
    return {};
}

std::expected<std::size_t, std::error_code> receive_some(SocketId socket, std::span<char> out) {
    int ask = static_cast<int>(std::min<std::size_t>(out.size(), 1u << 30));
    for (;;) {
        int n = ::recv(socket_of(socket), out.data(), ask, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        return std::unexpected(windows::socket_error_from(error));
    }
}

bool send_all(SocketId socket, std::string_view bytes) {
    while (!bytes.empty()) {
        int ask = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
        int n = ::send(socket_of(socket), bytes.data(), ask, 0);
        if (n < 0) {
            if (WSAGetLastError() == WSAEINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::expected<OwnedSocket, std::error_code> listen_on_loopback(std::uint16_t port) {
    if (!windows::ensure_winsock()) return std::unexpected(std::make_error_code(std::errc::network_down));
    SOCKET s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return std::unexpected(windows::last_socket_error());
    OwnedSocket socket(static_cast<SocketId>(s));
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
    return socket;
}

std::error_code set_non_blocking(SocketId listener) {
    u_long on = 1;
    if (ioctlsocket(socket_of(listener), FIONBIO, &on) != 0) return windows::last_socket_error();
    return {};
}

std::expected<std::uint16_t, std::error_code> local_port(SocketId socket) {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(socket_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::unexpected(windows::last_socket_error());
    if (address.sin_family != AF_INET) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
    return ntohs(address.sin_port);
}

std::expected<std::optional<OwnedSocket>, std::error_code> accept_waiting(SocketId listener) {
    SOCKET s = ::accept(socket_of(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        int error = WSAGetLastError();
        if (means_none_pending(error)) return std::optional<OwnedSocket>();
        return std::unexpected(windows::socket_error_from(error));
    }
    OwnedSocket accepted(static_cast<SocketId>(s));
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long off = 0;
    if (ioctlsocket(s, FIONBIO, &off) != 0) return std::unexpected(windows::last_socket_error());
    return std::optional<OwnedSocket>(std::move(accepted));
}

}  // namespace detail

}  // namespace qlm::platform
