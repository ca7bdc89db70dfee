// The client's rules that do not depend on the transport: which headers may be sent, the
// two client configurations, and the body reader's loop.
#include "net/http_client.h"

#include "build_settings.h"
#include "crypto/pem.h"
#include "net/backend/transfer.h"

#include <algorithm>
#include <vector>

namespace qlm::net {

namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A header that would end its line early could smuggle a header or a request of its own.
bool sendable(const Header& h) {
    return !h.name.empty() && !has_line_break(h.name) && !has_line_break(h.value) && h.name.find(':') == std::string::npos;
}

}  // namespace

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::status() const { return transfer_->status(); }

std::optional<std::string> Response::header(std::string_view name) const { return transfer_->header(name); }

std::expected<std::size_t, ReadError> Response::read(std::span<std::byte> out) {
    return transfer_->read(out.first(std::min(out.size(), MAX_READ_SIZE)));
}

std::expected<std::string, ReadError> Response::read_up_to(std::size_t limit) {
    std::string body;
    std::vector<std::byte> chunk(MAX_READ_SIZE);
    while (body.size() < limit) {
        std::size_t ask = std::min(MAX_READ_SIZE, limit - body.size());
        auto got = transfer_->read(std::span(chunk.data(), ask));
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        body.append(reinterpret_cast<const char*>(chunk.data()), *got);
    }
    return body;
}

Client::Client(std::unique_ptr<ClientConfig> config) : config_(std::move(config)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Outcome Client::send(const Request& request) {
    if (!std::all_of(request.headers.begin(), request.headers.end(), sendable))
        return std::unexpected(NoResponse{NoResponseReason::Refused, "request refused by the client"});
    auto transfer = backend::send(*config_, request);
    if (!transfer) return std::unexpected(std::move(transfer.error()));
    return Response(std::move(*transfer));
}

Outcome Client::get(std::string url, std::vector<Header> headers, std::optional<std::chrono::milliseconds> time_limit) {
    return send(Request{Method::Get, std::move(url), std::move(headers), {}, time_limit, std::nullopt});
}

Outcome Client::post(std::string url, std::vector<Header> headers, std::string body,
                     std::optional<std::chrono::milliseconds> time_limit) {
    return send(Request{Method::Post, std::move(url), std::move(headers), std::move(body), time_limit, std::nullopt});
}

std::expected<Client, Message> make_service_client() { return make_service_client(build::service_ca_certificate()); }

std::expected<Client, Message> make_service_client(std::string_view ca_pem) {
    return make_service_client(ca_pem, std::chrono::seconds(120));
}

std::expected<Client, Message> make_service_client(std::string_view ca_pem, std::chrono::milliseconds request_limit) {
    // The file is read here, once, and nowhere else: the backends see only its DER.
    auto anchors = crypto::trust_anchors_of(ca_pem);
    if (!anchors) return std::unexpected(Message(CLIENT_CA_UNREADABLE));
    return make_service_client(std::move(*anchors), request_limit);
}

std::expected<Client, Message> make_service_client(TrustAnchors anchors, std::chrono::milliseconds request_limit) {
    // No anchor must never come to mean "whatever the system trusts".
    if (anchors.empty() || std::ranges::any_of(anchors, [](const auto& der) { return der.empty(); }))
        return std::unexpected(Message(CLIENT_CA_UNREADABLE));
    auto config = std::make_unique<ClientConfig>();
    config->https_only = true;
    config->trust = Trust::anchors;
    config->anchors = std::make_shared<const TrustAnchors>(std::move(anchors));
    config->total_limit = request_limit;
    config->connect_limit = std::chrono::seconds(8);
    config->session = backend::open_session();
    return Client(std::move(config));
}

Client make_test_client() {
    auto config = std::make_unique<ClientConfig>();
    config->https_only = false;
    config->trust = Trust::system_roots;
    config->session = backend::open_session();
    return Client(std::move(config));
}

}  // namespace qlm::net
