// Loopback sockets over BSD sockets. Connections come out of accept in waiting mode even
// though the listener polls: Linux's accept4 does not pass O_NONBLOCK on.
#include "platform/socket.h"

#include "unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qlm::platform {

struct Connection::Native {
    detail::UniqueFd fd;
};

struct LoopbackListener::Native {
    detail::UniqueFd fd;
};

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// The descriptor behind `native`, or -1 once closed.
template <typename NativePointer>
int fd_of(const NativePointer& native) {
    return native ? native->fd.get() : -1;
}

std::error_code set_timeout(int fd, int option, std::chrono::milliseconds limit) {
    if (fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    auto ms = std::max<long long>(limit.count(), 1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) < 0) return last_error();
    return {};
}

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

}  // namespace

Connection::Connection(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

std::error_code Connection::set_read_timeout(std::chrono::milliseconds limit) {
    return set_timeout(fd_of(native_), SO_RCVTIMEO, limit);
}

std::error_code Connection::set_write_timeout(std::chrono::milliseconds limit) {
    return set_timeout(fd_of(native_), SO_SNDTIMEO, limit);
}

std::expected<std::size_t, std::error_code> Connection::read_some(std::span<char> out) {
    int fd = fd_of(native_);
    if (fd < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    if (out.empty()) return 0;
    for (;;) {
        ssize_t n = ::recv(fd, out.data(), out.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::unexpected(std::make_error_code(std::errc::timed_out));
        return std::unexpected(last_error());
    }
}

bool Connection::write_all(std::string_view bytes) {
    int fd = fd_of(native_);
    if (fd < 0) return false;
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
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
    detail::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return std::unexpected(last_error());
    int fd = socket.get();
    LoopbackListener listener(std::make_unique<Native>(std::move(socket)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) return std::unexpected(last_error());
    if (::listen(fd, SOMAXCONN) < 0) return std::unexpected(last_error());
    return listener;
}

std::error_code LoopbackListener::set_non_blocking() {
    int fd = fd_of(native_);
    if (fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return last_error();
    return {};
}

std::expected<std::uint16_t, std::error_code> LoopbackListener::port() const {
    int fd = fd_of(native_);
    if (fd < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) return std::unexpected(last_error());
    if (address.sin_family != AF_INET) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
    return ntohs(address.sin_port);
}

std::expected<std::optional<Connection>, std::error_code> LoopbackListener::accept_pending() {
    int fd = fd_of(native_);
    if (fd < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    detail::UniqueFd accepted(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (accepted.valid())
        return std::optional<Connection>(Connection(std::make_unique<Connection::Native>(std::move(accepted))));
    if (means_none_pending(errno)) return std::optional<Connection>();
    return std::unexpected(last_error());
}

void LoopbackListener::close() { native_.reset(); }

}  // namespace qlm::platform
