// The stand-in release service: GET /releases/<platform>.json and /releases/<sha256>.bin
// from a folder laid out exactly as a static server would serve it, behind a bearer
// ticket check, with a single byte range ("Range: bytes=N-" or "bytes=N-M") answered by 206
// and several ("bytes=a-b,c-d") as multipart/byteranges, as nginx answers them, plus knobs that make it misbehave the way real networks and servers do. Every release
// request is logged with its range, its status and the body bytes sent.
//
//   <root>/releases/<platform>.json   the signed envelope
//   <root>/releases/<sha256>.bin      each artifact under its digest
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::devserver {

// True when a bearer ticket may fetch releases.
using TicketCheck = std::function<bool(std::string_view ticket)>;

// How the release routes misbehave; every field off by default.
struct Misbehaviour {
    std::string target = "all";     // "all", "json", "bin", or "parts" (requests for several ranges): what the knobs apply to
    int status = 0;                 // answer with this status (and a short body) instead
    std::string redirect;           // answer 302 with this Location
    std::size_t extra_bytes = 0;    // append this many bytes to the body
    std::size_t truncate_bytes = 0; // leave this many bytes off the end (Content-Length matches)
    std::size_t pad_to = 0;         // pad a manifest with trailing spaces to this length
    std::size_t rate = 0;           // bytes per second of the body (0: as fast as possible)
    std::optional<std::size_t> drop_after;  // close the connection after this many body bytes
    std::size_t delay_ms = 0;       // wait this long before answering
    bool hang = false;              // never answer (until reset or the server stops)
    std::optional<std::size_t> stall_after;  // stop sending (but keep the connection) after this many body bytes
    // Ranges: honoured by default, as a static server does.
    bool ignore_range = false;      // answer a Range request with the whole file and 200
    std::size_t range_shift = 0;    // a 206 that starts this many bytes later than asked (and says so)
    std::size_t shift_part = 0;     // with several ranges: shift only this part (from 1; 0: all)
    std::size_t drop_part = 0;      // drop_after counts from the delimiter before this part (from 1) of a
                                    // multipart answer, and nothing else is dropped (0: every body from its start)
    bool merge_ranges = false;      // answer several ranges with one 206 covering them all
    std::size_t range_past = 0;     // a 206 whose range and body run this many bytes past the file's end
    int range_status = 0;           // answer a Range request (of one range or several) with this status
                                    // (a 206 or 416 says "bytes */size")
};

// Knobs shared by the routes and the admin endpoint; safe across server threads.
class Knobs {
public:
    Misbehaviour get() const;
    void set(Misbehaviour m);
    // Applies one "name=value" setting; false for an unknown name or a bad value.
    bool apply(const std::string& name, const std::string& value);
    void reset();
    // Counts every release request, refused ones included (tests check "no request sent").
    std::size_t requests() const { return requests_.load(); }
    void count_request() { ++requests_; }
    // Raised when the server stops, so hanging handlers return.
    std::atomic<bool> stopping{false};

private:
    mutable std::mutex mutex_;
    Misbehaviour current_;
    std::atomic<std::size_t> requests_{0};
};

// Adds the release routes answering from `root`/releases.
void add_release_routes(httplib::Server& server, const std::filesystem::path& root, TicketCheck accepts,
                        std::shared_ptr<Knobs> knobs);

// Adds POST /_admin/misbehave?name=value&..., POST /_admin/reset and GET /_admin/requests
// (only when the server is started with --admin; it listens on 127.0.0.1 alone).
void add_admin_routes(httplib::Server& server, std::shared_ptr<Knobs> knobs);

}  // namespace qlm::devserver
