// Content-defined cutting of a file into pieces, the same on the server that writes a
// chunk index and in the launcher that matches its own files against one. A gear hash
// over the bytes since the last cut decides each boundary, so an insertion or deletion
// moves only the boundaries next to it and every later piece is found again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qlm::updates {

// Piece lengths: no cut before PIECE_MIN bytes, a cut forced at PIECE_MAX, and about
// PIECE_AVERAGE between (a stricter mask before it, a looser one after, so lengths gather
// near the average instead of spreading geometrically).
inline constexpr std::uint32_t PIECE_MIN = 1024;
inline constexpr std::uint32_t PIECE_AVERAGE = 2048;
inline constexpr std::uint32_t PIECE_MAX = 8192;

// Bytes of a piece's SHA-256 kept for matching (the full digest of the chunk around it
// decides what is installed).
inline constexpr std::size_t PIECE_DIGEST_BYTES = 4;
using PieceDigest = std::array<std::byte, PIECE_DIGEST_BYTES>;

// One piece found by the cutter: where it starts and how long it is, and its digest.
struct CutPiece {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    PieceDigest digest{};

    bool operator==(const CutPiece&) const = default;
};

// Cuts a stream fed in any blocks into the same pieces as one call over the whole.
class Cutter {
public:
    Cutter();
    Cutter(Cutter&&) noexcept;
    Cutter& operator=(Cutter&&) noexcept;
    ~Cutter();

    // Adds bytes; pieces completed by them are appended to `out`.
    void update(std::span<const std::byte> bytes, std::vector<CutPiece>& out);
    // Ends the stream: the last, possibly short, piece is appended.
    void finish(std::vector<CutPiece>& out);

private:
    std::array<std::uint64_t, 2> hash_and_length_{};  // gear hash, bytes in the open piece
    std::uint64_t offset_ = 0;                         // stream offset of the open piece
    struct Hasher;
    std::unique_ptr<Hasher> hasher_;
};

// The pieces of `bytes`, in order; they tile it exactly.
std::vector<CutPiece> cut_pieces(std::span<const std::byte> bytes);

// The matching digest of one piece's bytes.
PieceDigest piece_digest(std::span<const std::byte> bytes);

}  // namespace qlm::updates
