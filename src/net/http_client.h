// HTTP(S) client: the service client that trusts only the built-in CA, and the test client
// for the plain-http sign-in backend. A response's body is pulled by the
// caller in reads it sizes itself, so a large download never sits in memory.
#pragma once

#include "common/message.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::net {

// Largest single body read.
inline constexpr std::size_t MAX_READ_SIZE = 65536;

// Why a request got no response at all.
enum class NoResponseReason {
    Resolve,   // host name did not resolve
    Connect,   // no connection (refused, unreachable, connect time limit)
    Tls,       // handshake or certificate check failed
    TimedOut,  // the request's time limit passed before the response head arrived
    Refused,   // the client will not send it (scheme not allowed, malformed URL)
    Other,     // any other transport failure
};

struct NoResponse {
    NoResponseReason reason = NoResponseReason::Other;
    std::string detail;  // libcurl's text, for tests and tools; never shown to players
};

// Why a body read failed; distinct from the end of the body.
enum class ReadError {
    Broken,    // connection closed or reset before the body's end
    TimedOut,  // the request's time limit passed during the body, or the body stalled
};

// For a body that may take as long as it keeps moving: it is abandoned only when fewer
// than `min_bytes` arrive in `window` of waiting for them. Time the caller spends between
// reads does not count against the server.
struct StallRule {
    std::size_t min_bytes = 0;
    std::chrono::milliseconds window{0};
};

// Artifact bodies: 4 KiB in 30 s. Longer than TCP's retransmission back-off through four
// lost segments in a row, and a line that cannot carry three segments in that time
// carries no update.
inline constexpr StallRule ARTIFACT_STALL_RULE{.min_bytes = 4096, .window = std::chrono::seconds(30)};

struct Header {
    std::string name;
    std::string value;
};

enum class Method { Get, Post };

struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<Header> headers;
    std::string body;  // sent for Post
    // Whole-request limit in place of the client's own; the connect limit still applies.
    std::optional<std::chrono::milliseconds> time_limit;
    // With a stall rule the whole-request limit ends when the response head is in; the
    // body then runs under the rule instead, however long it takes.
    std::optional<StallRule> stall;
};

class Transfer;

// A response whose head has arrived; the body is read on demand. Dropping it abandons the
// rest of the body and the connection.
class Response {
public:
    explicit Response(std::unique_ptr<Transfer> transfer);
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;
    ~Response();

    // HTTP status code (redirects and errors included: they are never followed or raised).
    int status() const;

    // First value of header `name` (case-insensitive), or nothing.
    std::optional<std::string> header(std::string_view name) const;

    // Fills `out` (at most MAX_READ_SIZE bytes of it) unless the body ends first; 0 means
    // the body has ended. Each call returns as many bytes as asked for except at the end.
    std::expected<std::size_t, ReadError> read(std::span<std::byte> out);

    // Reads the body until it ends or more than `limit` bytes would be needed; the result
    // holds at most `limit` bytes (so a caller sees "limit reached" as size() == limit).
    std::expected<std::string, ReadError> read_up_to(std::size_t limit);

private:
    std::unique_ptr<Transfer> transfer_;
};

using Outcome = std::expected<Response, NoResponse>;

struct ClientConfig;

// One client per worker job or thread; not shared between threads. Requests run one at a
// time: a Response must be dropped before the next request is sent.
class Client {
public:
    explicit Client(std::unique_ptr<ClientConfig> config);
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    // Sends `request` and waits for the response head.
    Outcome send(const Request& request);

    Outcome get(std::string url, std::vector<Header> headers = {},
                std::optional<std::chrono::milliseconds> time_limit = {});
    Outcome post(std::string url, std::vector<Header> headers, std::string body,
                 std::optional<std::chrono::milliseconds> time_limit = {});

private:
    std::unique_ptr<ClientConfig> config_;
};

// Message of a service client that cannot be made: its CA does not read completely as PEM,
// or it names no certificate at all.
inline constexpr std::string_view CLIENT_CA_UNREADABLE = "Release verification failed.";

// The certificates a service client trusts, each in DER (crypto reads them from the PEM file).
// A chain must end at one of them byte for byte; there is no fallback to the system's roots.
using TrustAnchors = std::vector<std::vector<std::byte>>;

// The game server's client: the built-in CA as the only trust anchor, 120 s per request,
// 8 s to connect, no redirects, https only.
std::expected<Client, Message> make_service_client();

// The same client trusting `ca_pem` instead of the built-in CA (tests, tools).
std::expected<Client, Message> make_service_client(std::string_view ca_pem);

// The same again with a shorter whole-request limit, so tests can let it pass.
std::expected<Client, Message> make_service_client(std::string_view ca_pem, std::chrono::milliseconds request_limit);

// The same client over anchors already read; an empty list, or an empty certificate in it,
// is refused.
std::expected<Client, Message> make_service_client(TrustAnchors anchors,
                                                   std::chrono::milliseconds request_limit = std::chrono::seconds(120));

// The local sign-in test's client: the system's default public roots, no time limits, no
// redirects, plain http allowed. Never used for the game server's releases or hub.
Client make_test_client();

}  // namespace qlm::net
