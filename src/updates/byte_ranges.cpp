// Heads and delimiters are read a byte at a time out of the buffer; the bytes of a range
// go on in large reads straight from the source. Anything the reader does not expect ends
// it: the caller decides whether that server gets another try, one range at a time.
#include "updates/byte_ranges.h"

#include "net/content_range.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qlm::updates {

namespace {

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> byteranges_boundary(std::string_view type) {
    std::size_t semi = type.find(';');
    if (semi == std::string_view::npos || !equal_nocase(trim(type.substr(0, semi)), "multipart/byteranges"))
        return std::nullopt;
    std::string_view params = type.substr(semi + 1);
    for (;;) {
        std::size_t next = params.find(';');
        std::string_view param = trim(params.substr(0, next));
        std::size_t eq = param.find('=');
        if (eq != std::string_view::npos && equal_nocase(trim(param.substr(0, eq)), "boundary")) {
            std::string_view value = trim(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            constexpr std::string_view allowed = "'()+_,-./:=?";
            if (value.empty() || value.size() > 70) return std::nullopt;
            for (char c : value)
                if (!std::isalnum(static_cast<unsigned char>(c)) && allowed.find(c) == std::string_view::npos)
                    return std::nullopt;
            return std::string(value);
        }
        if (next == std::string_view::npos) return std::nullopt;
        params.remove_prefix(next + 1);
    }
}

RangesBody::RangesBody(ByteSource source, std::string boundary, std::span<const FetchRange> ranges,
                       std::uint64_t artifact_size)
    : source_(std::move(source)), boundary_(std::move(boundary)), ranges_(ranges), artifact_size_(artifact_size) {}

std::optional<std::uint64_t> RangesBody::next_offset() const {
    if (fault_ != BodyFault::none || next_ >= ranges_.size()) return std::nullopt;
    return in_range_ ? offset_ : ranges_[next_].first;
}

bool RangesBody::read(std::span<std::byte> out) {
    if (fault_ != BodyFault::none || next_ >= ranges_.size()) return false;
    if (!in_range_) {
        if (!boundary_.empty()) {
            if (next_ == 0 && !opening()) return fail(BodyFault::malformed);
            if (!part_head(ranges_[next_])) return fail(BodyFault::malformed);
        }
        in_range_ = true;
        offset_ = ranges_[next_].first;
    }
    if (out.size() > ranges_[next_].end - offset_) return false;
    if (!take(out)) return fail(BodyFault::broken);
    offset_ += out.size();
    if (offset_ == ranges_[next_].end) {
        in_range_ = false;
        ++next_;
        after_range();
    }
    return true;
}

// The first delimiter may come with or without the CRLF before it (nginx sends it).
bool RangesBody::opening() {
    auto first = next_byte();
    if (!first) return false;
    std::string_view rest = "\r\n--";
    if (*first == '-') rest.remove_prefix(3);
    else if (*first != '\r') return false;
    else rest.remove_prefix(1);
    return expect(rest) && expect(boundary_) && expect("\r\n");
}

// Header lines, one Content-Range that names exactly `range`, an empty line.
bool RangesBody::part_head(const FetchRange& range) {
    bool named = false;
    for (std::size_t lines = 0; lines < MAX_PART_LINES; ++lines) {
        auto text = line(MAX_PART_LINE);
        if (!text) return false;
        if (text->empty()) return named;
        std::string_view head(*text);
        std::size_t colon = head.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        if (!equal_nocase(head.substr(0, colon), "Content-Range")) continue;
        if (named || !matches(trim(head.substr(colon + 1)), range)) return false;
        named = true;
    }
    return false;
}

// A plain body ends where the range does: more bytes are not what was asked for. A part is
// followed by the next delimiter, or after the last one by the closing delimiter, an
// optional CRLF and the end.
void RangesBody::after_range() {
    bool well_formed = false;
    if (boundary_.empty()) {
        well_formed = ends();
    } else if (expect("\r\n--") && expect(boundary_)) {
        if (next_ < ranges_.size()) {
            well_formed = expect("\r\n");
        } else if (expect("--")) {
            well_formed = ends() || (expect("\r\n") && ends());
        }
    }
    if (!well_formed) fail(BodyFault::malformed);
}

bool RangesBody::matches(std::string_view content_range, const FetchRange& range) const {
    auto answered = net::parse_content_range(content_range);
    return answered && answered->first == range.first && answered->last == range.end - 1 &&
           answered->total == artifact_size_;
}

bool RangesBody::take(std::span<std::byte> out) {
    std::size_t done = std::min(out.size(), held_ - at_);
    if (done > 0) std::memcpy(out.data(), buffer_.data() + at_, done);
    at_ += done;
    while (done < out.size()) {
        auto n = source_(out.subspan(done));
        if (!n || *n == 0 || *n > out.size() - done) return false;
        done += *n;
    }
    return true;
}

bool RangesBody::expect(std::string_view expected) {
    for (char c : expected) {
        auto b = next_byte();
        if (!b || *b != static_cast<unsigned char>(c)) return false;
    }
    return true;
}

// A line ended by CRLF, without it; nothing when it runs past `limit` bytes.
std::optional<std::string> RangesBody::line(std::size_t limit) {
    std::string text;
    for (;;) {
        auto b = next_byte();
        if (!b) return std::nullopt;
        if (*b == '\r') {
            auto lf = next_byte();
            if (!lf || *lf != '\n') return std::nullopt;
            return text;
        }
        if (text.size() == limit) return std::nullopt;
        text.push_back(static_cast<char>(*b));
    }
}

// The body ends here. Past its end the source keeps saying so.
bool RangesBody::ends() { return !fill() && !source_broken_; }

// False at the end of the body (source_broken_ tells whether that was a failure).
bool RangesBody::fill() {
    if (at_ < held_) return true;
    if (source_broken_) return false;
    auto n = source_(buffer_);
    if (!n || *n > buffer_.size()) {
        source_broken_ = true;
        return false;
    }
    at_ = 0;
    held_ = *n;
    return held_ > 0;
}

std::optional<unsigned char> RangesBody::next_byte() {
    if (fill()) return std::to_integer<unsigned char>(buffer_[at_++]);
    ran_out_ = true;
    return std::nullopt;
}

// A body that ends inside a head, a delimiter or a range broke off; bytes that are there
// but wrong are the server's fault.
bool RangesBody::fail(BodyFault fault) {
    fault_ = ran_out_ ? BodyFault::broken : fault;
    return false;
}

}  // namespace qlm::updates
