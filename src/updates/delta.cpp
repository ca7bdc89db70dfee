// Local files are read through plain streams: whatever they hold is checked chunk by chunk
// against the index's SHA-256 before it is written, so a file that changes while it is
// read, or a short digest that matched by chance, costs a fall-back and never a wrong file.
#include "updates/delta.h"

#include "crypto/sha256.h"
#include "net/content_range.h"
#include "platform/file_names.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace qlm::updates {

namespace fs = std::filesystem;

namespace {

// Bytes read from a local file at a time while cutting it.
constexpr std::size_t kCutBlock = 1 << 20;

// A piece's length and short digest in one word, for the lookup table.
std::uint64_t piece_key(std::uint32_t length, const PieceDigest& digest) {
    std::uint64_t key = length;
    for (std::byte b : digest) key = (key << 8) | std::to_integer<std::uint8_t>(b);
    return key;  // the length (at most PIECE_MAX, 15 bits) above the digest
}

std::optional<Artifact> artifact_in_role(const Release& release, ArtifactRole role) {
    return role == ArtifactRole::game ? release.game : release.launcher;
}

std::optional<Artifact> index_in_role(const Release& release, ArtifactRole role) {
    return role == ArtifactRole::game ? release.game_chunks : release.launcher_chunks;
}

}  // namespace

std::optional<DeltaSource> delta_source_for(const Release& release, ArtifactRole role, const fs::path& folder) {
    auto index = index_in_role(release, role);
    if (!index) return std::nullopt;
    const Artifact wanted = *artifact_in_role(release, role);
    DeltaSource delta{*index, {}};
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return delta;
    std::vector<fs::path> manifests;
    for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".json") manifests.push_back(it->path());
    }
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& manifest : manifests) {
        auto bytes = platform::read_regular_file(manifest, MAX_MANIFEST_BYTES);
        if (!bytes) continue;
        auto stored = verify_release_envelope(std::string_view(*bytes));
        if (!stored) continue;
        Artifact old = *artifact_in_role(*stored, role);
        if (old.sha256 == wanted.sha256) continue;
        fs::path path = folder / platform::path_from_utf8(old.sha256 + ".exe");
        auto info = platform::lstat_file(path);
        if (!info || info->kind != platform::FileKind::Regular || info->size != old.size) continue;
        if (std::find(delta.local.begin(), delta.local.end(), path) == delta.local.end()) delta.local.push_back(path);
    }
    return delta;
}

std::optional<std::vector<CutPiece>> cut_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<CutPiece> pieces;
    std::vector<std::byte> block(kCutBlock);
    Cutter cutter;
    for (;;) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        std::streamsize n = in.gcount();
        if (n > 0) cutter.update(std::span(block.data(), static_cast<std::size_t>(n)), pieces);
        if (in.eof()) break;
        if (!in) return std::nullopt;
    }
    cutter.finish(pieces);
    return pieces;
}

DeltaPlan plan_delta(const ChunkIndex& index, std::span<const std::vector<CutPiece>> sources, std::size_t first_piece) {
    std::unordered_map<std::uint64_t, SourcePiece> known;
    std::size_t total = 0;
    for (const auto& pieces : sources) total += pieces.size();
    known.reserve(total);
    for (std::uint32_t s = 0; s < sources.size(); ++s)
        for (const CutPiece& piece : sources[s]) known.try_emplace(piece_key(piece.length, piece.digest), SourcePiece{s, piece.offset});

    DeltaPlan plan;
    plan.first_piece = std::min(first_piece, index.pieces.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < plan.first_piece; ++i) offset += index.pieces[i].length;
    // Where the copied stretch since the last fetched piece began, and how long it is.
    std::uint64_t copied_run = 0;
    std::size_t copied_from = 0;
    for (std::size_t i = plan.first_piece; i < index.pieces.size(); ++i) {
        const IndexPiece& piece = index.pieces[i];
        auto found = known.find(piece_key(piece.length, piece.digest));
        if (found != known.end()) {
            plan.from.push_back(found->second);
            if (copied_run == 0) copied_from = plan.from.size() - 1;
            copied_run += piece.length;
        } else {
            plan.from.push_back(std::nullopt);
            if (!plan.fetches.empty() && copied_run > 0 && copied_run <= COALESCE_GAP &&
                plan.fetches.back().end == offset - copied_run) {
                // Not worth a request of its own: fetch the short copied stretch too.
                for (std::size_t k = copied_from; k + 1 < plan.from.size(); ++k) plan.from[k].reset();
                plan.fetches.back().end = offset + piece.length;
            } else if (!plan.fetches.empty() && plan.fetches.back().end == offset) {
                plan.fetches.back().end = offset + piece.length;
            } else {
                plan.fetches.push_back({offset, offset + piece.length});
            }
            copied_run = 0;
        }
        offset += piece.length;
    }
    for (const FetchRange& range : plan.fetches) plan.fetched_bytes += range.end - range.first;
    plan.copied_bytes = offset - [&] {
        std::uint64_t before = 0;
        for (std::size_t i = 0; i < plan.first_piece; ++i) before += index.pieces[i].length;
        return before;
    }() - plan.fetched_bytes;
    return plan;
}

RangeRequest range_request(std::span<const FetchRange> ranges) {
    auto bounds_of = [](const FetchRange& range) { return std::to_string(range.first) + "-" + std::to_string(range.end - 1); };
    RangeRequest request{"bytes=" + bounds_of(ranges.front()), 1};
    for (; request.count < ranges.size(); ++request.count) {
        std::string more = "," + bounds_of(ranges[request.count]);
        if (request.header.size() + more.size() > MAX_RANGE_HEADER) break;
        request.header += more;
    }
    return request;
}

namespace {

// The index as the release names it: exactly its size and digest, read strictly.
std::optional<ChunkIndex> fetch_index(const DeltaFetch& fetch) {
    const Artifact& named = fetch.delta.index;
    if (!validate_artifact(named) || named.size > MAX_CHUNK_INDEX_BYTES) return std::nullopt;
    net::Request request;
    request.url = std::string(fetch.base_url) + "/releases/" + named.sha256 + ".bin";
    request.headers = {{"Authorization", "Bearer " + std::string(fetch.ticket)}};
    auto response = fetch.client.send(request);
    if (map_service_status(response)) return std::nullopt;
    auto body = response->read_up_to(named.size + 1);
    if (!body || body->size() != named.size || sha256_hex(*body) != named.sha256) return std::nullopt;
    auto index = read_chunk_index(*body);
    if (!index || index->size != fetch.artifact.size) return std::nullopt;
    return *index;
}

// A response body read through a small buffer, so that the heads of multipart parts can
// be read a line at a time while the bytes of a part go on in large reads.
class Body {
public:
    explicit Body(net::Response response) : response_(std::move(response)) {}

    // True when a read failed because the connection broke or the body ended early,
    // rather than because the bytes were not what was asked for.
    bool broken() const { return broken_; }

    bool read(std::span<std::byte> out) {
        std::size_t done = take(out);
        while (done < out.size()) {
            auto want = std::min(out.size() - done, net::MAX_READ_SIZE);
            auto n = response_.read(out.subspan(done, want));
            if (!n || *n == 0) return break_off();
            done += *n;
        }
        return true;
    }

    // The exact bytes `expected` come next.
    bool expect(std::string_view expected) {
        for (char c : expected) {
            auto b = next_byte();
            if (!b) return false;
            if (*b != static_cast<unsigned char>(c)) return false;
        }
        return true;
    }

    // A line ended by CRLF, without it; nothing when it runs past `limit` bytes.
    std::optional<std::string> line(std::size_t limit) {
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

    // The body ends here (after a CRLF, when `trailing_crlf` and there is one).
    bool ends(bool trailing_crlf = false) {
        if (!fill()) return !broken_;
        if (trailing_crlf) {
            if (!expect("\r\n")) return false;
            if (!fill()) return !broken_;
        }
        return false;
    }

    // The next byte, left to be read.
    std::optional<unsigned char> peek() {
        auto b = next_byte();
        if (b) --at_;
        return b;
    }

private:
    std::size_t take(std::span<std::byte> out) {
        std::size_t n = std::min(out.size(), held_ - at_);
        std::memcpy(out.data(), buffer_.data() + at_, n);
        at_ += n;
        return n;
    }

    // False at the end of the body (broken_ says whether that was a failure).
    bool fill() {
        if (at_ < held_) return true;
        auto n = response_.read(buffer_);
        if (!n) return break_off();
        at_ = 0;
        held_ = *n;
        return held_ > 0;
    }

    std::optional<unsigned char> next_byte() {
        if (!fill()) {
            broken_ = true;  // a body that ends inside a head or a delimiter broke off
            return std::nullopt;
        }
        return std::to_integer<unsigned char>(buffer_[at_++]);
    }

    bool break_off() {
        broken_ = true;
        return false;
    }

    net::Response response_;
    std::array<std::byte, 4096> buffer_{};
    std::size_t at_ = 0, held_ = 0;
    bool broken_ = false;
};

// Longest line of a part's head, and most lines: a Content-Type and a Content-Range.
constexpr std::size_t kMaxPartLine = 256;
constexpr std::size_t kMaxPartLines = 8;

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

// The boundary of a "multipart/byteranges; boundary=..." Content-Type, when it is one.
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

// The fetched ranges in order. Runs of ranges are asked in one request each
// (`Range: bytes=a-b,c-d,...`), answered as multipart/byteranges whose parts must be
// exactly the asked ranges in the asked order; a lone range is answered as a plain 206.
// On a link with a long round trip the requests, not the bytes, would take the time.
class RangeReader {
public:
    RangeReader(const DeltaFetch& fetch, std::span<const FetchRange> ranges) : fetch_(fetch), ranges_(ranges) {}

    // True once the server answered a range with something else than that range.
    bool server_fault() const { return server_fault_; }

    // The next `out.size()` bytes of the artifact at `offset`, which must be where the
    // ranges say the fetched bytes go on.
    bool read(std::uint64_t offset, std::span<std::byte> out) {
        if (!in_part_) {
            if (next_ >= ranges_.size() || ranges_[next_].first != offset) return false;
            if (!body_ && !open()) return false;
            if (!boundary_.empty() && !part_head(ranges_[next_])) return fault();
            at_ = offset;
            end_ = ranges_[next_].end;
            ++next_;
            in_part_ = true;
        }
        if (offset != at_ || out.size() > end_ - at_) return false;
        if (!body_->read(out)) return false;
        at_ += out.size();
        if (at_ == end_) {
            in_part_ = false;
            if (!part_end()) return fault();
        }
        return true;
    }

private:
    bool open() {
        RangeRequest asked = range_request(ranges_.subspan(next_));
        batch_end_ = next_ + asked.count;
        net::Request request;
        request.url = std::string(fetch_.base_url) + "/releases/" + fetch_.artifact.sha256 + ".bin";
        request.headers = {{"Authorization", "Bearer " + std::string(fetch_.ticket)}, {"Range", std::move(asked.header)}};
        request.stall = fetch_.stall;
        auto response = fetch_.client.send(request);
        if (!response) return false;
        // A whole body for a range means ranges are ignored; any other status is the
        // whole download's to report.
        if (response->status() == 200) return fail_server();
        if (response->status() != 206) return false;
        if (batch_end_ - next_ == 1) {
            boundary_.clear();
            if (!matches(response->header("Content-Range").value_or(""), ranges_[next_])) return fail_server();
        } else {
            // A server that merged the ranges into one, or sent them in another form, is
            // not what was asked for.
            auto boundary = byteranges_boundary(response->header("Content-Type").value_or(""));
            if (!boundary) return fail_server();
            boundary_ = *boundary;
        }
        body_.emplace(std::move(*response));
        if (boundary_.empty()) return true;
        // The first delimiter may come with or without the CRLF before it (nginx sends it).
        auto first = body_->peek();
        if (first == '\r' && !body_->expect("\r\n")) return fault();
        if (!body_->expect("--" + boundary_ + "\r\n")) return fault();
        return true;
    }

    bool matches(std::string_view content_range, const FetchRange& range) const {
        auto answered = net::parse_content_range(content_range);
        return answered && answered->first == range.first && answered->last == range.end - 1 &&
               answered->total == fetch_.artifact.size;
    }

    // The head of the part for `range`: header lines, one Content-Range that names exactly
    // that range, an empty line.
    bool part_head(const FetchRange& range) {
        bool named = false;
        for (std::size_t lines = 0;; ++lines) {
            if (lines == kMaxPartLines) return false;
            auto line = body_->line(kMaxPartLine);
            if (!line) return false;
            if (line->empty()) return named;
            std::size_t colon = line->find(':');
            if (colon == std::string::npos || colon == 0) return false;
            if (!equal_nocase(std::string_view(*line).substr(0, colon), "Content-Range")) continue;
            if (named || !matches(trim(std::string_view(*line).substr(colon + 1)), range)) return false;
            named = true;
        }
    }

    // After the last asked byte of a response: its end, or the delimiter of the next part,
    // or the closing delimiter after the batch's last part and then the end.
    bool part_end() {
        if (boundary_.empty()) {
            // The range must end where it was asked to: a longer body is not what was asked for.
            if (!body_->ends()) return false;
            body_.reset();
            return true;
        }
        if (!body_->expect("\r\n--" + boundary_)) return false;
        if (next_ < batch_end_) return body_->expect("\r\n");
        if (!body_->expect("--") || !body_->ends(true)) return false;
        body_.reset();
        return true;
    }

    // Bytes that break off are a lost connection, for the whole download to resume; bytes
    // that are there but wrong are a server fault.
    bool fault() {
        if (body_ && body_->broken()) return false;
        return fail_server();
    }

    bool fail_server() {
        server_fault_ = true;
        return false;
    }

    const DeltaFetch& fetch_;
    std::span<const FetchRange> ranges_;
    bool server_fault_ = false;
    std::size_t next_ = 0;       // the next range to read
    std::size_t batch_end_ = 0;  // one past the last range of the open response
    std::optional<Body> body_;
    std::string boundary_;       // empty for a plain 206
    bool in_part_ = false;
    std::uint64_t at_ = 0;
    std::uint64_t end_ = 0;
};

}  // namespace

void update_by_index(const DeltaFetch& fetch, PartialFile& partial) {
    // With nothing of the player's to copy the index would only add to the download; a
    // partial file alone is continued as any download is.
    if (fetch.delta.local.empty()) return;
    auto index = fetch_index(fetch);
    if (!index) return;

    // What the partial file holds counts only up to its last chunk that checks.
    std::uint64_t held = partial.size() > index->size ? 0 : partial.size();
    std::uint64_t in_place = 0;
    std::size_t chunk = 0, piece = 0;
    std::vector<std::byte> buffer;
    buffer.reserve(CHUNK_MAX);
    auto chunk_bytes = [&](std::size_t c, std::size_t first) {
        std::uint64_t n = 0;
        for (std::size_t k = first; k < first + index->chunks[c].pieces; ++k) n += index->pieces[k].length;
        return n;
    };
    if (held > 0) {
        std::ifstream in(partial.path(), std::ios::binary);
        if (!in) return;  // what it holds stays for the whole download to continue
        while (in && chunk < index->chunks.size()) {
            std::uint64_t n = chunk_bytes(chunk, piece);
            if (in_place + n > held) break;
            buffer.resize(n);
            if (!in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n))) break;
            if (crypto::sha256(buffer) != index->chunks[chunk].sha256) break;
            in_place += n;
            piece += index->chunks[chunk].pieces;
            ++chunk;
        }
    }
    if (!partial.cut_to(in_place)) return;
    if (in_place == index->size) return;
    if (in_place > 0) fetch.report.progress(fetch.stage, static_cast<float>(in_place) / static_cast<float>(index->size));

    std::vector<std::vector<CutPiece>> cuts;
    std::vector<std::ifstream> files;
    for (const fs::path& path : fetch.delta.local) {
        auto pieces = cut_file(path);
        if (!pieces) continue;
        cuts.push_back(std::move(*pieces));
        files.emplace_back(path, std::ios::binary);
    }
    DeltaPlan plan = plan_delta(*index, cuts, piece);
    RangeReader ranges(fetch, plan.fetches);

    std::uint64_t offset = in_place;
    for (; chunk < index->chunks.size(); ++chunk) {
        buffer.clear();
        for (std::size_t k = 0; k < index->chunks[chunk].pieces; ++k, ++piece) {
            const std::uint32_t length = index->pieces[piece].length;
            const std::size_t at = buffer.size();
            buffer.resize(at + length);
            std::span<std::byte> out(buffer.data() + at, length);
            const auto& from = plan.from[piece - plan.first_piece];
            if (from) {
                std::ifstream& file = files[from->source];
                file.clear();
                file.seekg(static_cast<std::streamoff>(from->offset));
                if (!file.read(reinterpret_cast<char*>(out.data()), length)) return;
            } else if (!ranges.read(offset + at, out)) {
                // A server that gets ranges wrong would get the resume wrong too: the whole
                // download then starts from the first byte, without a Range.
                if (ranges.server_fault()) (void)partial.cut_to(0);
                return;
            }
        }
        if (crypto::sha256(buffer) != index->chunks[chunk].sha256) return;
        if (!partial.write(buffer)) {
            (void)partial.cut_to(offset);
            return;
        }
        offset += buffer.size();
        // The last event is the whole-file check's, after this returns.
        if (offset < index->size)
            fetch.report.progress(fetch.stage, static_cast<float>(offset) / static_cast<float>(index->size));
    }
}

}  // namespace qlm::updates
