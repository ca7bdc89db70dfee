#include "updates/chunk_index.h"
#include "updates/chunking.h"
#include "updates/delta.h"

#include "bytes_fixtures.h"
#include "support/devserver.h"
#include "updates/release.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qlm::updates {
namespace {

using fixtures::noise;

std::span<const std::byte> as_span(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

void expect_tiling(const std::vector<CutPiece>& pieces, std::size_t size, const std::string& what) {
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].offset, at) << what;
        EXPECT_LE(pieces[i].length, PIECE_MAX) << what;
        if (i + 1 < pieces.size()) {
            EXPECT_GE(pieces[i].length, PIECE_MIN) << what;
        }
        at += pieces[i].length;
    }
    EXPECT_EQ(at, size) << what;
}

TEST(Cutter, BoundariesMoveOnlyNearAnEdit) {
    const std::string original = noise(1 << 20, 1);
    const auto before = cut_pieces(as_span(original));
    expect_tiling(before, original.size(), "original");
    std::set<std::pair<std::uint32_t, PieceDigest>> known;
    for (const CutPiece& p : before) known.insert({p.length, p.digest});

    // Each edit may cost the piece it falls in and the one after (whose start moved); all
    // other pieces must be found again.
    struct Edit { const char* name; std::size_t at; std::size_t erase; std::string insert; };
    const Edit edits[] = {
        {"one byte inserted at the start", 0, 0, "x"},
        {"4 KiB inserted in the middle", 500000, 0, noise(4096, 2)},
        {"100 bytes deleted", 300000, 100, ""},
        {"the last byte deleted", original.size() - 1, 1, ""},
        {"one byte replaced", 700000, 1, "\x01"},
        {"64 KiB deleted at the start", 0, 65536, ""},
        {"20 KiB inserted at the end", original.size(), 0, noise(20000, 3)},
    };
    for (const Edit& e : edits) {
        std::string edited = original;
        edited.replace(e.at, e.erase, e.insert);
        const auto after = cut_pieces(as_span(edited));
        expect_tiling(after, edited.size(), e.name);
        std::uint64_t new_bytes = 0;
        for (const CutPiece& p : after)
            if (!known.contains({p.length, p.digest})) new_bytes += p.length;
        EXPECT_LE(new_bytes, e.insert.size() + 3 * PIECE_MAX) << e.name;
        EXPECT_GT(new_bytes, 0u) << e.name;
    }
}

TEST(Cutter, BlocksOfAnySizeCutAsOneCall) {
    const std::string data = noise(300000, 4) + std::string(50000, '\0') + noise(1000, 5);
    const auto whole = cut_pieces(as_span(data));
    expect_tiling(whole, data.size(), "whole");
    for (std::size_t block : {1u, 63u, 64u, 65u, 1000u, 4096u, 65537u}) {
        Cutter cutter;
        std::vector<CutPiece> pieces;
        for (std::size_t at = 0; at < data.size(); at += block)
            cutter.update(as_span(data).subspan(at, std::min(block, data.size() - at)), pieces);
        cutter.finish(pieces);
        EXPECT_EQ(pieces, whole) << "blocks of " << block;
    }
    // Bytes without content still cut, at the longest length.
    const auto zeros = cut_pieces(as_span(std::string(3 * PIECE_MAX + 5, '\0')));
    ASSERT_EQ(zeros.size(), 4u);
    EXPECT_EQ(zeros[0].length, PIECE_MAX);
    EXPECT_EQ(zeros[3].length, 5u);
}

// Offsets of the fixed header fields, as docs/delta-updates.md gives them.
constexpr std::size_t kVersionAt = 8, kWidthAt = 10, kMinAt = 12, kSizeAt = 24, kChunksAt = 32, kPiecesAt = 36,
                      kHeader = 40, kChunkRecord = 36, kPieceRecord = 2 + PIECE_DIGEST_BYTES;

void put(std::string& s, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(ChunkIndexReader, ReadsTheDocumentedFormWrittenElsewhere) {
    // Written by hand from docs/delta-updates.md, not by our writer.
    const std::filesystem::path seeds = std::filesystem::path(QLM_SOURCE_DIR) / "fuzz/corpus/fuzz_chunk_index";
    auto index = read_chunk_index(test::read_text(seeds / "three-pieces-two-chunks"));
    ASSERT_TRUE(index) << describe(index.error());
    EXPECT_EQ(index->size, 5000u);
    ASSERT_EQ(index->pieces.size(), 3u);
    EXPECT_EQ(index->pieces[1].length, 1500u);
    ASSERT_EQ(index->chunks.size(), 2u);
    EXPECT_EQ(index->chunks[0].pieces, 2u);
    auto cut = read_chunk_index(test::read_text(seeds / "truncated"));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), IndexFault::truncated);
}

TEST(ChunkIndexReader, RefusesEachMalformedForm) {
    const std::string data = noise(700000, 6);
    const ChunkIndex index = build_chunk_index(as_span(data));
    ASSERT_GE(index.chunks.size(), 3u);
    const std::string good = write_chunk_index(index);
    auto read = read_chunk_index(good);
    ASSERT_TRUE(read) << describe(read.error());
    EXPECT_EQ(*read, index);

    const std::size_t chunks = index.chunks.size();
    const std::size_t pieces_at = kHeader + chunks * kChunkRecord;
    auto piece_length_at = [&](std::size_t i) { return pieces_at + i * kPieceRecord; };
    auto edited = [&](auto change) {
        std::string s = good;
        change(s);
        return s;
    };
    struct Case { const char* name; std::string bytes; IndexFault fault; };
    const Case cases[] = {
        {"empty", "", IndexFault::truncated},
        {"header cut short", good.substr(0, kHeader - 1), IndexFault::truncated},
        {"last piece missing a byte", good.substr(0, good.size() - 1), IndexFault::truncated},
        {"one byte too many", good + '\0', IndexFault::trailing_bytes},
        {"over the bound", good + std::string(MAX_CHUNK_INDEX_BYTES, '\0'), IndexFault::too_large},
        {"other magic", edited([](std::string& s) { s[0] = 'X'; }), IndexFault::bad_magic},
        {"version 2", edited([](std::string& s) { put(s, kVersionAt, 2, 2); }), IndexFault::unknown_version},
        {"wider digests", edited([](std::string& s) { put(s, kWidthAt, 8, 1); }), IndexFault::other_cutting},
        {"other minimum", edited([](std::string& s) { put(s, kMinAt, 512, 4); }), IndexFault::other_cutting},
        {"size 0", edited([](std::string& s) { put(s, kSizeAt, 0, 8); }), IndexFault::size_out_of_range},
        {"size over 128 MiB", edited([](std::string& s) { put(s, kSizeAt, MAX_ARTIFACT_SIZE + 1, 8); }),
         IndexFault::size_out_of_range},
        {"no piece", edited([](std::string& s) { put(s, kPiecesAt, 0, 4); }), IndexFault::count_out_of_range},
        {"no chunk", edited([](std::string& s) { put(s, kChunksAt, 0, 4); }), IndexFault::count_out_of_range},
        {"more pieces than the size holds",
         edited([&](std::string& s) { put(s, kSizeAt, PIECE_MIN, 8); }), IndexFault::count_out_of_range},
        {"a piece of length 0", edited([&](std::string& s) { put(s, piece_length_at(3), 0, 2); }),
         IndexFault::piece_length},
        {"a piece over the maximum", edited([&](std::string& s) { put(s, piece_length_at(3), PIECE_MAX + 1, 2); }),
         IndexFault::piece_length},
        {"a short piece before the last", edited([&](std::string& s) { put(s, piece_length_at(0), PIECE_MIN - 1, 2); }),
         IndexFault::piece_length},
        {"pieces one byte short of the size", edited([&](std::string& s) { put(s, kSizeAt, data.size() + 1, 8); }),
         IndexFault::tiling},
        {"a chunk of no piece", edited([&](std::string& s) { put(s, kHeader, 0, 4); }), IndexFault::chunk_shape},
        {"chunks past the last piece",
         edited([&](std::string& s) { put(s, kHeader + (chunks - 1) * kChunkRecord, index.chunks.back().pieces + 1, 4); }),
         IndexFault::chunk_shape},
        {"chunks short of the last piece",
         edited([&](std::string& s) { put(s, kHeader + (chunks - 1) * kChunkRecord, index.chunks.back().pieces - 1, 4); }),
         IndexFault::chunk_shape},
        {"a chunk over its bound",
         edited([&](std::string& s) {
             put(s, kHeader, index.chunks[0].pieces + index.chunks[1].pieces, 4);
             put(s, kHeader + kChunkRecord, 0, 4);
         }),
         IndexFault::chunk_shape},
    };
    for (const Case& c : cases) {
        auto result = read_chunk_index(c.bytes);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.fault) << c.name << ": " << describe(result.error());
    }
}

// An index of pieces with the given lengths and made-up digests, and the local pieces
// that carry some of those digests.
ChunkIndex fixture_index(std::vector<std::uint32_t> lengths) {
    ChunkIndex index;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        PieceDigest digest{};
        digest[0] = std::byte(i + 1);
        index.pieces.push_back({lengths[i], digest});
        index.size += lengths[i];
    }
    index.chunks.push_back({static_cast<std::uint32_t>(lengths.size()), {}});
    return index;
}

CutPiece local_piece(const ChunkIndex& index, std::size_t i, std::uint64_t offset) {
    return {offset, index.pieces[i].length, index.pieces[i].digest};
}

TEST(DeltaPlanner, CopiesWhatIsFoundAndJoinsWhatIsFetched) {
    const ChunkIndex index = fixture_index({2048, 2048, 2048, 2048, 1024, 2048, 3000, 2048, 100});
    // Source 0 holds pieces 1, 2 and 4; source 1 holds piece 7, and piece 6's digest with
    // another length (no match).
    const std::vector<std::vector<CutPiece>> sources = {
        {local_piece(index, 4, 0), local_piece(index, 1, 1024), local_piece(index, 2, 3072)},
        {local_piece(index, 7, 10), {20000, 2999, index.pieces[6].digest}},
    };
    DeltaPlan plan = plan_delta(index, sources);
    ASSERT_EQ(plan.from.size(), index.pieces.size());
    EXPECT_FALSE(plan.from[0]);
    ASSERT_TRUE(plan.from[1] && plan.from[2] && plan.from[7]);
    EXPECT_EQ(plan.from[1]->source, 0u);
    EXPECT_EQ(plan.from[1]->offset, 1024u);
    EXPECT_EQ(plan.from[2]->offset, 3072u);
    EXPECT_EQ(plan.from[7]->source, 1u);
    EXPECT_EQ(plan.from[7]->offset, 10u);
    // Piece 4 (1024 bytes between fetched pieces 3 and 5) is not worth a request of its own.
    EXPECT_FALSE(plan.from[4]);
    const std::vector<FetchRange> expected = {{0, 2048}, {6144, 14264}, {16312, 16412}};
    EXPECT_EQ(plan.fetches, expected);
    EXPECT_EQ(plan.fetched_bytes, 2048u + 8120u + 100u);
    EXPECT_EQ(plan.copied_bytes, index.size - plan.fetched_bytes);

    // Planning from piece 3 on (the first three already in place).
    DeltaPlan rest = plan_delta(index, sources, 3);
    EXPECT_EQ(rest.from.size(), index.pieces.size() - 3);
    const std::vector<FetchRange> rest_expected = {{6144, 14264}, {16312, 16412}};
    EXPECT_EQ(rest.fetches, rest_expected);

    // Nothing local: one range for the whole file.
    DeltaPlan none = plan_delta(index, {});
    const std::vector<FetchRange> whole = {{0, index.size}};
    EXPECT_EQ(none.fetches, whole);
    EXPECT_EQ(none.copied_bytes, 0u);
}

TEST(DeltaPlanner, RealFilesShareTheirUnchangedPieces) {
    const std::string old_file = noise(600000, 7);
    std::string new_file = old_file;
    new_file.insert(200000, "a few new bytes");
    new_file[450000] ^= 0x20;
    const ChunkIndex index = build_chunk_index(as_span(new_file));
    const std::vector<std::vector<CutPiece>> sources = {cut_pieces(as_span(old_file))};
    DeltaPlan plan = plan_delta(index, sources);
    EXPECT_EQ(plan.fetches.size(), 2u);
    EXPECT_LE(plan.fetched_bytes, 4 * PIECE_MAX);
    EXPECT_EQ(plan.copied_bytes + plan.fetched_bytes, new_file.size());
    for (const FetchRange& range : plan.fetches) EXPECT_LT(range.first, range.end);
}

TEST(ReleaseChunkKeys, ReadValidatedAndWritten) {
    const std::string sha(64, 'a');
    const std::string base = R"({"version":"1","platform":")" + std::string(RELEASE_PLATFORM) +
                             R"(","revision":2,"launcher_build":3,"game":{"sha256":")" + sha +
                             R"(","size":10},"launcher":{"sha256":")" + sha + R"(","size":11})";
    auto with = read_release(base + R"(,"game_chunks":{"sha256":")" + sha + R"(","size":40},"launcher_chunks":null})");
    ASSERT_TRUE(with);
    ASSERT_TRUE(with->game_chunks);
    EXPECT_EQ(with->game_chunks->size, 40u);
    EXPECT_FALSE(with->launcher_chunks);
    EXPECT_TRUE(validate_release(*with));
    EXPECT_EQ(read_release(write_release(*with)), with);

    auto bad = read_release(base + R"(,"launcher_chunks":{"sha256":")" + sha.substr(1) + R"(","size":40}})");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(validate_release(*bad));
    EXPECT_FALSE(read_release(base + R"(,"game_chunks":7})"));
    EXPECT_FALSE(read_release(base + R"(,"game_chunks":null,"game_chunks":null})"));
}

}  // namespace
}  // namespace qlm::updates
