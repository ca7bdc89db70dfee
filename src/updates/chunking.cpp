// The gear table is fixed forever for index version 1: change it and every published
// index stops matching. It comes from a fixed seed so that it can be regenerated and
// checked, not typed.
#include "updates/chunking.h"

#include "crypto/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace qlm::updates {

namespace {

constexpr std::array<std::uint64_t, 256> make_gear() {
    std::array<std::uint64_t, 256> table{};
    std::uint64_t x = 0x51554c4d47454152ull;  // splitmix64 from a fixed seed
    for (auto& entry : table) {
        x += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        entry = z ^ (z >> 31);
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kGear = make_gear();

// Masks over the hash's high bits (the low ones have seen only the last few bytes): two
// more bits than the average before it, two fewer after.
constexpr std::uint64_t high_bits(int n) { return n == 0 ? 0 : ~0ull << (64 - n); }
constexpr int kAverageBits = std::countr_zero(PIECE_AVERAGE);
static_assert((1u << kAverageBits) == PIECE_AVERAGE, "the average is a power of two");
constexpr std::uint64_t kMaskStrict = high_bits(kAverageBits + 2);
constexpr std::uint64_t kMaskLoose = high_bits(kAverageBits - 2);

}  // namespace

struct Cutter::Hasher {
    crypto::Sha256 sha;
};

Cutter::Cutter() : hasher_(std::make_unique<Hasher>()) {}
Cutter::Cutter(Cutter&&) noexcept = default;
Cutter& Cutter::operator=(Cutter&&) noexcept = default;
Cutter::~Cutter() = default;

void Cutter::update(std::span<const std::byte> bytes, std::vector<CutPiece>& out) {
    std::uint64_t hash = hash_and_length_[0];
    std::uint64_t length = hash_and_length_[1];
    std::size_t begin = 0;  // first byte of `bytes` not yet hashed into the piece digest
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Bytes before the minimum cannot end a piece and need no hash: skip to it.
        if (length < PIECE_MIN) {
            std::size_t skip = std::min<std::size_t>(n - i, PIECE_MIN - length);
            // The hash must still have seen the window before the first possible cut: 64
            // bytes is all a 64-bit gear hash remembers.
            std::size_t from = skip > 64 ? i + skip - 64 : i;
            if (skip > 64) hash = 0;
            for (std::size_t k = from; k < i + skip; ++k) hash = (hash << 1) + kGear[static_cast<std::uint8_t>(bytes[k])];
            i += skip;
            length += skip;
            continue;
        }
        hash = (hash << 1) + kGear[static_cast<std::uint8_t>(bytes[i])];
        ++i;
        ++length;
        const std::uint64_t mask = length < PIECE_AVERAGE ? kMaskStrict : kMaskLoose;
        if ((hash & mask) != 0 && length < PIECE_MAX) continue;
        hasher_->sha.update(bytes.subspan(begin, i - begin));
        begin = i;
        CutPiece piece{offset_, static_cast<std::uint32_t>(length), {}};
        auto full = hasher_->sha.finish();
        std::memcpy(piece.digest.data(), full.data(), PIECE_DIGEST_BYTES);
        out.push_back(piece);
        offset_ += length;
        length = 0;
        hash = 0;
    }
    if (begin < n) hasher_->sha.update(bytes.subspan(begin));
    hash_and_length_ = {hash, length};
}

void Cutter::finish(std::vector<CutPiece>& out) {
    std::uint64_t length = hash_and_length_[1];
    if (length > 0) {
        CutPiece piece{offset_, static_cast<std::uint32_t>(length), {}};
        auto full = hasher_->sha.finish();
        std::memcpy(piece.digest.data(), full.data(), PIECE_DIGEST_BYTES);
        out.push_back(piece);
        offset_ += length;
    }
    hash_and_length_ = {0, 0};
}

std::vector<CutPiece> cut_pieces(std::span<const std::byte> bytes) {
    std::vector<CutPiece> pieces;
    pieces.reserve(bytes.size() / PIECE_AVERAGE + 1);
    Cutter cutter;
    cutter.update(bytes, pieces);
    cutter.finish(pieces);
    return pieces;
}

PieceDigest piece_digest(std::span<const std::byte> bytes) {
    auto full = crypto::sha256(bytes);
    PieceDigest digest{};
    std::memcpy(digest.data(), full.data(), PIECE_DIGEST_BYTES);
    return digest;
}

}  // namespace qlm::updates
