#include "release_routes.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace qlm::devserver {

namespace {

std::optional<std::size_t> parse_size(const std::string& text) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    return static_cast<std::size_t>(std::stoull(text));
}

std::string bearer_of(const httplib::Request& request) {
    auto value = request.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) return {};
    return value.substr(prefix.size());
}

void sleep_interruptible(const Knobs& knobs, std::chrono::milliseconds total) {
    auto until = std::chrono::steady_clock::now() + total;
    while (!knobs.stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Serves `path` (with the body shaping of `m`) as the response.
void serve_file(const std::filesystem::path& path, bool is_manifest, const Misbehaviour& m,
                std::shared_ptr<Knobs> knobs, httplib::Response& response) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
    }
    std::size_t length = size;
    length = m.truncate_bytes > length ? 0 : length - m.truncate_bytes;
    std::size_t padded = is_manifest && m.pad_to > length ? m.pad_to : length;
    std::size_t total = padded + m.extra_bytes;
    // The declared length stays the honest one when the connection is to be dropped, so
    // the client sees a body that breaks off, not a short one.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    response.status = 200;
    response.set_content_provider(
        total, is_manifest ? "application/json" : "application/octet-stream",
        [file, length, padded, total, m, knobs](std::size_t offset, std::size_t want, httplib::DataSink& sink) {
            std::size_t chunk = std::min<std::size_t>(want, 256 * 1024);
            if (m.rate) chunk = std::max<std::size_t>(1, std::min(chunk, m.rate / 10 ? m.rate / 10 : 1));
            if (m.drop_after) {
                if (offset >= *m.drop_after) return false;
                chunk = std::min(chunk, *m.drop_after - offset);
            }
            chunk = std::min(chunk, total - offset);
            std::vector<char> bytes(chunk);
            std::size_t done = 0;
            if (offset < length) {
                std::size_t from_file = std::min(chunk, length - offset);
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(bytes.data(), static_cast<std::streamsize>(from_file));
                if (static_cast<std::size_t>(file->gcount()) != from_file) return false;
                done = from_file;
            }
            for (; done < chunk; ++done) bytes[done] = (offset + done < padded) ? ' ' : 'x';
            if (m.rate) sleep_interruptible(*knobs, std::chrono::milliseconds(1000 * chunk / m.rate));
            if (knobs->stopping) return false;
            return sink.write(bytes.data(), bytes.size());
        });
}

void handle(const std::filesystem::path& file, bool is_manifest, const httplib::Request& request,
            httplib::Response& response, const TicketCheck& accepts, const std::shared_ptr<Knobs>& knobs) {
    knobs->count_request();
    std::string ticket = bearer_of(request);
    if (ticket.empty() || !accepts(ticket)) {
        response.status = 401;
        response.set_content("sign in first\n", "text/plain");
        return;
    }
    Misbehaviour m = knobs->get();
    bool applies = m.target == "all" || (m.target == "json") == is_manifest;
    if (!applies) m = Misbehaviour{};
    if (m.hang) {
        sleep_interruptible(*knobs, std::chrono::minutes(10));
        response.status = 503;
        return;
    }
    if (m.delay_ms) sleep_interruptible(*knobs, std::chrono::milliseconds(m.delay_ms));
    if (!m.redirect.empty()) {
        response.set_redirect(m.redirect, 302);
        return;
    }
    if (m.status) {
        response.status = m.status;
        // A body after 204 or 304 would be read as the start of the next response.
        if (m.status != 204 && m.status != 304 && m.status >= 200)
            response.set_content("misbehaving on purpose\n", "text/plain");
        return;
    }
    serve_file(file, is_manifest, m, knobs, response);
}

}  // namespace

Misbehaviour Knobs::get() const {
    std::scoped_lock lock(mutex_);
    return current_;
}

void Knobs::set(Misbehaviour m) {
    std::scoped_lock lock(mutex_);
    current_ = std::move(m);
}

void Knobs::reset() { set(Misbehaviour{}); }

bool Knobs::apply(const std::string& name, const std::string& value) {
    std::scoped_lock lock(mutex_);
    Misbehaviour& m = current_;
    if (name == "target") {
        if (value != "all" && value != "json" && value != "bin") return false;
        m.target = value;
        return true;
    }
    if (name == "redirect") {
        m.redirect = value;
        return true;
    }
    if (name == "hang") {
        m.hang = value == "1" || value == "true";
        return true;
    }
    auto number = parse_size(value);
    if (!number) return false;
    if (name == "status") m.status = static_cast<int>(*number);
    else if (name == "extra") m.extra_bytes = *number;
    else if (name == "truncate") m.truncate_bytes = *number;
    else if (name == "pad_to") m.pad_to = *number;
    else if (name == "rate") m.rate = *number;
    else if (name == "drop_after") m.drop_after = *number;
    else if (name == "delay_ms") m.delay_ms = *number;
    else return false;
    return true;
}

void add_release_routes(httplib::Server& server, const std::filesystem::path& root, TicketCheck accepts,
                        std::shared_ptr<Knobs> knobs) {
    auto folder = root / "releases";
    // The patterns admit no dots or slashes, so a request can never leave the folder.
    server.Get(R"(/releases/([A-Za-z0-9_-]{1,64})\.json)",
               [folder, accepts, knobs](const httplib::Request& request, httplib::Response& response) {
                   handle(folder / (request.matches[1].str() + ".json"), true, request, response, accepts, knobs);
               });
    server.Get(R"(/releases/([0-9A-Fa-f]{64})\.bin)",
               [folder, accepts, knobs](const httplib::Request& request, httplib::Response& response) {
                   handle(folder / (request.matches[1].str() + ".bin"), false, request, response, accepts, knobs);
               });
}

void add_admin_routes(httplib::Server& server, std::shared_ptr<Knobs> knobs) {
    server.Post("/_admin/misbehave", [knobs](const httplib::Request& request, httplib::Response& response) {
        for (const auto& [name, value] : request.params) {
            if (!knobs->apply(name, value)) {
                response.status = 400;
                response.set_content("bad setting: " + name + "\n", "text/plain");
                return;
            }
        }
        response.status = 204;
    });
    server.Post("/_admin/reset", [knobs](const httplib::Request&, httplib::Response& response) {
        knobs->reset();
        response.status = 204;
    });
    server.Get("/_admin/requests", [knobs](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::to_string(knobs->requests()) + "\n", "text/plain");
    });
}

}  // namespace qlm::devserver
