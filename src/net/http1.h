// HTTP/1.1 on a byte stream, for the clients that speak it themselves: the URL, the
// request head, and a strict reader of the response head and body framing. Nothing here
// touches a socket, so every rule is tested and fuzzed on plain bytes.
#pragma once

#include "net/http_client.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::net::http1 {

// Largest response head (status line and header lines), and largest trailer section.
inline constexpr std::size_t MAX_HEAD_BYTES = 65536;
// Largest chunk-size line, extensions included.
inline constexpr std::size_t MAX_CHUNK_LINE_BYTES = 1024;

enum class Scheme { Http, Https };

struct Url {
    Scheme scheme = Scheme::Https;
    std::string host;        // a name or a dotted IPv4 address, as written
    std::uint16_t port = 0;  // the scheme's port when the URL gives none
    std::string target;      // path and query, "/" at least
};

// Reads "http(s)://host[:port][/path][?query]" (fragment dropped); nothing for any other
// scheme, user information, an IPv6 literal, a bad port or a byte a request line cannot carry.
std::optional<Url> parse_url(std::string_view url);

// The request line and headers: Host, the caller's headers, Content-Length for a POST,
// and Connection: close (one request per connection).
std::string request_head(Method method, const Url& url, const std::vector<Header>& headers, std::size_t body_size);

struct Head {
    int status = 0;
    std::vector<Header> headers;
};

// First value of `name` (case-insensitive) among `headers`.
std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name);

enum class Progress { NeedMore, Done, Bad };

// The response head as its bytes arrive; interim (1xx) heads are read and dropped.
class HeadReader {
public:
    // Takes bytes from the front of `in` and returns how many it used: once done, the rest
    // of `in` is the body's.
    std::size_t feed(std::string_view in);
    Progress progress() const { return progress_; }
    const Head& head() const { return head_; }
    // Why the head is bad, for tests and tools.
    const std::string& fault() const { return fault_; }

private:
    void parse();
    void fail(std::string why);

    std::string buffer_;
    Head head_;
    Progress progress_ = Progress::NeedMore;
    std::string fault_;
};

// How the body after a head ends.
struct Framing {
    enum class Kind { Empty, Length, Chunked, UntilClose };
    Kind kind = Kind::Empty;
    std::uint64_t length = 0;  // for Length
};

// The framing a response head gives, or nothing when its length headers are bad or
// contradict each other.
std::optional<Framing> body_framing(const Head& head);

// The body's bytes out of what the connection carries: Content-Length or chunked.
class BodyReader {
public:
    explicit BodyReader(Framing framing);

    struct Step {
        std::size_t used = 0;  // bytes taken from the input
        std::size_t made = 0;  // body bytes written to the output
    };
    // Decodes from `in` into `out` until one of them is used up or the body ends.
    Step decode(std::string_view in, std::span<char> out);

    Progress progress() const { return progress_; }
    const std::string& fault() const { return fault_; }
    // True when the connection's end is also the body's (a body without a length).
    bool ends_with_connection() const { return framing_.kind == Framing::Kind::UntilClose && progress_ != Progress::Bad; }

private:
    enum class Stage { Size, Extension, SizeLf, Data, DataCr, DataLf, Trailer, TrailerLf, Finished };

    std::size_t decode_chunked(std::string_view in, std::span<char> out, std::size_t& made);
    void fail(std::string why);

    Framing framing_;
    Progress progress_ = Progress::NeedMore;
    std::string fault_;
    std::uint64_t remaining_ = 0;
    Stage stage_ = Stage::Size;
    std::size_t size_digits_ = 0;
    std::size_t line_bytes_ = 0;
    std::size_t trailer_bytes_ = 0;
    std::string trailer_line_;
};

}  // namespace qlm::net::http1
