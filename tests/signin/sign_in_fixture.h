// Real parts for the sign-in tests: a scripted browser that xdg-open starts through
// $BROWSER, a sign-in attempt on its own thread, a loopback service answering the
// exchange and revoke calls as a test tells it to, and a raw client socket.
#pragma once

#include "build_settings.h"
#include "signin/browser_sign_in.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qlm::signin::testing {

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qlm-signin-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// $BROWSER for xdg-open: a script that records the address it was given and exits with
// `exit_status`; with `stays_open`, only once the test calls close(). DISPLAY is unset so
// xdg-open takes $BROWSER rather than a desktop handler.
class ScriptedBrowser {
public:
    explicit ScriptedBrowser(int exit_status = 0, bool stays_open = false) : dir_(make_temp_dir()) {
        auto script = dir_ / "browser";
        std::string wait;
        if (stays_open) {
            mkfifo((dir_ / "window").c_str(), 0600);
            wait = "read _ < '" + (dir_ / "window").string() + "'\n";
        }
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir_ / "url.part").string() << "' && mv '"
                              << (dir_ / "url.part").string() << "' '" << (dir_ / "url").string() << "'\n"
                              << wait << "exit " << exit_status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("BROWSER", script.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DESKTOP_SESSION");
    }
    ~ScriptedBrowser() {
        unsetenv("BROWSER");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The address the browser was opened with; empty when it was not within `limit`.
    std::string wait_for_url(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(dir_ / "url")) return read_text(dir_ / "url");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // Whether the browser has been opened (and has finished recording) by now.
    bool opened() const { return std::filesystem::exists(dir_ / "url"); }

    // Lets a browser that stays open end (waits until one is there to be closed).
    void close() const { std::ofstream(dir_ / "window").close(); }

    // Forgets the recorded address, so the next wait sees the next attempt's.
    void forget_url() const { std::filesystem::remove(dir_ / "url"); }

private:
    std::filesystem::path dir_;
};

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

// A connected client socket to 127.0.0.1:port, or -1.
inline int connect_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Everything the peer sends until it closes (or 10 s pass).
inline std::string read_to_end(int fd) {
    std::string all;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

// Sends `bytes` on a new connection and returns the whole answer.
inline std::string exchange_raw(std::uint16_t port, const std::string& bytes) {
    int fd = connect_loopback(port);
    if (fd < 0) return "<no connection>";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    auto answer = read_to_end(fd);
    ::close(fd);
    return answer;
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
// TLS with the development keys.
class ScriptedService {
public:
    explicit ScriptedService(bool tls) {
        if (tls) {
            auto keys = std::filesystem::path(std::string(build::DEV_KEYS_DIR));
            server_ = std::make_unique<httplib::SSLServer>((keys / "server.pem").c_str(), (keys / "server.key").c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            seen_.push_back({request.path, request.body, request.get_header_value("Content-Type"),
                             request.get_header_value("Authorization")});
            if (answer_.silent) released_.wait(lock, [this] { return stopping_; });
            response.status = answer_.status;
            if (!answer_.body.empty()) response.set_content(answer_.body, "application/json");
        };
        server_->Post("/api/auth/exchange", handler);
        server_->Post("/api/auth/revoke", handler);
        port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedService() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_->stop();
        thread_.join();
    }

    void answer(ServiceAnswer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::uint16_t port() const { return port_; }
    std::string base(bool tls) const { return (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    ServiceAnswer answer_;
    std::vector<SeenRequest> seen_;
};

}  // namespace qlm::signin::testing
