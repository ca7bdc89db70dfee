#include "support/http_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace qlm::test {

namespace {

platform::LoopbackListener listen_or_throw() {
    auto listener = platform::LoopbackListener::bind();
    if (!listener || listener->set_non_blocking()) throw std::runtime_error("cannot listen on 127.0.0.1");
    return std::move(*listener);
}

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The request on `connection`, or nothing when it is cut short or malformed.
std::optional<HttpRequest> read_request(platform::Connection& connection) {
    constexpr std::size_t MAX_HEAD = 64 * 1024;
    std::string data;
    char buffer[4096];
    std::size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        auto got = connection.read_some(buffer);
        if (!got || *got == 0 || data.size() > MAX_HEAD) return std::nullopt;
        data.append(buffer, *got);
    }
    HttpRequest request;
    std::istringstream head(data.substr(0, head_end));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> request.method >> request.path;
    while (std::getline(head, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        request.headers[lower(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
    }
    std::size_t length = 0;
    try {
        length = request.headers.contains("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    request.body = data.substr(head_end + 4);
    while (request.body.size() < length) {
        auto got = connection.read_some(buffer);
        if (!got || *got == 0) return std::nullopt;
        request.body.append(buffer, *got);
    }
    request.body.resize(length);
    return request;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

HttpService::HttpService(std::function<HttpAnswer(const HttpRequest&)> handler)
    : handler_(std::move(handler)), listener_(listen_or_throw()) {
    auto port = listener_.port();
    if (!port) throw std::runtime_error("no port for the listener on 127.0.0.1");
    port_ = *port;
    acceptor_ = std::thread([this] { accept_loop(); });
}

HttpService::~HttpService() {
    stopping_ = true;
    acceptor_.join();
    listener_.close();
    for (auto& connection : connections_) connection.join();
}

void HttpService::accept_loop() {
    while (!stopping_) {
        auto next = listener_.accept_pending();
        if (next && *next) {
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, connection = std::move(**next)]() mutable { answer(std::move(connection)); });
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

void HttpService::answer(platform::Connection connection) {
    connection.set_read_timeout(std::chrono::seconds(10));
    connection.set_write_timeout(std::chrono::seconds(10));
    auto request = read_request(connection);
    if (!request) return;
    HttpAnswer answer = handler_(*request);
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
    if (!answer.body.empty()) out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    connection.write_all(out);
}

}  // namespace qlm::test
