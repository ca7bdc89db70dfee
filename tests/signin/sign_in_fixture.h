// Real parts for the sign-in tests: a scripted browser that the opener starts, a sign-in
// attempt on its own thread, a loopback service answering the exchange and revoke calls as
// a test tells it to, and a raw client socket.
#pragma once

#include "build_settings.h"
#include "signin/browser_sign_in.h"

#include "support/loopback_client.h"
#include "support/scripted_browser.h"
#include "support/tls_relay.h"

#if QLM_TEST_HTTPLIB
#include <httplib.h>
#else
#include "support/http_service.h"
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qlm::signin::testing {

using test::read_text;
using test::ScriptedBrowser;

// The value of query key `key` in `url`.
inline std::string query_value(const std::string& url, const std::string& key) {
    auto at = url.find(key + "=");
    if (at == std::string::npos) return {};
    at += key.size() + 1;
    return url.substr(at, url.find('&', at) - at);
}

// Where a test's attempt goes and how long it may wait.
struct AttemptSetup {
    ServiceProfile services;
    std::chrono::milliseconds time_limit = SIGN_IN_TIME_LIMIT;
};

// One browser_sign_in on a thread of its own.
class SignInRun {
public:
    SignInRun(net::Client client, AttemptSetup setup, AccountPage page = AccountPage::log_in)
        : client_(std::move(client)) {
        auto [sender, receiver] = make_channel<CancelRequest>();
        cancel_.emplace(std::move(sender));
        receiver_.emplace(std::move(receiver));
        thread_ = std::thread([this, setup, page] {
            auto result = browser_sign_in(client_, setup.services, page, *receiver_, setup.time_limit);
            promise_.set_value(std::move(result));
        });
        future_ = promise_.get_future();
    }
    ~SignInRun() {
        cancel();
        if (thread_.joinable()) thread_.join();
    }

    void cancel() {
        if (cancel_) cancel_->send(CancelRequest{});
    }
    void drop_cancel_sender() { cancel_.reset(); }

    // The attempt's result, or nothing if it has not ended within `limit`.
    std::optional<std::expected<GameTicket, Message>> result(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        if (future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
        return future_.get();
    }

private:
    net::Client client_;
    std::optional<Sender<CancelRequest>> cancel_;
    std::optional<Receiver<CancelRequest>> receiver_;
    std::promise<std::expected<GameTicket, Message>> promise_;
    std::future<std::expected<GameTicket, Message>> future_;
    std::thread thread_;
};

// A connected client socket to 127.0.0.1:port, or nothing.
inline std::optional<test::LoopbackClient> connect_loopback(std::uint16_t port) { return test::LoopbackClient::connect(port); }

// Everything the peer sends until it closes (or 10 s pass).
inline std::string read_to_end(test::LoopbackClient& client) { return client.read_to_end(); }

// Sends `bytes` on a new connection and returns the whole answer.
inline std::string exchange_raw(std::uint16_t port, const std::string& bytes) {
    auto client = connect_loopback(port);
    if (!client) return "<no connection>";
    client->send(bytes);
    return client->read_to_end();
}

// What the service saw of one call.
struct SeenRequest {
    std::string path;
    std::string body;
    std::string content_type;
    std::string authorization;
};

// An answer the service gives; with `silent` it reads the request and never answers.
struct ServiceAnswer {
    int status = 200;
    std::string body;
    bool silent = false;
};

// The game server's sign-in calls on 127.0.0.1, port chosen by the system; plain HTTP, or
// TLS with the development keys: cpp-httplib in this process where the build has it,
// otherwise the small service of tests/support behind the TLS relay.
class ScriptedService {
public:
    explicit ScriptedService(bool tls) {
#if QLM_TEST_HTTPLIB
        if (tls) {
            auto keys = std::filesystem::path(std::string(build::DEV_KEYS_DIR));
            server_ = std::make_unique<httplib::SSLServer>((keys / "server.pem").c_str(), (keys / "server.key").c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            auto answer = record({request.path, request.body, request.get_header_value("Content-Type"),
                                  request.get_header_value("Authorization")});
            response.status = answer.status;
            if (!answer.body.empty()) response.set_content(answer.body, "application/json");
        };
        server_->Post("/api/auth/exchange", handler);
        server_->Post("/api/auth/revoke", handler);
        port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
#else
        server_ = std::make_unique<test::HttpService>([this](const test::HttpRequest& request) {
            if (request.method != "POST" || (request.path != "/api/auth/exchange" && request.path != "/api/auth/revoke"))
                return test::HttpAnswer{404, {}};
            auto answer = record({request.path, request.body, request.header("content-type"), request.header("authorization")});
            return test::HttpAnswer{answer.status, answer.body};
        });
        port_ = server_->port();
        if (tls) {
            auto relay = test::TlsRelay::start(port_);
            if (!relay) throw std::runtime_error(relay.error());
            relay_.emplace(std::move(*relay));
        }
#endif
    }
    ~ScriptedService() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
#if QLM_TEST_HTTPLIB
        server_->stop();
        thread_.join();
#else
        relay_.reset();
        server_.reset();
#endif
    }

    void answer(ServiceAnswer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::uint16_t port() const { return relay_ ? relay_->port() : port_; }
    std::string base(bool tls) const { return (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port()); }

private:
    // Notes the call and gives the answer the test set; a silent answer waits for the end.
    ServiceAnswer record(SeenRequest request) {
        std::unique_lock lock(mutex_);
        seen_.push_back(std::move(request));
        if (answer_.silent) released_.wait(lock, [this] { return stopping_; });
        return answer_;
    }

#if QLM_TEST_HTTPLIB
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
#else
    std::unique_ptr<test::HttpService> server_;
#endif
    std::optional<test::TlsRelay> relay_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    ServiceAnswer answer_;
    std::vector<SeenRequest> seen_;
};

// An attempt against the scripted service, the account pages unreachable.
inline AttemptSetup options_for(const ScriptedService& service,
                                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    AttemptSetup options;
    options.services = {.game_server_url = service.base(false),
                        .account_url = "http://127.0.0.1:9/account",
                        .ca_pem = {},
                        .kind = ServiceKind::local_sign_in_test};
    options.time_limit = limit;
    return options;
}

}  // namespace qlm::signin::testing
