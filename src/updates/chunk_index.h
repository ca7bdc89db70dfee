// The chunk index of one artifact: its pieces (length and a short digest, for matching
// against the player's own files) grouped into chunks (full SHA-256, the unit that is
// checked before it is written). A binary file, versioned, read strictly: the format is
// written down in docs/delta-updates.md.
#pragma once

#include "updates/chunking.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::updates {

// Largest index accepted; an artifact of MAX_ARTIFACT_SIZE cut into pieces of PIECE_MIN
// needs about 1.1 MiB.
inline constexpr std::uint64_t MAX_CHUNK_INDEX_BYTES = 2 * 1024 * 1024;

// Chunks are grown to at least this many bytes of whole pieces, and never past
// CHUNK_MAX, which bounds what the launcher holds in memory at once.
inline constexpr std::uint32_t CHUNK_TARGET = 256 * 1024;
inline constexpr std::uint32_t CHUNK_MAX = CHUNK_TARGET + PIECE_MAX;

struct IndexPiece {
    std::uint32_t length = 0;
    PieceDigest digest{};

    bool operator==(const IndexPiece&) const = default;
};

struct IndexChunk {
    std::uint32_t pieces = 0;  // consecutive pieces it holds
    std::array<std::byte, 32> sha256{};

    bool operator==(const IndexChunk&) const = default;
};

struct ChunkIndex {
    std::uint64_t size = 0;  // the artifact's length
    std::vector<IndexChunk> chunks;
    std::vector<IndexPiece> pieces;

    bool operator==(const ChunkIndex&) const = default;
};

// The rule an index broke, for tests and tools; the launcher only falls back.
enum class IndexFault {
    too_large,         // more than MAX_CHUNK_INDEX_BYTES
    truncated,         // shorter than its header or its counts say
    trailing_bytes,    // longer than its counts say
    bad_magic,         // not a chunk index
    unknown_version,   // a version this launcher does not read
    other_cutting,     // cut with other piece lengths or digest width than ours
    size_out_of_range, // artifact length 0 or above MAX_ARTIFACT_SIZE
    count_out_of_range,// no piece or chunk, more chunks than pieces, more pieces than the size allows
    piece_length,      // a piece of length 0, above PIECE_MAX, or below PIECE_MIN before the last
    chunk_shape,       // a chunk of no piece or above CHUNK_MAX bytes, or chunks not covering the pieces
    tiling,            // the pieces' lengths do not add up to the artifact's size
};

// Text naming the fault.
std::string_view describe(IndexFault fault);

// The index of `bytes`: cut, digested and grouped.
ChunkIndex build_chunk_index(std::span<const std::byte> bytes);

// Its binary form, and back.
std::string write_chunk_index(const ChunkIndex& index);
std::expected<ChunkIndex, IndexFault> read_chunk_index(std::span<const std::byte> bytes);
std::expected<ChunkIndex, IndexFault> read_chunk_index(std::string_view bytes);

}  // namespace qlm::updates
