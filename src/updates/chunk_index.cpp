// Little-endian throughout; every count is checked against the bytes present before
// anything is allocated for it, so a hostile index costs at most its own size.
#include "updates/chunk_index.h"

#include "codec/little_endian.h"
#include "crypto/sha256.h"
#include "updates/release.h"

#include <cstring>

namespace qlm::updates {

namespace {

// Builds, writes and reads the index that splits an artifact into pieces and groups them into
// chunks. Building cuts the bytes, then hashes each run of whole pieces as one chunk. Writing lays
// out a fixed header, the chunk records and then the piece records, and the reader walks the same
// order. Offsets are not stored: a piece starts where the lengths before it add up to, so the
// reader insists that lengths and counts agree exactly with the artifact's size.
constexpr char kMagic[8] = {'Q', 'L', 'M', 'C', 'H', 'I', 'D', 'X'};
constexpr std::uint16_t kVersion = 1;
// Magic 8, version 2, digest width 1, a zero byte, three cutting lengths of 4 each, artifact size
// 8, two counts of 4: 40 bytes. The writer's field order and the reader's literal offsets must
// change together with it.
constexpr std::size_t kHeaderBytes = 40;
constexpr std::size_t kChunkBytes = 4 + 32;
constexpr std::size_t kPieceBytes = 2 + PIECE_DIGEST_BYTES;

}  // namespace

std::string_view describe(IndexFault fault) {
    switch (fault) {
    case IndexFault::too_large: return "index larger than its bound";
    case IndexFault::truncated: return "index shorter than its counts";
    case IndexFault::trailing_bytes: return "index longer than its counts";
    case IndexFault::bad_magic: return "not a chunk index";
    case IndexFault::unknown_version: return "unknown index version";
    case IndexFault::other_cutting: return "cut with other parameters";
    case IndexFault::size_out_of_range: return "artifact size out of range";
    case IndexFault::count_out_of_range: return "piece or chunk count out of range";
    case IndexFault::piece_length: return "piece length out of range";
    case IndexFault::chunk_shape: return "chunks do not cover the pieces";
    case IndexFault::tiling: return "pieces do not tile the artifact";
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // when a new fault has no text.
    return "unknown fault";
}

ChunkIndex build_chunk_index(std::span<const std::byte> bytes) {
    ChunkIndex index;
    index.size = bytes.size();
    auto cut = cut_pieces(bytes);
    index.pieces.reserve(cut.size());
    std::size_t first = 0;
    std::uint64_t chunk_bytes = 0;
    // Closes the chunk over pieces `first` up to but not including `end`. The pieces are
    // contiguous, so one subspan from the first piece's offset covers them all. Nothing is added
    // when no piece is open, as after a final piece that just closed a chunk, or for empty input.
    auto close_chunk = [&](std::size_t end) {
        if (end == first) return;
        IndexChunk chunk;
        chunk.pieces = static_cast<std::uint32_t>(end - first);
        chunk.sha256 = crypto::sha256(bytes.subspan(cut[first].offset, chunk_bytes));
        index.chunks.push_back(chunk);
        first = end;
        chunk_bytes = 0;
    };
    for (std::size_t i = 0; i < cut.size(); ++i) {
        index.pieces.push_back({cut[i].length, cut[i].digest});
        chunk_bytes += cut[i].length;
        // Before its last piece a chunk holds at most 262143 bytes, and a piece adds at most 8192,
        // so the result of 270335 stays under CHUNK_MAX.
        if (chunk_bytes >= CHUNK_TARGET) close_chunk(i + 1);
    }
    close_chunk(cut.size());
    return index;
}

std::string write_chunk_index(const ChunkIndex& index) {
    // The length is passed because kMagic has no terminating null.
    std::string out(kMagic, sizeof kMagic);
    codec::put_le(out, kVersion, 2);
    codec::put_le(out, PIECE_DIGEST_BYTES, 1);
    codec::put_le(out, 0, 1);
    codec::put_le(out, PIECE_MIN, 4);
    codec::put_le(out, PIECE_AVERAGE, 4);
    codec::put_le(out, PIECE_MAX, 4);
    codec::put_le(out, index.size, 8);
    codec::put_le(out, index.chunks.size(), 4);
    codec::put_le(out, index.pieces.size(), 4);
    for (const IndexChunk& chunk : index.chunks) {
        codec::put_le(out, chunk.pieces, 4);
        out.append(reinterpret_cast<const char*>(chunk.sha256.data()), chunk.sha256.size());
    }
    for (const IndexPiece& piece : index.pieces) {
        // Two bytes are enough, since PIECE_MAX is 8192.
        codec::put_le(out, piece.length, 2);
        out.append(reinterpret_cast<const char*>(piece.digest.data()), piece.digest.size());
    }
    return out;
}

std::expected<ChunkIndex, IndexFault> read_chunk_index(std::span<const std::byte> in) {
    auto fault = [](IndexFault f) { return std::unexpected(f); };
    if (in.size() > MAX_CHUNK_INDEX_BYTES) return fault(IndexFault::too_large);
    // Keeps the fixed header offsets read below inside the input.
    if (in.size() < kHeaderBytes) return fault(IndexFault::truncated);
    if (std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return fault(IndexFault::bad_magic);
    if (codec::get_le(in, 8, 2) != kVersion) return fault(IndexFault::unknown_version);
    if (codec::get_le(in, 10, 1) != PIECE_DIGEST_BYTES || codec::get_le(in, 11, 1) != 0 || codec::get_le(in, 12, 4) != PIECE_MIN ||
        codec::get_le(in, 16, 4) != PIECE_AVERAGE || codec::get_le(in, 20, 4) != PIECE_MAX)
        return fault(IndexFault::other_cutting);
    ChunkIndex index;
    index.size = codec::get_le(in, 24, 8);
    if (index.size == 0 || index.size > MAX_ARTIFACT_SIZE) return fault(IndexFault::size_out_of_range);
    const std::uint64_t chunk_count = codec::get_le(in, 32, 4);
    const std::uint64_t piece_count = codec::get_le(in, 36, 4);
    // All pieces but the last have at least PIECE_MIN bytes, which bounds their number: 5000 bytes
    // allow 5000 / 1024 + 1 = 5, four of 1024 and one of 904.
    if (piece_count == 0 || chunk_count == 0 || chunk_count > piece_count ||
        piece_count > index.size / PIECE_MIN + 1)
        return fault(IndexFault::count_out_of_range);
    // Both counts are 32-bit values widened to 64 bits, so the sum cannot overflow. One chunk and
    // three pieces need 40 + 36 + 18 = 94 bytes.
    const std::uint64_t expected = kHeaderBytes + chunk_count * kChunkBytes + piece_count * kPieceBytes;
    if (in.size() < expected) return fault(IndexFault::truncated);
    if (in.size() > expected) return fault(IndexFault::trailing_bytes);

    std::size_t at = kHeaderBytes;
    index.chunks.resize(chunk_count);
    for (IndexChunk& chunk : index.chunks) {
        chunk.pieces = static_cast<std::uint32_t>(codec::get_le(in, at, 4));
        std::memcpy(chunk.sha256.data(), in.data() + at + 4, 32);
        at += kChunkBytes;
    }
    index.pieces.resize(piece_count);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < piece_count; ++i) {
        IndexPiece& piece = index.pieces[i];
        piece.length = static_cast<std::uint32_t>(codec::get_le(in, at, 2));
        std::memcpy(piece.digest.data(), in.data() + at + 2, PIECE_DIGEST_BYTES);
        at += kPieceBytes;
        const bool last = i + 1 == piece_count;
        if (piece.length == 0 || piece.length > PIECE_MAX || (!last && piece.length < PIECE_MIN))
            return fault(IndexFault::piece_length);
        total += piece.length;
    }
    if (total != index.size) return fault(IndexFault::tiling);

    std::size_t next = 0;
    for (const IndexChunk& chunk : index.chunks) {
        // `next` never passes piece_count, so the subtraction cannot wrap, and the loop below
        // stays within the pieces. With 10 pieces and `next` at 7, a chunk claiming 4 is refused.
        if (chunk.pieces == 0 || chunk.pieces > piece_count - next) return fault(IndexFault::chunk_shape);
        std::uint64_t bytes = 0;
        for (std::size_t k = next; k < next + chunk.pieces; ++k) bytes += index.pieces[k].length;
        if (bytes > CHUNK_MAX) return fault(IndexFault::chunk_shape);
        next += chunk.pieces;
    }
    // Pieces left over here belong to no chunk, so no SHA-256 would cover their bytes.
    if (next != piece_count) return fault(IndexFault::chunk_shape);
    return index;
}

std::expected<ChunkIndex, IndexFault> read_chunk_index(std::string_view bytes) {
    return read_chunk_index(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace qlm::updates
