/*
 * Serves release manifests and artifacts over HTTP, and can be told to serve them badly so that a
 * client's download code can be tested. Each release request is counted, checked for a bearer
 * ticket and given a snapshot of the current knobs, which may hang, delay, redirect or replace the
 * answer before any file is opened. What remains goes to a single body or a multipart one, both
 * sent through content providers that pace, cut or pad the bytes. The admin routes change the
 * knobs that all requests share; the stop flag in the same object ends long waits early.
 */
#include "release_routes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

namespace qlm::devserver {

namespace {

// Twelve digits at most, so std::stoull cannot overflow and throw. Signs, spaces and an empty
// string are refused.
std::optional<std::size_t> parse_size(const std::string& text) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    return static_cast<std::size_t>(std::stoull(text));
}

// Gives an empty string when the header is missing, uses another scheme or has nothing after the
// prefix; handle answers that with 401. The prefix comparison is case-sensitive.
std::string bearer_of(const httplib::Request& request) {
    auto value = request.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) return {};
    return value.substr(prefix.size());
}

// Sleeps in 20 ms steps so that a ten-minute hang ends soon after stopping is set. Callers that go
// on to send a body check the flag again themselves.
void sleep_interruptible(const Knobs& knobs, std::chrono::milliseconds total) {
    auto until = std::chrono::steady_clock::now() + total;
    while (!knobs.stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The byte range a request asks for, when it is one range this stand-in serves.
struct AskedRange {
    std::size_t first = 0;
    // Inclusive, as in the header; empty for an open range such as "bytes=100-", which runs to the
    // end of the file.
    std::optional<std::size_t> last;
};

std::optional<AskedRange> asked_range(const httplib::Request& request) {
    // Fifteen digits fit in 64 bits, so neither the conversion nor the later "last + 1" overflows.
    // A suffix range ("bytes=-500") or a list does not match.
    static const std::regex form(R"(bytes=([0-9]{1,15})-([0-9]{0,15}))");
    std::smatch match;
    std::string value = request.get_header_value("Range");
    if (!std::regex_match(value, match, form)) return std::nullopt;
    AskedRange range{std::stoull(match[1].str()), std::nullopt};
    if (match[2].length() > 0) range.last = std::stoull(match[2].str());
    // A backwards range counts as no range, so the request gets the whole file with status 200.
    if (range.last && *range.last < range.first) return std::nullopt;
    return range;
}

// The ranges of a request for several, "bytes=a-b,c-d,...", each with both ends; nothing
// for one range or any other form.
std::optional<std::vector<AskedRange>> asked_ranges(const httplib::Request& request) {
    static const std::regex form(R"(([0-9]{1,15})-([0-9]{1,15}))");
    std::string value = request.get_header_value("Range");
    // Without a comma it is a single range, which asked_range handles; the two functions never
    // both accept one header.
    if (value.rfind("bytes=", 0) != 0 || value.find(',') == std::string::npos) return std::nullopt;
    std::vector<AskedRange> ranges;
    std::size_t at = 6;
    // For "bytes=0-9,20-29" (15 characters) the pieces start at 6 and 10; after the second, the
    // missing comma is taken as 15 and at becomes 16, which ends the loop. A trailing comma leaves
    // at equal to the size, so an empty piece is tried and the whole list is refused.
    while (at <= value.size()) {
        std::size_t comma = std::min(value.find(',', at), value.size());
        std::smatch match;
        std::string one = value.substr(at, comma - at);
        if (!std::regex_match(one, match, form)) return std::nullopt;
        AskedRange range{std::stoull(match[1].str()), std::stoull(match[2].str())};
        if (*range.last < range.first) return std::nullopt;
        ranges.push_back(range);
        at = comma + 1;
    }
    return ranges;
}

std::string request_line(const httplib::Request& request) {
    return request.method + " " + request.path +
           " range=" + (request.has_header("Range") ? request.get_header_value("Range") : "-");
}

void log_line(const std::string& line) {
    // One write per line, so lines of concurrent requests do not interleave.
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Sends `body` (bytes of the file and literal text) under the rate and connection knobs.
struct Segment {
    std::string text;             // sent as it is, unless empty
    std::size_t begin = 0, end = 0;  // else bytes [begin, end) of the file, junk past `length`
};

// Answers several ranges as multipart/byteranges. The body is first laid out as segments, two per
// range (part header, then file bytes) and one closing delimiter, so the total length is known
// before anything is sent and the provider can produce the bytes at any offset.
void serve_parts(const std::filesystem::path& path, std::size_t length, std::size_t padded,
                 const std::vector<AskedRange>& ranges, const Misbehaviour& m, std::shared_ptr<Knobs> knobs,
                 const std::string& what, httplib::Response& response) {
    const std::string boundary = "0000000000QLM0000001";
    auto segments = std::make_shared<std::vector<Segment>>();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const AskedRange& r = ranges[i];
        // One range starting past the end fails the whole request. It also ensures that padded is
        // not zero below, so end is at least 1 and "end - 1" cannot wrap.
        if (r.first >= padded) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(padded));
            log_line(what + " status=416");
            return;
        }
        // Parts are numbered from 1 here; 0 shifts every part.
        const bool shifted = m.shift_part == 0 || m.shift_part == i + 1;
        std::size_t begin = r.first + (shifted ? m.range_shift : 0);
        std::size_t end = std::min(*r.last + 1, padded) + m.range_past;
        // Keeps at least one byte in the part. For 100-199, a shift of 10 sends 110-199, while a
        // shift of 150 would start at 250 and is pulled back to byte 199. The part header states
        // the shifted range, so it agrees with the bytes sent.
        if (begin >= end) begin = end - 1;
        segments->push_back({"\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes " +
                                 std::to_string(begin) + "-" + std::to_string(end - 1) + "/" +
                                 std::to_string(padded + m.range_past) + "\r\n\r\n",
                             0, 0});
        // The empty text is what marks a segment as file bytes.
        segments->push_back({"", begin, end});
    }
    // Extra bytes come after the closing delimiter, where a multipart reader should have stopped.
    segments->push_back({"\r\n--" + boundary + "--\r\n" + std::string(m.extra_bytes, 'x'), 0, 0});
    std::size_t total = 0;
    // Without drop_part the cut is counted from the start of the body; with it, from the start of
    // that part's header.
    std::optional<std::size_t> drop_at = m.drop_part ? std::nullopt : m.drop_after;
    for (std::size_t i = 0; i < segments->size(); ++i) {
        // Part k has its header at segment 2 * (k - 1), and total still holds that segment's start
        // because it is increased afterwards. With drop_part 2 and drop_after 10, the body breaks
        // off 10 bytes into the second part's header. A number beyond the segment list matches
        // nothing, and nothing is dropped.
        if (m.drop_after && m.drop_part && i == 2 * (m.drop_part - 1)) drop_at = total + *m.drop_after;
        const Segment& s = (*segments)[i];
        total += s.text.empty() ? s.end - s.begin : s.text.size();
    }
    response.status = 206;
    log_line(what + " status=206 parts=" + std::to_string(ranges.size()) + " length=" + std::to_string(total));
    // The provider runs after this function has returned, so the stream, the segments and the byte
    // count are shared, and the settings are copied into it.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto sent = std::make_shared<std::size_t>(0);
    response.set_content_provider(
        total, "multipart/byteranges; boundary=" + boundary,
        [file, segments, length, padded, total, m, knobs, sent, drop_at](std::size_t offset, std::size_t want,
                                                                          httplib::DataSink& sink) {
            std::size_t chunk = std::min<std::size_t>(want, 256 * 1024);
            // At most about a tenth of a second's worth per call: a rate of 1000 gives 100 bytes
            // and then a 100 ms sleep. Rates under 10 would round to zero, so they send one byte
            // at a time.
            if (m.rate) chunk = std::max<std::size_t>(1, std::min(chunk, m.rate / 10 ? m.rate / 10 : 1));
            if (drop_at) {
                // Returning false gives up the response short of its declared length. The line
                // below trims the last chunk so that exactly drop_at bytes go out first.
                if (offset >= *drop_at) return false;
                chunk = std::min(chunk, *drop_at - offset);
            }
            chunk = std::min(chunk, total - offset);
            std::vector<char> bytes;
            bytes.reserve(chunk);
            std::size_t start = 0;
            // Walks the segments with start as each one's offset in the body, copying wherever the
            // next wanted byte falls. If the first segment has 100 bytes, a chunk of 50 at offset
            // 90 takes 10 bytes from it and 40 from the next.
            for (const Segment& s : *segments) {
                std::size_t size = s.text.empty() ? s.end - s.begin : s.text.size();
                if (bytes.size() < chunk && offset + bytes.size() < start + size) {
                    std::size_t from = offset + bytes.size() - start;
                    std::size_t n = std::min(size - from, chunk - bytes.size());
                    if (!s.text.empty()) {
                        bytes.insert(bytes.end(), s.text.begin() + from, s.text.begin() + from + n);
                    } else {
                        for (std::size_t k = 0; k < n; ++k) {
                            std::size_t at = s.begin + from + k;
                            char c = at < padded ? ' ' : 'x';
                            // Bytes that exist in the file are read as one run instead of singly;
                            // k moves on by run - 1 because the loop adds the last one. A short
                            // read, as when the file shrank meanwhile, aborts the response.
                            if (at < length) {
                                file->seekg(static_cast<std::streamoff>(at));
                                std::size_t run = std::min(n - k, length - at);
                                std::size_t was = bytes.size();
                                bytes.resize(was + run);
                                file->read(bytes.data() + was, static_cast<std::streamsize>(run));
                                if (static_cast<std::size_t>(file->gcount()) != run) return false;
                                k += run - 1;
                                continue;
                            }
                            bytes.push_back(c);
                        }
                    }
                }
                start += size;
            }
            if (m.rate) sleep_interruptible(*knobs, std::chrono::milliseconds(1000 * chunk / m.rate));
            // The sleep above may have been cut short by a shutdown, so the flag is checked before
            // writing.
            if (knobs->stopping) return false;
            if (!sink.write(bytes.data(), bytes.size())) return false;
            *sent += chunk;
            return true;
        },
        [what, sent](bool) { log_line(what + " sent=" + std::to_string(*sent)); });
}

// Serves `path` (with the body shaping of `m`) as the response, or the asked part of it.
void serve_file(const std::filesystem::path& path, bool is_manifest, const Misbehaviour& m,
                std::shared_ptr<Knobs> knobs, const httplib::Request& request, httplib::Response& response) {
    std::string what = request_line(request);
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        log_line(what + " status=404");
        return;
    }
    std::size_t length = size;
    // Truncating more than the file holds gives an empty body instead of wrapping the unsigned
    // size.
    length = m.truncate_bytes > length ? 0 : length - m.truncate_bytes;
    // Only a manifest is padded. The filler is spaces, which JSON allows after the value, so a
    // padded manifest still parses.
    std::size_t padded = is_manifest && m.pad_to > length ? m.pad_to : length;

    // The body is bytes [begin, end) of the padded file followed by `extra` junk bytes;
    // bytes past the file read as junk too.
    std::size_t begin = 0, end = padded;
    response.status = 200;
    // With ignore_range set, the request falls through to the whole file and status 200, like a
    // server without range support.
    auto range = m.ignore_range ? std::nullopt : asked_range(request);
    if ((range || asked_ranges(request)) && m.range_status) {
        response.status = m.range_status;
        if (m.range_status == 206 || m.range_status == 416)
            response.set_header("Content-Range", "bytes */" + std::to_string(padded));
        response.set_content("misbehaving on purpose\n", "text/plain");
        log_line(what + " status=" + std::to_string(m.range_status));
        return;
    }
    auto several = m.ignore_range || m.range_status ? std::nullopt : asked_ranges(request);
    if (several && m.merge_ranges) {
        // A server that answers several ranges with one covering them all.
        range = AskedRange{several->front().first, several->back().last};
    } else if (several) {
        serve_parts(path, length, padded, *several, m, knobs, what, response);
        return;
    }
    if (range) {
        // An empty file ends here for any range, so begin and end below describe at least one
        // byte.
        if (range->first >= padded) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(padded));
            log_line(what + " status=416");
            return;
        }
        begin = range->first + (m.shift_part <= 1 ? m.range_shift : 0);  // a lone range is the first part
        // An open end or one past the file is cut to the file's size before range_past is added.
        // For a 1,000-byte file "bytes=990-" gives begin 990 and end 1000, labelled "bytes
        // 990-999/1000".
        end = std::min(range->last ? *range->last + 1 : padded, padded) + m.range_past;
        if (begin >= end) begin = end - 1;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(begin) + "-" + std::to_string(end - 1) + "/" +
                                                 std::to_string(padded + m.range_past));
    }
    std::size_t total = end - begin + m.extra_bytes;
    log_line(what + " status=" + std::to_string(response.status) + " length=" + std::to_string(total));

    // The declared length stays the honest one when the connection is to be dropped, so
    // the client sees a body that breaks off, not a short one.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto sent = std::make_shared<std::size_t>(0);
    response.set_content_provider(
        total, is_manifest ? "application/json" : "application/octet-stream",
        [file, begin, length, padded, total, m, knobs, sent](std::size_t offset, std::size_t want,
                                                             httplib::DataSink& sink) {
            std::size_t chunk = std::min<std::size_t>(want, 256 * 1024);
            if (m.rate) chunk = std::max<std::size_t>(1, std::min(chunk, m.rate / 10 ? m.rate / 10 : 1));
            // When drop_part is set, the cut belongs to a multipart answer and single bodies are
            // left whole.
            if (m.drop_after && !m.drop_part) {
                if (offset >= *m.drop_after) return false;
                chunk = std::min(chunk, *m.drop_after - offset);
            }
            if (m.stall_after) {
                // Sends exactly stall_after bytes, then keeps the connection silent for up to ten
                // minutes before giving up, so a client's read timeout can be exercised.
                if (offset >= *m.stall_after) {
                    sleep_interruptible(*knobs, std::chrono::minutes(10));
                    return false;
                }
                chunk = std::min(chunk, *m.stall_after - offset);
            }
            chunk = std::min(chunk, total - offset);
            std::vector<char> bytes(chunk);
            std::size_t at = begin + offset;  // position in the padded file
            std::size_t done = 0;
            // Real bytes come first; a chunk that reaches past the file's length is completed by
            // the filler loop below.
            if (at < length) {
                std::size_t from_file = std::min(chunk, length - at);
                file->seekg(static_cast<std::streamoff>(at));
                file->read(bytes.data(), static_cast<std::streamsize>(from_file));
                if (static_cast<std::size_t>(file->gcount()) != from_file) return false;
                done = from_file;
            }
            // With a length of 100, padded to 120 and 5 extra bytes, positions 0-99 come from the
            // file, 100-119 are spaces and 120-124 are 'x'.
            for (; done < chunk; ++done) bytes[done] = (at + done < padded) ? ' ' : 'x';
            if (m.rate) sleep_interruptible(*knobs, std::chrono::milliseconds(1000 * chunk / m.rate));
            if (knobs->stopping) return false;
            if (!sink.write(bytes.data(), bytes.size())) return false;
            *sent += chunk;
            return true;
        },
        [what, sent](bool) { log_line(what + " sent=" + std::to_string(*sent)); });
}

// The common path of both release routes. The order matters: hang wins over everything after it, a
// delay combines with whatever follows, and a redirect wins over a status.
void handle(const std::filesystem::path& file, bool is_manifest, const httplib::Request& request,
            httplib::Response& response, const TicketCheck& accepts, const std::shared_ptr<Knobs>& knobs) {
    // Counted before the ticket check, so refused requests show up in the count too.
    knobs->count_request();
    log_line(request_line(request));
    // Ranges are answered here alone: httplib would otherwise cut every body (error pages
    // too) to the asked range on its own. The request object is httplib's, not const.
    const_cast<httplib::Request&>(request).ranges.clear();
    std::string ticket = bearer_of(request);
    // The empty case is settled first, so the check is not called without a ticket.
    if (ticket.empty() || !accepts(ticket)) {
        response.status = 401;
        response.set_content("sign in first\n", "text/plain");
        return;
    }
    // A copy taken once: changing the knobs during a download affects later requests, not this
    // one. The stop flag is still read live through knobs.
    Misbehaviour m = knobs->get();
    // "parts" selects artifact requests that ask for several ranges, which leaves single-range and
    // whole downloads undisturbed.
    bool applies = m.target == "all" || (m.target == "json" && is_manifest) || (m.target == "bin" && !is_manifest) ||
                   (m.target == "parts" && !is_manifest && asked_ranges(request));
    // A request outside the target is served with default settings, as if no knob had been set.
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
    serve_file(file, is_manifest, m, knobs, request, response);
}

}  // namespace

// Returns a copy made under the lock, so the caller can use it while another thread changes the
// settings.
Misbehaviour Knobs::get() const {
    std::scoped_lock lock(mutex_);
    return current_;
}

void Knobs::set(Misbehaviour m) {
    std::scoped_lock lock(mutex_);
    current_ = std::move(m);
}

void Knobs::reset() { set(Misbehaviour{}); }

// Changes one setting and leaves the others as they are, so calls add up until reset. An unknown
// name or a bad value returns false and changes nothing.
bool Knobs::apply(const std::string& name, const std::string& value) {
    std::scoped_lock lock(mutex_);
    Misbehaviour& m = current_;
    if (name == "target") {
        if (value != "all" && value != "json" && value != "bin" && value != "parts") return false;
        m.target = value;
        return true;
    }
    // An empty value turns redirecting off again, since handle tests for an empty string.
    if (name == "redirect") {
        m.redirect = value;
        return true;
    }
    // Flags do not refuse odd values: anything but "1" or "true" switches them off.
    if (name == "hang") {
        m.hang = value == "1" || value == "true";
        return true;
    }
    if (name == "merge_ranges") {
        m.merge_ranges = value == "1" || value == "true";
        return true;
    }
    if (name == "ignore_range") {
        m.ignore_range = value == "1" || value == "true";
        return true;
    }
    // The remaining settings are numbers. For drop_after and stall_after a value of 0 is a real
    // setting, meaning before the first byte; they are switched off by a reset, not by 0.
    auto number = parse_size(value);
    if (!number) return false;
    if (name == "status") m.status = static_cast<int>(*number);
    else if (name == "extra") m.extra_bytes = *number;
    else if (name == "truncate") m.truncate_bytes = *number;
    else if (name == "pad_to") m.pad_to = *number;
    else if (name == "rate") m.rate = *number;
    else if (name == "drop_after") m.drop_after = *number;
    else if (name == "delay_ms") m.delay_ms = *number;
    else if (name == "stall_after") m.stall_after = *number;
    else if (name == "range_shift") m.range_shift = *number;
    else if (name == "shift_part") m.shift_part = *number;
    else if (name == "drop_part") m.drop_part = *number;
    else if (name == "range_past") m.range_past = *number;
    else if (name == "range_status") m.range_status = static_cast<int>(*number);
    else return false;
    return true;
}

void add_release_routes(httplib::Server& server, const std::filesystem::path& root, TicketCheck accepts,
                        std::shared_ptr<Knobs> knobs) {
    // The handlers run long after this function returns, so they hold their own copies of the
    // folder and the ticket check, and share the knobs.
    auto folder = root / "releases";
    // The patterns admit no dots or slashes, so a request can never leave the folder.
    server.Get(R"(/releases/([A-Za-z0-9_-]{1,64})\.json)",
               [folder, accepts, knobs](const httplib::Request& request, httplib::Response& response) {
                   handle(folder / (request.matches[1].str() + ".json"), true, request, response, accepts, knobs);
               });
    // Exactly 64 hex digits, the length of the SHA-256 names that artifacts are published under.
    // The false passed below makes the body a binary download, which is not padded.
    server.Get(R"(/releases/([0-9A-Fa-f]{64})\.bin)",
               [folder, accepts, knobs](const httplib::Request& request, httplib::Response& response) {
                   handle(folder / (request.matches[1].str() + ".bin"), false, request, response, accepts, knobs);
               });
}

void add_admin_routes(httplib::Server& server, std::shared_ptr<Knobs> knobs) {
    server.Post("/_admin/misbehave", [knobs](const httplib::Request& request, httplib::Response& response) {
        for (const auto& [name, value] : request.params) {
            // Settings are applied one by one, so those accepted before a refused one stay in
            // force after the 400.
            if (!knobs->apply(name, value)) {
                response.status = 400;
                response.set_content("bad setting: " + name + "\n", "text/plain");
                return;
            }
        }
        response.status = 204;
    });
    server.Post("/_admin/reset", [knobs](const httplib::Request&, httplib::Response& response) {
        // Restores the default settings; the request count is not part of them and keeps running.
        knobs->reset();
        response.status = 204;
    });
    server.Get("/_admin/requests", [knobs](const httplib::Request&, httplib::Response& response) {
        // Counts requests to the two release routes; the admin routes do not add to it.
        response.set_content(std::to_string(knobs->requests()) + "\n", "text/plain");
    });
}

}  // namespace qlm::devserver
