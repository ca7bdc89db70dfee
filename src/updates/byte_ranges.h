// The answer to a range request, read strictly as it streams: a plain 206 body that holds
// exactly the one asked range, or a multipart/byteranges body (RFC 9110, section 14.6)
// whose parts are exactly the asked ranges in the asked order. The bytes come from a byte
// source, a response body or bytes in memory alike, through one 4 KiB buffer.
#pragma once

#include "updates/delta.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::updates {

// Fills `out` with the next bytes of a body and says how many (0 at its end), or nothing
// when the connection broke.
using ByteSource = std::move_only_function<std::optional<std::size_t>(std::span<std::byte> out)>;

// The boundary of a "multipart/byteranges; boundary=..." Content-Type, when it is one:
// 1 to 70 letters, digits and "'()+_,-./:=?", quoted or not.
std::optional<std::string> byteranges_boundary(std::string_view content_type);

// Why a body stopped giving bytes: it broke off (the connection, or a body that ends too
// early), or it is not the asked form.
enum class BodyFault { none, broken, malformed };

// Longest line of a part's head, and most lines: a Content-Type and a Content-Range, and
// room for a server that adds a few more.
inline constexpr std::size_t MAX_PART_LINE = 256;
inline constexpr std::size_t MAX_PART_LINES = 8;

class RangesBody {
public:
    // `ranges` (not empty, in order) were asked of an artifact of `artifact_size` bytes; an
    // empty `boundary` reads a plain body of the one range.
    RangesBody(ByteSource source, std::string boundary, std::span<const FetchRange> ranges,
               std::uint64_t artifact_size);

    // Where in the artifact the byte that read() gives next lies; nothing once every range
    // is read, or after a fault.
    std::optional<std::uint64_t> next_offset() const;

    // Fills `out`, which must not run past the end of the range being read, with the next
    // bytes of the asked ranges; false when it could not. What follows a range's last byte
    // (the next delimiter, or the end of the body) is read with that byte: a fault there
    // still fills `out`, and fault() tells of it.
    bool read(std::span<std::byte> out);

    BodyFault fault() const { return fault_; }

    // How many of the asked ranges read() has given in full.
    std::size_t ranges_done() const { return next_; }

private:
    bool opening();
    bool part_head(const FetchRange& range);
    void after_range();
    bool matches(std::string_view content_range, const FetchRange& range) const;

    bool take(std::span<std::byte> out);
    bool expect(std::string_view expected);
    std::optional<std::string> line(std::size_t limit);
    bool ends();
    bool fill();
    std::optional<unsigned char> next_byte();
    bool fail(BodyFault fault);

    ByteSource source_;
    std::string boundary_;
    std::span<const FetchRange> ranges_;
    std::uint64_t artifact_size_ = 0;
    std::array<std::byte, 4096> buffer_{};
    std::size_t at_ = 0, held_ = 0;
    bool source_broken_ = false;
    bool ran_out_ = false;      // the body ended where more was expected
    BodyFault fault_ = BodyFault::none;
    std::size_t next_ = 0;      // the range being read, or the next one
    bool in_range_ = false;     // its head is read
    std::uint64_t offset_ = 0;  // where in it
};

}  // namespace qlm::updates
