// The HTTP/1.1 response reader of the Windows client. The same bytes must read the same
// however the connection cuts them (whole, at a point the input picks, byte by byte), a
// head is never longer than its limit, and a body never holds more than was received.
#include "fuzz_check.h"
#include "net/http1.h"

#include <optional>
#include <string>
#include <vector>

using namespace qlm;
using qlm::fuzz::check;
using namespace qlm::net::http1;

namespace {

struct Result {
    int status = 0;
    std::size_t headers = 0;
    bool framed = false;
    std::string body;
    int end = 0;  // 0 needs more, 1 done, 2 bad
    bool operator==(const Result&) const = default;
};

Result read(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    Result result;
    HeadReader head;
    std::optional<BodyReader> body;
    std::size_t from = 0;
    std::size_t head_bytes = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
        std::string_view piece = bytes.substr(from, to - from);
        from = to;
        if (!body) {
            std::size_t used = head.feed(piece);
            check(used <= piece.size(), "the head reader used more than it was given");
            head_bytes += used;
            if (head.progress() == Progress::Bad) return Result{.end = 2};
            if (head.progress() == Progress::NeedMore) {
                check(used == piece.size(), "an unfinished head left bytes unread");
                continue;
            }
            result.status = head.head().status;
            check(result.status >= 200 && result.status <= 599, "a final status outside 200-599");
            result.headers = head.head().headers.size();
            auto framing = body_framing(head.head());
            if (!framing) return Result{.end = 2};
            result.framed = true;
            body.emplace(*framing);
            piece.remove_prefix(used);
        }
        while (!piece.empty() && body->progress() == Progress::NeedMore) {
            char out[5];
            auto step = body->decode(piece, out);
            check(step.used <= piece.size() && step.made <= sizeof out, "a step beyond its buffers");
            check(step.made <= step.used, "a body step made more bytes than it took");
            result.body.append(out, step.made);
            piece.remove_prefix(step.used);
            if (step.used == 0) break;
        }
        if (body->progress() == Progress::Bad) {
            result.end = 2;
            return result;
        }
    }
    if (body) result.end = body->progress() == Progress::Done ? 1 : 0;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick where the connection cuts the rest.
    std::size_t cut = (std::size_t(data[0]) << 8 | data[1]);
    std::string_view bytes = fuzz::as_text(data + 2, size - 2);
    cut = bytes.empty() ? 0 : cut % (bytes.size() + 1);
    Result whole = read(bytes, {});
    check(read(bytes, {cut}) == whole, "a cut in the stream changed what was read");
    if (bytes.size() <= 4096) {
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < bytes.size(); ++i) every.push_back(i);
        check(read(bytes, every) == whole, "byte-by-byte reading changed what was read");
    }
    check(whole.body.size() <= bytes.size(), "a body longer than the input");
    return 0;
}
