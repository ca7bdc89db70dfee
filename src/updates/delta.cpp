// Local files are read through plain streams: whatever they hold is checked chunk by chunk
// against the index's SHA-256 before it is written, so a file that changes while it is
// read, or a short digest that matched by chance, costs a fall-back and never a wrong file.
#include "updates/delta.h"

#include "crypto/sha256.h"
#include "net/content_range.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "updates/byte_ranges.h"

#include <algorithm>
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

// The fetched ranges in order. Runs of ranges are asked in one request each
// (`Range: bytes=a-b,c-d,...`), answered as multipart/byteranges whose parts must be
// exactly the asked ranges in the asked order; a lone range is answered as a plain 206.
// On a link with a long round trip the requests, not the bytes, would take the time.
// Many CDNs and object stores serve one range a request only: a server that answers
// several ranges otherwise is then asked for the rest one range at a time.
class RangeReader {
public:
    RangeReader(const DeltaFetch& fetch, std::span<const FetchRange> ranges) : fetch_(fetch), ranges_(ranges) {}

    // True once the server answered a lone range with something else than that range.
    bool server_fault() const { return server_fault_; }

    // The next `out.size()` bytes of the artifact at `offset`, which must be where the
    // ranges say the fetched bytes go on.
    bool read(std::uint64_t offset, std::span<std::byte> out) {
        if (server_fault_ || lost_) return false;
        if (!body_ && !open(offset)) return false;
        if (body_->next_offset() != offset) return false;
        const bool filled = body_->read(out);
        const BodyFault fault = body_->fault();
        const std::size_t done = batch_first_ + body_->ranges_done();
        if (filled && fault == BodyFault::none) {
            if (done == batch_end_) close(done);
            return true;
        }
        const bool several = batch_end_ - batch_first_ > 1;
        close(done);
        switch (fault) {
        case BodyFault::none:
            return false;
        case BodyFault::broken:
            // What arrived counts; the rest is the whole download's to resume.
            lost_ = true;
            return filled;
        case BodyFault::malformed:
            if (!several) return fail_server();
            one_at_a_time_ = true;
            return filled || read(offset, out);
        }
        return false;
    }

private:
    bool open(std::uint64_t offset) {
        if (next_ >= ranges_.size() || ranges_[next_].first != offset) return false;
        for (;;) {
            auto rest = ranges_.subspan(next_);
            RangeRequest asked = range_request(one_at_a_time_ ? rest.first(1) : rest);
            net::Request request;
            request.url = std::string(fetch_.base_url) + "/releases/" + fetch_.artifact.sha256 + ".bin";
            request.headers = {{"Authorization", "Bearer " + std::string(fetch_.ticket)}, {"Range", std::move(asked.header)}};
            request.stall = fetch_.stall;
            auto response = fetch_.client.send(request);
            if (!response) return false;
            const int status = response->status();
            const bool several = asked.count > 1;
            std::optional<std::string> boundary;
            if (several && status == 206) boundary = byteranges_boundary(response->header("Content-Type").value_or(""));
            if (several && (status == 200 || (status == 206 && !boundary))) {
                // The whole file, one merged range or another form: this server serves one
                // range a request. Its answer goes unread.
                one_at_a_time_ = true;
                continue;
            }
            // A whole body for a lone range means ranges are ignored; any other status is
            // the whole download's to report.
            if (status == 200) return fail_server();
            if (status != 206) return false;
            if (!several && !matches(response->header("Content-Range").value_or(""), ranges_[next_]))
                return fail_server();
            batch_first_ = next_;
            batch_end_ = next_ + asked.count;
            auto source = [body = std::move(*response)](std::span<std::byte> out) mutable -> std::optional<std::size_t> {
                auto n = body.read(out);
                if (!n) return std::nullopt;
                return *n;
            };
            body_.emplace(std::move(source), boundary.value_or(""), ranges_.subspan(batch_first_, asked.count),
                          fetch_.artifact.size);
            return true;
        }
    }

    bool matches(std::string_view content_range, const FetchRange& range) const {
        auto answered = net::parse_content_range(content_range);
        return answered && answered->first == range.first && answered->last == range.end - 1 &&
               answered->total == fetch_.artifact.size;
    }

    // Drops the open response (and its connection, unless it was read to its end).
    void close(std::size_t next) {
        body_.reset();
        next_ = next;
    }

    bool fail_server() {
        server_fault_ = true;
        return false;
    }

    const DeltaFetch& fetch_;
    std::span<const FetchRange> ranges_;
    bool server_fault_ = false;
    bool lost_ = false;           // the connection broke: no more requests
    bool one_at_a_time_ = false;  // the server answers several ranges wrongly
    std::size_t next_ = 0;        // the next range to ask for
    std::size_t batch_first_ = 0, batch_end_ = 0;  // the ranges of the open response
    std::optional<RangesBody> body_;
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
