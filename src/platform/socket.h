// TCP: for the sign-in callback, a listener on 127.0.0.1 with a port the system picks,
// polled without waiting, and connections read and written in waiting mode with time-outs;
// for the HTTPS client's own transport (where the system's TLS does not bring sockets of its
// own), outgoing connections whose every wait ends at the caller's deadline. None is
// inherited by programs this one starts, and writes never raise SIGPIPE.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace qlm::platform {

// Why an outgoing connection gave no bytes.
enum class StreamFailure {
    resolve,    // the host name did not resolve
    connect,    // no address took the connection
    timed_out,  // the deadline passed first
    broken,     // reset or failed after it was made
};

// An outgoing TCP connection, closed when dropped. Non-blocking underneath: a wait never
// outlasts the deadline it is given.
class TcpStream {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Resolves `host` (a name or a dotted address) and connects to the first of its
    // addresses that takes the connection before `deadline`.
    static std::expected<TcpStream, StreamFailure> connect(std::string_view host, std::uint16_t port, Deadline deadline);

    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;
    ~TcpStream();

    // Sends every byte of `bytes` before `deadline`.
    std::expected<void, StreamFailure> send_all(std::string_view bytes, Deadline deadline);

    // Waits for bytes (their count, at most out.size(), which is not 0), the peer's end of
    // the stream (0), or `deadline`.
    std::expected<std::size_t, StreamFailure> receive_some(std::span<char> out, Deadline deadline);

private:
    struct Native;
    explicit TcpStream(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// One accepted connection, closed when dropped.
class Connection {
public:
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // Limits each later read (and write) to wait at most this long; at least 1 ms.
    std::error_code set_read_timeout(std::chrono::milliseconds limit);
    std::error_code set_write_timeout(std::chrono::milliseconds limit);

    // Up to out.size() bytes; 0 at the end of input; an error on time-out or failure.
    std::expected<std::size_t, std::error_code> read_some(std::span<char> out);

    // Writes all of `bytes`; false on any failure (the peer went away, time-out).
    bool write_all(std::string_view bytes);

    // Closes now; later calls fail.
    void close();

private:
    friend class LoopbackListener;
    struct Native;  // the system's socket, defined by the backend
    explicit Connection(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// A TCP listener bound to 127.0.0.1, closed when dropped.
class LoopbackListener {
public:
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&& other) noexcept;
    ~LoopbackListener();

    // Binds 127.0.0.1 on `port` (0: the system chooses) and starts listening.
    static std::expected<LoopbackListener, std::error_code> bind(std::uint16_t port = 0);

    // Makes accept_pending return at once when nothing is waiting.
    std::error_code set_non_blocking();

    // The local port the listener is bound to.
    std::expected<std::uint16_t, std::error_code> port() const;

    // A waiting connection (in waiting mode), nothing when none is pending, or an error.
    // Errors the network passes up for an aborted peer count as none pending.
    std::expected<std::optional<Connection>, std::error_code> accept_pending();

    // Stops listening; connections already accepted stay open.
    void close();

private:
    struct Native;
    explicit LoopbackListener(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

}  // namespace qlm::platform
