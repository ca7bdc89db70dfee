// Little-endian throughout. Blocks are raw deflate streams (no zlib header: the patch's own
// digest, signed with the release, already covers every byte), each ending exactly where
// its record says, so a block can never run into the next one.
#include "updates/patch.h"

#include "codec/little_endian.h"
#include "updates/chunking.h"
#include "updates/release.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qlm::updates {

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'M', 'P', 'A', 'T', 'C', 'H'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kRecordBytes = 11;

// Where a block's dictionary comes from; or a block that is the base's bytes unchanged.
enum Kind : std::uint8_t { kNone = 0, kBase = 1, kOutput = 2, kCopy = 3 };

// Deflate's worst case for stored data is 5 bytes per 16 KiB; this leaves room for any
// block a sane writer makes and still bounds what one record can make the reader hold.
std::uint32_t compressed_bound(std::uint32_t length) { return length + length / 16 + 64; }

Bytef* zbytes(const std::byte* p) { return reinterpret_cast<Bytef*>(const_cast<std::byte*>(p)); }

// One raw deflate stream at level 9, reset for every block it compresses. The memory level
// sets how many symbols share a block's codes; neither is smaller on every file.
class Deflater {
public:
    explicit Deflater(int memory_level) {
        if (deflateInit2(&stream_, 9, Z_DEFLATED, -15, memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    // The deflate bytes of `data` with `dictionary` preset, valid until the next call.
    std::span<const std::byte> compress(std::span<const std::byte> data, std::span<const std::byte> dictionary) {
        deflateReset(&stream_);
        if (!dictionary.empty())
            deflateSetDictionary(&stream_, zbytes(dictionary.data()), static_cast<uInt>(dictionary.size()));
        out_.resize(deflateBound(&stream_, static_cast<uLong>(data.size())) + 16);
        stream_.next_in = zbytes(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
        stream_.avail_out = static_cast<uInt>(out_.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
        return std::span(out_.data(), out_.size() - stream_.avail_out);
    }

private:
    z_stream stream_{};
    std::vector<std::byte> out_;
};

struct Block {
    bool chosen = false;
    Kind kind = kNone;
    std::uint64_t dictionary_offset = 0;
    std::uint32_t dictionary_length = 0;
    std::string deflated;
};

// Base offsets whose content is likely the same as the target's from `at` on: pieces of
// the target that the base also holds say where their content went.
class Alignments {
public:
    Alignments(std::span<const std::byte> target, std::span<const std::byte> base) : target_(cut_pieces(target)) {
        for (const CutPiece& piece : cut_pieces(base)) base_.emplace(key(piece), piece.offset);
    }

    // Up to `limit` distinct base offsets for the target bytes from `first` to `end`.
    std::vector<std::uint64_t> within(std::uint64_t first, std::uint64_t end, std::size_t limit) {
        while (next_ < target_.size() && target_[next_].offset + target_[next_].length <= first) ++next_;
        std::vector<std::uint64_t> found;
        for (std::size_t i = next_; i < target_.size() && target_[i].offset < end && found.size() < limit; ++i) {
            auto it = base_.find(key(target_[i]));
            if (it == base_.end() || it->second + first < target_[i].offset) continue;
            std::uint64_t aligned = it->second + first - target_[i].offset;
            if (std::find(found.begin(), found.end(), aligned) == found.end()) found.push_back(aligned);
        }
        return found;
    }

private:
    static std::uint64_t key(const CutPiece& piece) {
        std::uint64_t k = piece.length;
        for (std::byte b : piece.digest) k = (k << 8) | std::to_integer<std::uint8_t>(b);
        return k;
    }

    std::vector<CutPiece> target_;
    std::unordered_map<std::uint64_t, std::uint64_t> base_;
    std::size_t next_ = 0;
};

}  // namespace

std::string_view describe(PatchFault fault) {
    switch (fault) {
    case PatchFault::unreadable: return "patch unreadable";
    case PatchFault::truncated: return "patch shorter than its blocks";
    case PatchFault::trailing_bytes: return "patch longer than its blocks";
    case PatchFault::bad_magic: return "not a patch";
    case PatchFault::unknown_version: return "unknown patch version";
    case PatchFault::block_size: return "block length or reserved field out of range";
    case PatchFault::other_file: return "patch made for another file";
    case PatchFault::block_count: return "block count does not fit the target";
    case PatchFault::dictionary: return "dictionary out of range";
    case PatchFault::compressed_length: return "compressed block length out of range";
    case PatchFault::inflate: return "block does not inflate to its length";
    case PatchFault::base_unreadable: return "base file unreadable";
    case PatchFault::write_failed: return "output not written";
    }
    return "unknown fault";
}

std::string build_patch(std::span<const std::byte> target, std::span<const std::byte> base) {
    const bool packed = base.empty();
    const std::uint32_t block = packed ? PACKED_BLOCK : PATCH_BLOCK;
    const std::uint64_t count = (target.size() + block - 1) / block;
    const std::uint64_t window = std::min<std::uint64_t>(MAX_PATCH_DICTIONARY, base.size());

    std::string out(kMagic, sizeof kMagic);
    codec::put_le(out, kVersion, 2);
    codec::put_le(out, 0, 2);
    codec::put_le(out, block, 4);
    codec::put_le(out, target.size(), 8);
    codec::put_le(out, base.size(), 8);
    codec::put_le(out, count, 4);

    Deflater deflater(8);
    std::optional<Deflater> wider;
    if (packed) wider.emplace(9);  // a packed block is deflated once per level, which is cheap
    std::optional<Alignments> alignments;
    if (!packed) alignments.emplace(target, base);
    std::uint64_t previous_aligned = 0;  // where the last block's content sat in the base
    for (std::uint64_t first = 0; first < target.size(); first += block) {
        const auto data = target.subspan(first, std::min<std::uint64_t>(block, target.size() - first));
        Block best;
        auto consider = [&](Kind kind, std::uint64_t offset, std::uint64_t length) {
            std::span<const std::byte> dictionary = (kind == kBase ? base : target).subspan(offset, length);
            for (Deflater* d : {&deflater, wider ? &*wider : nullptr}) {
                if (!d) continue;
                auto deflated = d->compress(data, dictionary);
                if (best.chosen && deflated.size() >= best.deflated.size()) continue;
                best = {true, kind, offset, static_cast<std::uint32_t>(length),
                        std::string(reinterpret_cast<const char*>(deflated.data()), deflated.size())};
            }
        };
        // A block all but copied costs a few bytes a match: nothing else will do better.
        auto good_enough = [&] { return best.chosen && best.deflated.size() <= data.size() / 64; };
        if (!packed) {
            // The base's bytes for this block sit in the dictionary's later part, so the
            // matches of every byte of the block stay within deflate's window.
            auto from_base = [&](std::uint64_t aligned, std::uint64_t lead) {
                std::uint64_t start = aligned > lead ? aligned - lead : 0;
                consider(kBase, std::min(start, base.size() - window), window);
            };
            auto candidates = alignments->within(first, first + data.size(), 3);
            candidates.push_back(previous_aligned);
            candidates.push_back(first * base.size() / target.size());
            std::uint64_t chosen = candidates.back();
            // Most blocks of a game that changed in a few places are found whole.
            for (std::uint64_t aligned : candidates) {
                if (aligned + data.size() > base.size() ||
                    std::memcmp(base.data() + aligned, data.data(), data.size()) != 0)
                    continue;
                best = {true, kCopy, aligned, 0, {}};
                chosen = aligned;
                break;
            }
            for (std::uint64_t aligned : candidates) {
                if (good_enough()) break;
                std::size_t was = best.chosen ? best.deflated.size() : SIZE_MAX;
                for (std::uint64_t lead : {std::uint64_t(8192), std::uint64_t(16384)}) from_base(aligned, lead);
                if (best.deflated.size() < was) chosen = aligned;
            }
            previous_aligned = chosen + data.size();
        }
        if (!good_enough()) {
            const std::uint64_t before = std::min<std::uint64_t>(MAX_PATCH_DICTIONARY, first);
            if (before > 0) consider(kOutput, first - before, before);
            else consider(kNone, 0, 0);
        }

        codec::put_le(out, best.kind, 1);
        codec::put_le(out, best.dictionary_length, 2);
        codec::put_le(out, best.dictionary_offset, 4);
        codec::put_le(out, best.deflated.size(), 4);
        out += best.deflated;
    }
    return out;
}

std::expected<void, PatchFault> apply_patch(const PatchIo& io) {
    auto read_exact = [&](std::span<std::byte> out) -> std::expected<void, PatchFault> {
        while (!out.empty()) {
            auto n = io.read_patch(out);
            if (!n || *n > out.size()) return std::unexpected(PatchFault::unreadable);
            if (*n == 0) return std::unexpected(PatchFault::truncated);
            out = out.subspan(*n);
        }
        return {};
    };

    std::array<std::byte, kHeaderBytes> header;
    if (auto read = read_exact(header); !read) return read;
    if (std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) return std::unexpected(PatchFault::bad_magic);
    if (codec::get_le(header, 8, 2) != kVersion) return std::unexpected(PatchFault::unknown_version);
    const std::uint64_t block = codec::get_le(header, 12, 4);
    if (codec::get_le(header, 10, 2) != 0 || block < MIN_PATCH_BLOCK || block > MAX_PATCH_BLOCK)
        return std::unexpected(PatchFault::block_size);
    const std::uint64_t target_size = codec::get_le(header, 16, 8);
    const std::uint64_t base_size = codec::get_le(header, 24, 8);
    // The caller's sizes are a validated release's, so they bound what the header may claim.
    if (target_size == 0 || target_size != io.target_size ||
        base_size != io.base_size)
        return std::unexpected(PatchFault::other_file);
    if (codec::get_le(header, 32, 4) != (target_size + block - 1) / block) return std::unexpected(PatchFault::block_count);

    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return std::unexpected(PatchFault::inflate);
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);

    std::vector<std::byte> deflated;
    std::vector<std::byte> output(block);
    std::vector<std::byte> dictionary(MAX_PATCH_DICTIONARY);
    std::vector<std::byte> tail;  // the last output bytes, up to a dictionary's worth
    tail.reserve(MAX_PATCH_DICTIONARY + block);
    auto emit = [&](std::uint64_t length) -> std::expected<void, PatchFault> {
        const auto written = std::span<const std::byte>(output.data(), length);
        if (!io.write(written)) return std::unexpected(PatchFault::write_failed);
        tail.insert(tail.end(), written.begin(), written.end());
        if (tail.size() > MAX_PATCH_DICTIONARY) tail.erase(tail.begin(), tail.end() - MAX_PATCH_DICTIONARY);
        return {};
    };
    for (std::uint64_t first = 0; first < target_size; first += block) {
        const std::uint64_t length = std::min(block, target_size - first);
        std::array<std::byte, kRecordBytes> record;
        if (auto read = read_exact(record); !read) return read;
        const auto kind = codec::get_le(record, 0, 1);
        const std::uint64_t dictionary_length = codec::get_le(record, 1, 2);
        const std::uint64_t dictionary_offset = codec::get_le(record, 3, 4);
        const std::uint64_t deflated_length = codec::get_le(record, 7, 4);

        if (kind == kCopy) {
            if (dictionary_length != 0 || dictionary_offset + length > base_size)
                return std::unexpected(PatchFault::dictionary);
            if (deflated_length != 0) return std::unexpected(PatchFault::compressed_length);
            if (!io.read_base || !io.read_base(dictionary_offset, std::span(output.data(), length)))
                return std::unexpected(PatchFault::base_unreadable);
            if (auto wrote = emit(length); !wrote) return wrote;
            continue;
        }
        bool dictionary_fits = false;
        if (kind == kNone) dictionary_fits = dictionary_length == 0 && dictionary_offset == 0;
        else if (dictionary_length >= 1 && dictionary_length <= MAX_PATCH_DICTIONARY)
            dictionary_fits = kind == kBase ? dictionary_offset + dictionary_length <= base_size
                            : kind == kOutput && dictionary_length <= first &&
                                  dictionary_offset == first - dictionary_length;
        if (!dictionary_fits) return std::unexpected(PatchFault::dictionary);
        if (deflated_length == 0 || deflated_length > compressed_bound(static_cast<std::uint32_t>(length)))
            return std::unexpected(PatchFault::compressed_length);

        deflated.resize(deflated_length);
        if (auto read = read_exact(deflated); !read) return read;
        std::span<const std::byte> preset;
        if (kind == kBase) {
            preset = std::span(dictionary.data(), dictionary_length);
            if (!io.read_base || !io.read_base(dictionary_offset, std::span(dictionary.data(), dictionary_length)))
                return std::unexpected(PatchFault::base_unreadable);
        } else if (kind == kOutput) {
            preset = std::span(tail).last(dictionary_length);
        }

        inflateReset(&stream);
        if (!preset.empty() && inflateSetDictionary(&stream, zbytes(preset.data()),
                                                    static_cast<uInt>(preset.size())) != Z_OK)
            return std::unexpected(PatchFault::inflate);
        stream.next_in = zbytes(deflated.data());
        stream.avail_in = static_cast<uInt>(deflated.size());
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(length);
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.avail_in != 0 || stream.avail_out != 0)
            return std::unexpected(PatchFault::inflate);

        if (auto wrote = emit(length); !wrote) return wrote;
    }

    std::array<std::byte, 1> more;
    auto n = io.read_patch(more);
    if (!n) return std::unexpected(PatchFault::unreadable);
    if (*n != 0) return std::unexpected(PatchFault::trailing_bytes);
    return {};
}

}  // namespace qlm::updates
