// What the loopback sockets are on every system: who owns the socket, what a closed one
// answers, the empty read, and trying a name's addresses in turn. The system's calls are the
// backend's (backend/socket.h).
#include "platform/socket.h"

#include "platform/backend/socket.h"

#include <utility>

namespace qlm::platform {

struct Connection::Native {
    detail::OwnedSocket socket;
};

struct LoopbackListener::Native {
    detail::OwnedSocket socket;
};

struct TcpStream::Native {
    detail::OwnedSocket socket;
};

namespace {

std::error_code closed() { return std::make_error_code(std::errc::bad_file_descriptor); }

// The socket behind `native`, or nothing once closed.
template <typename NativePointer>
std::optional<detail::SocketId> socket_of(const NativePointer& native) {
    return native ? native->socket.get() : std::nullopt;
}

}  // namespace

Connection::Connection(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

std::error_code Connection::set_read_timeout(std::chrono::milliseconds limit) {
    auto socket = socket_of(native_);
    if (!socket) return closed();
    return detail::set_socket_timeout(*socket, detail::SocketTimeout::read, limit);
}

std::error_code Connection::set_write_timeout(std::chrono::milliseconds limit) {
    auto socket = socket_of(native_);
    if (!socket) return closed();
    return detail::set_socket_timeout(*socket, detail::SocketTimeout::write, limit);
}

std::expected<std::size_t, std::error_code> Connection::read_some(std::span<char> out) {
    auto socket = socket_of(native_);
    if (!socket) return std::unexpected(closed());
    if (out.empty()) return 0;
    return detail::receive_some(*socket, out);
}

bool Connection::write_all(std::string_view bytes) {
    auto socket = socket_of(native_);
    return socket && detail::send_all(*socket, bytes);
}

void Connection::close() { native_.reset(); }

LoopbackListener::LoopbackListener(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept = default;
LoopbackListener::~LoopbackListener() = default;

std::expected<LoopbackListener, std::error_code> LoopbackListener::bind(std::uint16_t port) {
    auto socket = detail::listen_on_loopback(port);
    if (!socket) return std::unexpected(socket.error());
    return LoopbackListener(std::make_unique<Native>(std::move(*socket)));
}

std::error_code LoopbackListener::set_non_blocking() {
    auto socket = socket_of(native_);
    if (!socket) return closed();
    return detail::set_non_blocking(*socket);
}

std::expected<std::uint16_t, std::error_code> LoopbackListener::port() const {
    auto socket = socket_of(native_);
    if (!socket) return std::unexpected(closed());
    return detail::local_port(*socket);
}

std::expected<std::optional<Connection>, std::error_code> LoopbackListener::accept_pending() {
    auto socket = socket_of(native_);
    if (!socket) return std::unexpected(closed());
    auto accepted = detail::accept_waiting(*socket);
    if (!accepted) return std::unexpected(accepted.error());
    if (!*accepted) return std::optional<Connection>();
    return std::optional<Connection>(Connection(std::make_unique<Connection::Native>(std::move(**accepted))));
}

void LoopbackListener::close() { native_.reset(); }

TcpStream::TcpStream(std::unique_ptr<Native> native) : native_(std::move(native)) {}
TcpStream::TcpStream(TcpStream&& other) noexcept = default;
TcpStream& TcpStream::operator=(TcpStream&& other) noexcept = default;
TcpStream::~TcpStream() = default;

std::expected<TcpStream, StreamFailure> TcpStream::connect(std::string_view host, std::uint16_t port, Deadline deadline) {
    auto addresses = detail::resolve_stream(host, port);
    if (!addresses) return std::unexpected(addresses.error());
    // An address that refuses, or fails while it connects, leaves the next one its chance; the
    // deadline is for all of them together.
    for (const auto& address : *addresses) {
        auto started = detail::start_connect(address);
        if (!started) continue;
        auto socket = *started->socket.get();
        if (started->pending) {
            auto ready = detail::wait_until(socket, detail::Readiness::write, deadline);
            if (ready && !*ready) return std::unexpected(StreamFailure::timed_out);
            if (!ready || !detail::connect_succeeded(socket)) continue;
        }
        return TcpStream(std::make_unique<Native>(std::move(started->socket)));
    }
    return std::unexpected(StreamFailure::connect);
}

std::expected<void, StreamFailure> TcpStream::send_all(std::string_view bytes, Deadline deadline) {
    auto socket = socket_of(native_);
    if (!socket) return std::unexpected(StreamFailure::broken);
    while (!bytes.empty()) {
        auto sent = detail::send_now(*socket, bytes);
        if (!sent) return std::unexpected(sent.error());
        if (*sent) {
            bytes.remove_prefix(**sent);
            continue;
        }
        auto ready = detail::wait_until(*socket, detail::Readiness::write, deadline);
        if (!ready) return std::unexpected(ready.error());
        if (!*ready) return std::unexpected(StreamFailure::timed_out);
    }
    return {};
}

std::expected<std::size_t, StreamFailure> TcpStream::receive_some(std::span<char> out, Deadline deadline) {
    auto socket = socket_of(native_);
    if (!socket || out.empty()) return std::unexpected(StreamFailure::broken);
    for (;;) {
        auto got = detail::receive_now(*socket, out);
        if (!got) return std::unexpected(got.error());
        if (*got) return **got;
        auto ready = detail::wait_until(*socket, detail::Readiness::read, deadline);
        if (!ready) return std::unexpected(ready.error());
        if (!*ready) return std::unexpected(StreamFailure::timed_out);
    }
}

}  // namespace qlm::platform
