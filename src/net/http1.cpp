// Strict on purpose: a response that two readers could frame differently (bare CR or LF,
// folded lines, two lengths, a length beside chunking) is refused rather than guessed at,
// since the bytes after a misread length would be taken for the body.
#include "net/http1.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qlm::net::http1 {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Field values and reason phrases: visible characters, spaces, tabs and obs-text.
bool is_text_char(char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> decimal(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A header line "name: value"; nothing when it is not one.
std::optional<Header> header_line(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return std::nullopt;
    std::string_view value = line.substr(colon + 1);
    if (!std::all_of(value.begin(), value.end(), is_text_char)) return std::nullopt;
    return Header{std::string(name), std::string(trim(value))};
}

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<Url> parse_url(std::string_view url) {
    Url out;
    auto separator = url.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    std::string_view scheme = url.substr(0, separator);
    if (iequal(scheme, "https")) {
        out.scheme = Scheme::Https;
        out.port = 443;
    } else if (iequal(scheme, "http")) {
        out.scheme = Scheme::Http;
        out.port = 80;
    } else {
        return std::nullopt;
    }
    std::string_view rest = url.substr(separator + 3);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    auto path_start = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, path_start);
    std::string_view target = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);

    std::string_view host = authority;
    if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        std::string_view port_text = authority.substr(colon + 1);
        if (!port_text.empty()) {
            auto port = decimal(port_text);
            if (!port || *port == 0 || *port > 65535) return std::nullopt;
            out.port = static_cast<std::uint16_t>(*port);
        }
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) return std::nullopt;
    out.host = std::string(host);

    for (char c : target) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return std::nullopt;
    }
    out.target = target.empty() ? std::string("/") : std::string(target);
    if (out.target.front() == '?') out.target.insert(0, "/");
    return out;
}

std::string request_head(Method method, const Url& url, const std::vector<Header>& headers, std::size_t body_size) {
    std::string head = method == Method::Post ? "POST " : "GET ";
    head += url.target;
    head += " HTTP/1.1\r\nHost: ";
    head += url.host;
    const std::uint16_t default_port = url.scheme == Scheme::Https ? 443 : 80;
    if (url.port != default_port) head += ":" + std::to_string(url.port);
    head += "\r\n";
    for (const Header& h : headers) head += h.name + ": " + h.value + "\r\n";
    if (method == Method::Post) head += "Content-Length: " + std::to_string(body_size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
    for (const Header& h : headers)
        if (iequal(h.name, name)) return h.value;
    return std::nullopt;
}

void HeadReader::fail(std::string why) {
    progress_ = Progress::Bad;
    fault_ = std::move(why);
    buffer_.clear();
}

std::size_t HeadReader::feed(std::string_view in) {
    std::size_t used = 0;
    while (progress_ == Progress::NeedMore && used < in.size()) {
        // Only the bytes up to the blank line belong to the head; look for it across the seam.
        std::size_t before = buffer_.size();
        std::size_t room = MAX_HEAD_BYTES - before;
        std::string_view piece = in.substr(used, room + 1);
        buffer_.append(piece);
        std::size_t from = before >= 3 ? before - 3 : 0;
        std::size_t end = buffer_.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            used += piece.size();
            if (buffer_.size() > MAX_HEAD_BYTES) fail("response head too large");
            continue;
        }
        std::size_t head_size = end + 4;
        if (head_size > MAX_HEAD_BYTES) {
            fail("response head too large");
            break;
        }
        used += head_size - before;
        buffer_.resize(head_size);
        parse();
        if (progress_ == Progress::Done && head_.status < 200) {
            // An interim answer; the real one follows on the same connection.
            head_ = Head{};
            buffer_.clear();
            progress_ = Progress::NeedMore;
        }
    }
    return used;
}

void HeadReader::parse() {
    std::string_view text(buffer_);
    text.remove_suffix(2);  // the blank line's CRLF; every line now ends in CRLF
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto crlf = text.find("\r\n");
        std::string_view line = text.substr(0, crlf);
        if (line.find_first_of("\r\n") != std::string_view::npos) return fail("bare CR or LF in the head");
        lines.push_back(line);
        text.remove_prefix(crlf + 2);
    }
    if (lines.empty()) return fail("empty status line");

    // "HTTP/1.x NNN reason"; a server that drops the space before an empty reason is still read.
    std::string_view status = lines[0];
    if (status.size() < 12 || !status.starts_with("HTTP/1.") || (status[7] != '0' && status[7] != '1') || status[8] != ' ')
        return fail("not an HTTP/1.x status line");
    std::string_view code = status.substr(9, 3);
    if (!std::all_of(code.begin(), code.end(), is_digit)) return fail("status code is not three digits");
    if (status.size() > 12 && status[12] != ' ') return fail("status code is not three digits");
    std::string_view reason = status.size() > 13 ? status.substr(13) : std::string_view();
    if (!std::all_of(reason.begin(), reason.end(), is_text_char)) return fail("control character in the reason");
    int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    if (value < 100 || value > 599) return fail("status code out of range");
    if (value == 101) return fail("switching protocols was not asked for");

    Head head{.status = value, .headers = {}};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].starts_with(' ') || lines[i].starts_with('\t')) return fail("folded header line");
        auto header = header_line(lines[i]);
        if (!header) return fail("malformed header line");
        head.headers.push_back(std::move(*header));
    }
    head_ = std::move(head);
    progress_ = Progress::Done;
    buffer_.clear();
}

std::optional<Framing> body_framing(const Head& head) {
    if (head.status < 200 || head.status == 204 || head.status == 304) return Framing{};
    std::optional<std::uint64_t> length;
    bool chunked = false;
    for (const Header& h : head.headers) {
        if (iequal(h.name, "Transfer-Encoding")) {
            // Chunked is the only coding asked for (no TE header is sent).
            if (chunked || !iequal(h.value, "chunked")) return std::nullopt;
            chunked = true;
        } else if (iequal(h.name, "Content-Length")) {
            std::string_view values = h.value;
            // A list of one repeated value is the same length; any other list is not.
            while (true) {
                auto comma = values.find(',');
                auto value = decimal(trim(values.substr(0, comma)));
                if (!value || (length && *length != *value)) return std::nullopt;
                length = value;
                if (comma == std::string_view::npos) break;
                values.remove_prefix(comma + 1);
            }
        }
    }
    if (chunked && length) return std::nullopt;
    if (chunked) return Framing{.kind = Framing::Kind::Chunked, .length = 0};
    if (length) return Framing{.kind = Framing::Kind::Length, .length = *length};
    return Framing{.kind = Framing::Kind::UntilClose, .length = 0};
}

BodyReader::BodyReader(Framing framing) : framing_(framing) {
    if (framing_.kind == Framing::Kind::Empty || (framing_.kind == Framing::Kind::Length && framing_.length == 0))
        progress_ = Progress::Done;
    remaining_ = framing_.length;
}

void BodyReader::fail(std::string why) {
    progress_ = Progress::Bad;
    fault_ = std::move(why);
}

BodyReader::Step BodyReader::decode(std::string_view in, std::span<char> out) {
    Step step;
    if (progress_ != Progress::NeedMore) return step;
    switch (framing_.kind) {
    case Framing::Kind::Empty: return step;
    case Framing::Kind::UntilClose: {
        std::size_t n = std::min(in.size(), out.size());
        std::copy_n(in.data(), n, out.data());
        return Step{n, n};
    }
    case Framing::Kind::Length: {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, std::min(in.size(), out.size())));
        std::copy_n(in.data(), n, out.data());
        remaining_ -= n;
        if (remaining_ == 0) progress_ = Progress::Done;
        return Step{n, n};
    }
    case Framing::Kind::Chunked: step.used = decode_chunked(in, out, step.made); return step;
    }
    return step;
}

std::size_t BodyReader::decode_chunked(std::string_view in, std::span<char> out, std::size_t& made) {
    std::size_t i = 0;
    auto fail_at = [this](std::size_t at, std::string why) {
        fail(std::move(why));
        return at;
    };
    while (i < in.size() && progress_ == Progress::NeedMore) {
        char c = in[i];
        if ((stage_ == Stage::Size || stage_ == Stage::Extension || stage_ == Stage::SizeLf) &&
            ++line_bytes_ > MAX_CHUNK_LINE_BYTES)
            return fail_at(i, "chunk size line too long");
        switch (stage_) {
        case Stage::Size: {
            int digit = is_digit(c) ? c - '0' : (lower(c) >= 'a' && lower(c) <= 'f') ? lower(c) - 'a' + 10 : -1;
            if (digit >= 0) {
                if (remaining_ > (std::numeric_limits<std::uint64_t>::max() >> 4)) return fail_at(i, "chunk size overflows");
                remaining_ = remaining_ * 16 + static_cast<std::uint64_t>(digit);
                ++size_digits_;
            } else if (size_digits_ > 0 && c == ';') {
                stage_ = Stage::Extension;
            } else if (size_digits_ > 0 && c == '\r') {
                stage_ = Stage::SizeLf;
            } else {
                return fail_at(i, "malformed chunk size");
            }
            break;
        }
        case Stage::Extension:
            if (c == '\r') stage_ = Stage::SizeLf;
            else if (!is_text_char(c)) return fail_at(i, "control character in a chunk extension");
            break;
        case Stage::SizeLf:
            if (c != '\n') return fail_at(i, "chunk size line not ended by CRLF");
            stage_ = remaining_ == 0 ? Stage::Trailer : Stage::Data;
            size_digits_ = 0;
            line_bytes_ = 0;
            break;
        case Stage::Data: {
            std::size_t room = out.size() - made;
            if (room == 0) return i;
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, std::min(in.size() - i, room)));
            std::copy_n(in.data() + i, n, out.data() + made);
            made += n;
            remaining_ -= n;
            i += n;
            if (remaining_ == 0) stage_ = Stage::DataCr;
            continue;
        }
        case Stage::DataCr:
            if (c != '\r') return fail_at(i, "chunk data not ended by CRLF");
            stage_ = Stage::DataLf;
            break;
        case Stage::DataLf:
            if (c != '\n') return fail_at(i, "chunk data not ended by CRLF");
            stage_ = Stage::Size;
            break;
        case Stage::Trailer:
            if (++trailer_bytes_ > MAX_HEAD_BYTES) return fail_at(i, "trailer section too large");
            if (c == '\r') {
                stage_ = Stage::TrailerLf;
            } else if (c == '\n') {
                return fail_at(i, "bare LF in the trailer section");
            } else {
                trailer_line_.push_back(c);
            }
            break;
        case Stage::TrailerLf:
            if (c != '\n') return fail_at(i, "trailer line not ended by CRLF");
            if (trailer_line_.empty()) {
                stage_ = Stage::Finished;
                progress_ = Progress::Done;
                return i + 1;
            }
            if (trailer_line_.front() == ' ' || trailer_line_.front() == '\t' || !header_line(trailer_line_))
                return fail_at(i, "malformed trailer line");
            trailer_line_.clear();
            stage_ = Stage::Trailer;
            break;
        case Stage::Finished: return i;
        }
        ++i;
    }
    return i;
}

}  // namespace qlm::net::http1
