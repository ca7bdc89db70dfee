#include "net/http1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlm::net {
bool operator==(const Header& a, const Header& b) { return a.name == b.name && a.value == b.value; }
}  // namespace qlm::net

namespace qlm::net::http1 {
namespace {

// What a reader made of a whole response, fed in the pieces given.
struct Read {
    bool head_ok = false;
    int status = 0;
    std::vector<Header> headers;
    bool body_ok = false;        // the body ended where its framing says
    std::string body;
    bool operator==(const Read&) const = default;
};

// Feeds `pieces` in order, taking the body out 7 bytes at a time, then ends the stream.
Read read_response(const std::vector<std::string_view>& pieces) {
    Read read;
    HeadReader head;
    std::optional<BodyReader> body;
    for (std::string_view piece : pieces) {
        if (!body) {
            std::size_t used = head.feed(piece);
            if (head.progress() == Progress::Bad) return read;
            if (head.progress() == Progress::NeedMore) {
                EXPECT_EQ(used, piece.size());
                continue;
            }
            auto framing = body_framing(head.head());
            if (!framing) return read;
            read.head_ok = true;
            read.status = head.head().status;
            read.headers = head.head().headers;
            body.emplace(*framing);
            piece.remove_prefix(used);
        }
        while (!piece.empty() && body->progress() == Progress::NeedMore) {
            char out[7];
            auto step = body->decode(piece, out);
            read.body.append(out, step.made);
            piece.remove_prefix(step.used);
            if (step.used == 0 && step.made == 0) break;
        }
        if (body->progress() == Progress::Bad) return read;
    }
    if (!body) return read;
    read.body_ok = body->progress() == Progress::Done || body->ends_with_connection();
    return read;
}

struct Case {
    std::string_view name;
    std::string_view bytes;
    Read want;
};

const Case CASES[] = {
    {.name = "length",
     .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A:  spaced \t\r\n\r\nhelloEXTRA",
     .want = {.head_ok = true, .status = 200, .headers = {{"Content-Length", "5"}, {"X-A", "spaced"}}, .body_ok = true, .body = "hello"}},
    {.name = "zero length",
     .bytes = "HTTP/1.1 204 No Content\r\n\r\n",
     .want = {.head_ok = true, .status = 204, .headers = {}, .body_ok = true, .body = ""}},
    {.name = "short body",
     .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
     .want = {.head_ok = true, .status = 200, .headers = {{"Content-Length", "10"}}, .body_ok = false, .body = "hello"}},
    {.name = "chunked with extension and trailer",
     .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
              "5;name=value\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Checksum: 1\r\n\r\nNEXT",
     .want = {.head_ok = true, .status = 200, .headers = {{"Transfer-Encoding", "chunked"}}, .body_ok = true, .body = "hello, world!!!"}},
    {.name = "chunked, stream ends early",
     .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n",
     .want = {.head_ok = true, .status = 200, .headers = {{"Transfer-Encoding", "Chunked"}}, .body_ok = false, .body = "hello"}},
    {.name = "chunk data overruns its size",
     .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n",
     .want = {.head_ok = true, .status = 200, .headers = {{"Transfer-Encoding", "chunked"}}, .body_ok = false, .body = "hel"}},
    {.name = "chunk size overflows 64 bits",
     .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n",
     .want = {.head_ok = true, .status = 200, .headers = {{"Transfer-Encoding", "chunked"}}, .body_ok = false, .body = ""}},
    {.name = "chunk size with a sign",
     .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n",
     .want = {.head_ok = true, .status = 200, .headers = {{"Transfer-Encoding", "chunked"}}, .body_ok = false, .body = ""}},
    {.name = "until the connection ends",
     .bytes = "HTTP/1.0 200 OK\r\n\r\nall of it",
     .want = {.head_ok = true, .status = 200, .headers = {}, .body_ok = true, .body = "all of it"}},
    {.name = "interim answers are dropped",
     .bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
              "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno",
     .want = {.head_ok = true, .status = 404, .headers = {{"Content-Length", "2"}}, .body_ok = true, .body = "no"}},
    {.name = "repeated equal lengths",
     .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\ncontent-length: 2\r\n\r\nok",
     .want = {.head_ok = true, .status = 200, .headers = {{"Content-Length", "2, 2"}, {"content-length", "2"}}, .body_ok = true, .body = "ok"}},
    {.name = "empty reason without its space",
     .bytes = "HTTP/1.1 503\r\nContent-Length: 0\r\n\r\n",
     .want = {.head_ok = true, .status = 503, .headers = {{"Content-Length", "0"}}, .body_ok = true, .body = ""}},
    // Heads that two readers could frame differently are refused outright.
    {.name = "two different lengths", .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", .want = {}},
    {.name = "length and chunked", .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", .want = {}},
    {.name = "another coding", .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", .want = {}},
    {.name = "signed length", .bytes = "HTTP/1.1 200 OK\r\nContent-Length: +3\r\n\r\nabc", .want = {}},
    {.name = "length past 64 bits", .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n", .want = {}},
    {.name = "bare LF line end", .bytes = "HTTP/1.1 200 OK\nContent-Length: 0\r\n\r\n", .want = {}},
    {.name = "bare CR inside a value", .bytes = "HTTP/1.1 200 OK\r\nX-A: a\rb\r\n\r\n", .want = {}},
    {.name = "folded line", .bytes = "HTTP/1.1 200 OK\r\nX-A: a\r\n b\r\n\r\n", .want = {}},
    {.name = "space before the colon", .bytes = "HTTP/1.1 200 OK\r\nContent-Length : 0\r\n\r\n", .want = {}},
    {.name = "NUL in a value", .bytes = std::string_view("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n", 29), .want = {}},
    {.name = "HTTP/2 status line", .bytes = "HTTP/2 200\r\n\r\n", .want = {}},
    {.name = "two-digit status", .bytes = "HTTP/1.1 20 OK\r\n\r\n", .want = {}},
    {.name = "status out of range", .bytes = "HTTP/1.1 600 Odd\r\n\r\n", .want = {}},
    {.name = "switching protocols", .bytes = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", .want = {}},
    {.name = "not HTTP", .bytes = "SSH-2.0-OpenSSH_9.2\r\n\r\n", .want = {}},
};

TEST(Http1Response, ReadsTheSameWhereverTheStreamIsSplit) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_response({c.bytes}), c.want);
        for (std::size_t at = 0; at <= c.bytes.size(); ++at)
            ASSERT_EQ(read_response({c.bytes.substr(0, at), c.bytes.substr(at)}), c.want) << "split at " << at;
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(c.bytes.substr(i, 1));
        EXPECT_EQ(read_response(bytes), c.want) << "byte by byte";
    }
}

TEST(Http1Response, HeadsAndChunkLinesHaveLimits) {
    std::string big = "HTTP/1.1 200 OK\r\nX-Big: " + std::string(MAX_HEAD_BYTES, 'a') + "\r\n\r\n";
    HeadReader reader;
    reader.feed(big);
    EXPECT_EQ(reader.progress(), Progress::Bad);

    // The same limit holds while the bytes trickle in, before any blank line is seen.
    HeadReader trickled;
    std::string line = "X-A: " + std::string(1000, 'b') + "\r\n";
    trickled.feed("HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 70 && trickled.progress() == Progress::NeedMore; ++i) trickled.feed(line);
    EXPECT_EQ(trickled.progress(), Progress::Bad);

    // Just under the limit is read, and the head is exactly what was used of the input.
    std::string fits = "HTTP/1.1 200 OK\r\nX-Big: ";
    fits += std::string(MAX_HEAD_BYTES - fits.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(fits.size(), MAX_HEAD_BYTES);
    HeadReader whole;
    EXPECT_EQ(whole.feed(fits + "body"), MAX_HEAD_BYTES);
    EXPECT_EQ(whole.progress(), Progress::Done);

    BodyReader chunks(Framing{.kind = Framing::Kind::Chunked, .length = 0});
    std::string extension = "1;" + std::string(MAX_CHUNK_LINE_BYTES, 'x') + "\r\n";
    char out[16];
    chunks.decode(extension, out);
    EXPECT_EQ(chunks.progress(), Progress::Bad);
}

TEST(Http1Url, ReadsOnlyWhatARequestLineCanCarry) {
    struct UrlCase {
        std::string_view text;
        std::optional<Url> want;
    };
    const UrlCase cases[] = {
        {"https://127.0.0.1:8443/releases/windows-x64.json",
         Url{.scheme = Scheme::Https, .host = "127.0.0.1", .port = 8443, .target = "/releases/windows-x64.json"}},
        {"HTTP://Example.test", Url{.scheme = Scheme::Http, .host = "Example.test", .port = 80, .target = "/"}},
        {"https://a.test?x=1#frag", Url{.scheme = Scheme::Https, .host = "a.test", .port = 443, .target = "/?x=1"}},
        {"https://a.test:/p", Url{.scheme = Scheme::Https, .host = "a.test", .port = 443, .target = "/p"}},
        {"https://a.test:65535/", Url{.scheme = Scheme::Https, .host = "a.test", .port = 65535, .target = "/"}},
        {"https://a.test:65536/", std::nullopt},
        {"https://a.test:0/", std::nullopt},
        {"https://a.test:00443/", Url{.scheme = Scheme::Https, .host = "a.test", .port = 443, .target = "/"}},
        {"https://user@a.test/", std::nullopt},
        {"https://[::1]:8443/", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://a.test/a b", std::nullopt},
        {"https://a.test/a\r\nX: 1", std::nullopt},
        {"ftp://a.test/", std::nullopt},
        {"a.test/path", std::nullopt},
    };
    for (const UrlCase& c : cases) {
        auto got = parse_url(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->scheme, c.want->scheme) << c.text;
        EXPECT_EQ(got->host, c.want->host) << c.text;
        EXPECT_EQ(got->port, c.want->port) << c.text;
        EXPECT_EQ(got->target, c.want->target) << c.text;
    }
}

TEST(Http1Request, HeadNamesTheHostAndEndsTheConnection) {
    Url url{.scheme = Scheme::Https, .host = "127.0.0.1", .port = 8443, .target = "/api/auth/revoke"};
    EXPECT_EQ(request_head(Method::Post, url, {{"Authorization", "Bearer t"}}, 12),
              "POST /api/auth/revoke HTTP/1.1\r\nHost: 127.0.0.1:8443\r\nAuthorization: Bearer t\r\n"
              "Content-Length: 12\r\nConnection: close\r\n\r\n");
    url.port = 443;
    EXPECT_EQ(request_head(Method::Get, url, {}, 0), "GET /api/auth/revoke HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace qlm::net::http1
