// A small HTTP/1.1 service on 127.0.0.1 (port chosen by the system) for tests on a build
// without cpp-httplib's compiled half: one request per connection, answered by a handler
// that runs on the connection's own thread, then closed.
#pragma once

#include "platform/socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qlm::test {

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string header(const std::string& lower_name) const {
        auto at = headers.find(lower_name);
        return at == headers.end() ? std::string() : at->second;
    }
};

struct HttpAnswer {
    int status = 200;
    std::string body;  // sent as application/json when not empty
    std::vector<std::pair<std::string, std::string>> headers = {};  // sent as they are, after the status line
};

class HttpService {
public:
    explicit HttpService(std::function<HttpAnswer(const HttpRequest&)> handler);
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;
    // Stops taking connections and waits for the ones being answered.
    ~HttpService();

    std::uint16_t port() const { return port_; }

private:
    void accept_loop();
    void answer(platform::Connection connection);

    std::function<HttpAnswer(const HttpRequest&)> handler_;
    platform::LoopbackListener listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace qlm::test
