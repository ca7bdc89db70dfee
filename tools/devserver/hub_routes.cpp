// The stand-in's hub answers. Files are re-read per request on purpose: a test rewrites
// status.json between two fetches and expects the next one to see it.
#include "hub_routes.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

namespace qlm::devserver {

namespace {

// Largest answer file we serve; tests need a little over 16 KiB.
constexpr std::uintmax_t MAX_ANSWER_FILE = 4 * 1024 * 1024;

std::optional<std::string> read_answer_file(const std::filesystem::path& path) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    auto size = std::filesystem::file_size(path, error);
    if (error || size > MAX_ANSWER_FILE) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// The status code file's number, when it holds one in 100..599.
std::optional<int> read_code_file(const std::filesystem::path& path) {
    auto text = read_answer_file(path);
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        int code = std::stoi(*text, &used);
        for (std::size_t i = used; i < text->size(); ++i) {
            if (!std::isspace(static_cast<unsigned char>((*text)[i]))) return std::nullopt;
        }
        if (code < 100 || code > 599) return std::nullopt;
        return code;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One line per answered request, so tests can tell how often the launcher asked; written
// only when the hub folder exists, so a bare root gains no files.
void log_request(const std::filesystem::path& folder, const std::string& name) {
    static std::mutex mutex;
    std::scoped_lock lock(mutex);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    std::ofstream(folder / "requests.log", std::ios::app) << name << '\n';
}

void answer(httplib::Response& response, const std::filesystem::path& folder, const std::string& name,
            const std::string& fallback_body) {
    log_request(folder, name);
    auto code = read_code_file(folder / (name + ".code"));
    response.status = code.value_or(200);
    if (response.status == 204 || response.status == 304) return;
    auto body = read_answer_file(folder / (name + ".json"));
    response.set_content(body.value_or(fallback_body), "application/json");
}

long long now_unix_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string default_news_document() {
    return R"([
  {"tag": "EVENT", "title": "Lantern night in the bay",
   "summary": "Float a lantern from the harbour wall on Saturday evening and watch the bay light up.",
   "notes": ["Pick up a lantern from the harbour master from six o'clock.",
             "Lanterns launched together drift into shapes. Gather your friends for the best ones."]},
  {"tag": "PATCH 0.9.4", "title": "Smoother broom landings",
   "summary": "Brooms now settle gently on slopes and roofs, and the landing dust follows the ground.",
   "notes": ["Landing on a slope no longer bounces you back into the air.",
             "Fixed a rare case where a broom vanished after landing on a moving cart.",
             "The courtyard fountain has its splash back."]},
  {"tag": "COMMUNITY", "title": "Builders of the month",
   "summary": "This month's favourite builds: a clock tower, a floating library and a very tall cat.",
   "notes": ["Visit the showcase island from the main menu to walk through every entry."]}
])";
}

std::string default_status_document(long long unix_seconds) {
    // A slow swell over an hour with a little jitter every ten seconds: enough to see the
    // status line change on a running launcher, never above the capacity.
    constexpr long long capacity = 500;
    double swell = std::sin(static_cast<double>(unix_seconds % 3600) / 3600.0 * 2.0 * 3.14159265358979);
    long long jitter = ((unix_seconds / 10) * 7919) % 23;
    long long players = 260 + static_cast<long long>(swell * 150.0) + jitter;
    if (players < 0) players = 0;
    if (players > capacity) players = capacity;
    return "{\"players\":" + std::to_string(players) + ",\"capacity\":" + std::to_string(capacity) +
           ",\"maintenance\":false}";
}

void add_hub_routes(httplib::Server& server, const std::filesystem::path& root) {
    const std::filesystem::path folder = root / HUB_FOLDER;
    server.Get("/news", [folder](const httplib::Request&, httplib::Response& response) {
        answer(response, folder, "news", default_news_document());
    });
    server.Get("/status", [folder](const httplib::Request&, httplib::Response& response) {
        answer(response, folder, "status", default_status_document(now_unix_seconds()));
    });
}

}  // namespace qlm::devserver
