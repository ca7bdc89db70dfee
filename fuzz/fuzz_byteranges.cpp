// The answer to a range request as a server or mirror could send it: a plain 206 body, or
// a multipart/byteranges body with the boundary of its Content-Type. The input picks the
// asked ranges, the artifact's size and the form, then gives the Content-Type line and the
// body. Whatever the reader makes of the bytes must not depend on how the connection cuts
// them or on how the caller sizes its reads; what it gives must be the body's own bytes, in
// order, exactly the asked lengths; and the form a server like nginx writes, built from the
// same ranges, must read back exactly.
//
// Input: flags (1 byte: bit 0 a plain body; bits 1-4 the written form's variants; the rest
// seeds the cuts), the range count (1 byte, 1 + n % 8), each range's gap before it and its
// length (2 + 2 bytes, little-endian), the bytes past the last range (2 bytes); for a
// multipart body the Content-Type up to a newline; then the body.
#include "fuzz_check.h"
#include "updates/byte_ranges.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace qlm;
using qlm::fuzz::check;

namespace {

struct Outcome {
    std::vector<std::string> ranges;  // the bytes of each range given in full
    std::size_t done = 0;
    updates::BodyFault fault = updates::BodyFault::none;
    std::size_t taken = 0;  // body bytes the reader took from its source, buffered ones too
    bool same_as(const Outcome& other) const {
        return ranges == other.ranges && done == other.done && fault == other.fault;
    }
};

// Cut sizes from a small generator: 1 to 17 bytes.
struct Cuts {
    std::uint32_t state;
    std::size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 17;
    }
};

// Reads `body` for `ranges`: the source gives at most `source_cut` bytes a call (0: as many
// as asked), the caller asks for at most `read_cut` bytes at a time (0: a whole range).
Outcome read_body(std::string_view body, const std::string& boundary, const std::vector<updates::FetchRange>& ranges,
                  std::uint64_t size, std::optional<Cuts> source_cuts, std::optional<Cuts> read_cuts) {
    Outcome outcome;
    std::size_t at = 0;
    auto source = [&at, body, source_cuts](std::span<std::byte> out) mutable -> std::optional<std::size_t> {
        std::size_t n = std::min(out.size(), body.size() - at);
        if (source_cuts) n = std::min(n, source_cuts->next());
        std::memcpy(out.data(), body.data() + at, n);
        at += n;
        return n;
    };
    updates::RangesBody reader(source, boundary, ranges, size);
    std::vector<std::byte> bytes;
    for (const auto& range : ranges) {
        std::string got;
        std::uint64_t offset = range.first;
        while (offset < range.end) {
            check(reader.next_offset() == offset, "the reader is not where its ranges say");
            std::size_t want = range.end - offset;
            if (read_cuts) want = std::min(want, read_cuts->next());
            bytes.resize(want);
            if (!reader.read(bytes)) break;
            got.append(reinterpret_cast<const char*>(bytes.data()), want);
            offset += want;
        }
        if (offset < range.end) break;
        outcome.ranges.push_back(std::move(got));
        if (reader.fault() != updates::BodyFault::none) break;
    }
    outcome.done = reader.ranges_done();
    outcome.fault = reader.fault();
    outcome.taken = at;
    check(outcome.done == outcome.ranges.size(), "the ranges read in full are not the ranges given");
    if (outcome.fault != updates::BodyFault::none) {
        check(!reader.next_offset(), "a reader that failed still says where it is");
        std::byte one{};
        check(!reader.read(std::span(&one, 1)), "a reader that failed gave more bytes");
    }
    return outcome;
}

// The form nginx writes: the first delimiter after a CRLF, a Content-Type and a
// Content-Range a part, the closing delimiter and a CRLF.
std::string written_form(const std::string& boundary, const std::vector<updates::FetchRange>& ranges,
                         std::uint64_t size, const std::vector<std::string>& data, unsigned variants) {
    if (boundary.empty()) return data.front();
    const bool lead = variants & 1, trail = variants & 2, lower = variants & 4, extra = variants & 8;
    std::string body;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0 || lead) body += "\r\n";
        body += "--" + boundary + "\r\n";
        if (extra) body += "X-Part: " + std::to_string(i) + "\r\n";
        body += lower ? "content-type: application/octet-stream\r\ncontent-range: bytes "
                      : "Content-Type: application/octet-stream\r\nContent-Range: bytes ";
        body += std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].end - 1) + "/" + std::to_string(size);
        body += "\r\n\r\n" + data[i];
    }
    body += "\r\n--" + boundary + "--";
    if (trail) body += "\r\n";
    return body;
}

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned flags = data[0];
    const bool plain = flags & 1;
    const std::size_t count = plain ? 1 : 1 + data[1] % 8;
    std::size_t at = 2;
    if (size < at + 4 * count + 2) return 0;
    std::vector<updates::FetchRange> ranges;
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < count; ++i, at += 4) {
        // At most 2 KiB a range, so that the written form stays small.
        const std::uint64_t first = end + u16(data + at);
        ranges.push_back({first, first + 1 + u16(data + at + 2) % 2048});
        end = ranges.back().end;
    }
    const std::uint64_t artifact_size = end + u16(data + at);
    at += 2;

    std::string boundary;
    if (!plain) {
        const std::string_view rest = fuzz::as_text(data + at, size - at);
        const std::size_t newline = rest.find('\n');
        if (newline == std::string_view::npos) return 0;
        auto parsed = updates::byteranges_boundary(rest.substr(0, newline));
        at += newline + 1;
        if (!parsed) return 0;
        check(!parsed->empty() && parsed->size() <= 70, "a boundary of an impossible length was read");
        for (char c : *parsed)
            check(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("'()+_,-./:=?").find(c) != std::string_view::npos,
                  "a boundary with a character it may not hold was read");
        boundary = *parsed;
    }
    const std::string_view body = fuzz::as_text(data + at, size - at);

    const Outcome whole = read_body(body, boundary, ranges, artifact_size, std::nullopt, std::nullopt);
    check(read_body(body, boundary, ranges, artifact_size, Cuts{1}, std::nullopt).same_as(whole),
          "cutting the body into small reads changed what was read");
    check(read_body(body, boundary, ranges, artifact_size, Cuts{flags}, Cuts{flags * 7 + 1}).same_as(whole),
          "reading a range in pieces changed what was read");

    // What was given is the body's own bytes, in order; a body read without a fault was
    // read to its end.
    std::size_t from = 0;
    for (const std::string& range : whole.ranges) {
        auto found = std::search(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), range.begin(), range.end());
        check(found != body.end(), "bytes given that the body does not hold in that order");
        from = static_cast<std::size_t>(found - body.begin()) + range.size();
    }
    if (whole.fault == updates::BodyFault::none) {
        check(whole.done == ranges.size(), "a reader without a fault stopped early");
        check(whole.taken == body.size(), "a body was taken as complete before its end");
    }

    // The written form of the same ranges, filled with the body's bytes, reads back exactly.
    std::vector<std::string> filled;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::string bytes(ranges[i].end - ranges[i].first, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = body.empty() ? char(k) : body[(k + i) % body.size()];
        filled.push_back(std::move(bytes));
    }
    const std::string written = written_form(boundary, ranges, artifact_size, filled, flags >> 1);
    const Outcome back = read_body(written, boundary, ranges, artifact_size, Cuts{flags + 3}, std::nullopt);
    check(back.fault == updates::BodyFault::none && back.ranges == filled, "the written form did not read back");
    // Cut short anywhere before its optional last CRLF, it breaks off; it is never taken
    // as wrong.
    const bool trailing_crlf = !boundary.empty() && (flags >> 1) & 2;
    const std::size_t cut = (written.size() - (trailing_crlf ? 2 : 0)) * (flags + 1) / 257;
    const Outcome cut_short = read_body(std::string_view(written).substr(0, cut), boundary, ranges, artifact_size,
                                        std::nullopt, std::nullopt);
    check(cut_short.fault == updates::BodyFault::broken, "a body cut short was not seen as broken off");
    return 0;
}
