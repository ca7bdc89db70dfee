// What a transport backend gives the client: one request's transfer, started from a
// client's settings. libcurl on Linux; Schannel over Winsock with our HTTP/1.1 on Windows.
#pragma once

#include "net/http_client.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::net {

namespace backend {
// State a backend keeps for all of one client's requests (libcurl's connection cache).
struct Session;
std::shared_ptr<Session> open_session();
}  // namespace backend

// Where a client's TLS chains may end.
enum class Trust {
    anchors,       // at one of the config's anchors, byte for byte; without one, nowhere
    system_roots,  // at a root the system trusts (the local sign-in test's client only)
};

struct ClientConfig {
    bool https_only = true;
    Trust trust = Trust::anchors;
    // Shared with the transfers, which may outlive the client that made them.
    std::shared_ptr<const TrustAnchors> anchors = std::make_shared<const TrustAnchors>();
    std::optional<std::chrono::milliseconds> total_limit;
    std::optional<std::chrono::milliseconds> connect_limit;
    std::shared_ptr<backend::Session> session;
};

// One request on the wire, from the response head on.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual int status() const = 0;
    virtual std::optional<std::string> header(std::string_view name) const = 0;
    // Fills `out` unless the body ends first; 0 at the end.
    virtual std::expected<std::size_t, ReadError> read(std::span<std::byte> out) = 0;
};

namespace backend {
// Sends `request` and waits for its response head. Headers are already checked.
std::expected<std::unique_ptr<Transfer>, NoResponse> send(const ClientConfig& config, const Request& request);
}  // namespace backend

}  // namespace qlm::net
