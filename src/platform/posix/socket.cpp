// Sockets over BSD sockets. Connections come out of accept in waiting mode even though the
// listener polls: Linux's accept4 does not pass O_NONBLOCK on. Outgoing connections stay
// non-blocking and wait in poll, so a deadline holds whatever the peer does.
#include "platform/backend/socket.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace qlm::platform::detail {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

int fd_of(SocketId socket) { return static_cast<int>(socket); }

// accept(2) lists these as errors of the pending connection or of the network, not of
// the listener: the peer simply is not there any more.
bool means_none_pending(int error) {
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EPERM:  // a firewall rule refused this one connection
        return true;
    default:
        return false;
    }
}

bool would_wait(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

// Milliseconds to `deadline` for one poll, rounded up so that the wait reaches it.
int poll_timeout(Deadline deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

std::expected<std::vector<StreamAddress>, StreamFailure> resolve_stream(std::string_view host, std::uint16_t port) {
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
    int fd = ::socket(address.family, address.type | SOCK_CLOEXEC | SOCK_NONBLOCK, address.protocol);
    if (fd < 0) return std::nullopt;
    StartedConnect started{.socket = OwnedSocket(static_cast<SocketId>(fd))};
    const auto* to = reinterpret_cast<const sockaddr*>(address.bytes.data());
    if (::connect(fd, to, static_cast<socklen_t>(address.length)) == 0) return started;
    if (!would_wait(errno)) return std::nullopt;
    started.pending = true;
    return started;
}

bool connect_succeeded(SocketId socket) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd_of(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::expected<bool, StreamFailure> wait_until(SocketId socket, Readiness which, Deadline deadline) {
    for (;;) {
        if (Deadline::clock::now() >= deadline) return false;
        pollfd p{fd_of(socket), static_cast<short>(which == Readiness::read ? POLLIN : POLLOUT), 0};
        int n = ::poll(&p, 1, poll_timeout(deadline));
        if (n < 0 && errno != EINTR) return std::unexpected(StreamFailure::broken);
        // An error or hang-up shows as ready: the next call on the socket says which.
        if (n > 0) return true;
    }
}

std::expected<std::optional<std::size_t>, StreamFailure> send_now(SocketId socket, std::string_view bytes) {
    for (;;) {
        ssize_t n = ::send(fd_of(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EINTR) continue;
        if (would_wait(errno)) return std::optional<std::size_t>();
        return std::unexpected(StreamFailure::broken);
    }
}

std::expected<std::optional<std::size_t>, StreamFailure> receive_now(SocketId socket, std::span<char> out) {
    for (;;) {
        ssize_t n = ::recv(fd_of(socket), out.data(), out.size(), MSG_DONTWAIT);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EINTR) continue;
        if (would_wait(errno)) return std::optional<std::size_t>();
        return std::unexpected(StreamFailure::broken);
    }
}

void close_socket(SocketId socket) { ::close(fd_of(socket)); }

std::error_code set_socket_timeout(SocketId socket, SocketTimeout which, std::chrono::milliseconds limit) {
    auto ms = std::max<long long>(limit.count(), 1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    int option = which == SocketTimeout::read ? SO_RCVTIMEO : SO_SNDTIMEO;
    if (setsockopt(fd_of(socket), SOL_SOCKET, option, &tv, sizeof tv) < 0) return last_error();
    return {};
}

std::expected<std::size_t, std::error_code> receive_some(SocketId socket, std::span<char> out) {
    for (;;) {
        ssize_t n = ::recv(fd_of(socket), out.data(), out.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::unexpected(std::make_error_code(std::errc::timed_out));
        return std::unexpected(last_error());
    }
}

bool send_all(SocketId socket, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd_of(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::expected<OwnedSocket, std::error_code> listen_on_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(last_error());
    OwnedSocket socket(static_cast<SocketId>(fd));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) return std::unexpected(last_error());
    if (::listen(fd, SOMAXCONN) < 0) return std::unexpected(last_error());
    return socket;
}

std::error_code set_non_blocking(SocketId listener) {
    int fd = fd_of(listener);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return last_error();
    return {};
}

std::expected<std::uint16_t, std::error_code> local_port(SocketId socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return std::unexpected(last_error());
    if (address.sin_family != AF_INET) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
    return ntohs(address.sin_port);
}

std::expected<std::optional<OwnedSocket>, std::error_code> accept_waiting(SocketId listener) {
    int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<OwnedSocket>(OwnedSocket(static_cast<SocketId>(fd)));
    if (means_none_pending(errno)) return std::optional<OwnedSocket>();
    return std::unexpected(last_error());
}

}  // namespace qlm::platform::detail
