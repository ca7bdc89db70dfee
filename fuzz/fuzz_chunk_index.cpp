// The chunk index as a server or mirror could send it. Whatever the reader accepts must
// keep its promises (bounded counts, pieces in their length bounds that tile the artifact,
// chunks that cover the pieces within their bound) and write back to the same bytes; the
// planner must then tile the same artifact from any local pieces.
#include "fuzz_check.h"
#include "updates/chunk_index.h"
#include "updates/delta.h"
#include "updates/release.h"

using namespace qlm;
using qlm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    auto index = updates::read_chunk_index(text);
    if (!index) return 0;

    check(index->size >= 1 && index->size <= updates::MAX_ARTIFACT_SIZE, "an index of an impossible size was read");
    check(!index->pieces.empty() && !index->chunks.empty() && index->chunks.size() <= index->pieces.size(),
          "an index with impossible counts was read");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < index->pieces.size(); ++i) {
        const auto length = index->pieces[i].length;
        check(length >= 1 && length <= updates::PIECE_MAX, "a piece out of its length bounds was read");
        check(i + 1 == index->pieces.size() || length >= updates::PIECE_MIN, "a short piece before the last was read");
        total += length;
    }
    check(total == index->size, "pieces that do not tile the artifact were read");
    std::size_t next = 0;
    for (const auto& chunk : index->chunks) {
        check(chunk.pieces >= 1 && chunk.pieces <= index->pieces.size() - next, "a chunk past the pieces was read");
        std::uint64_t bytes = 0;
        for (std::size_t k = next; k < next + chunk.pieces; ++k) bytes += index->pieces[k].length;
        check(bytes <= updates::CHUNK_MAX, "a chunk over its bound was read");
        next += chunk.pieces;
    }
    check(next == index->pieces.size(), "chunks that do not cover the pieces were read");
    check(updates::write_chunk_index(*index) == text, "an index does not write back to its bytes");

    // Local pieces taken from the index itself (every other piece): the plan still tiles it.
    std::vector<updates::CutPiece> local;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < index->pieces.size(); ++i) {
        if (i % 2 == 0) local.push_back({offset, index->pieces[i].length, index->pieces[i].digest});
        offset += index->pieces[i].length;
    }
    const std::vector<std::vector<updates::CutPiece>> sources = {local};
    auto plan = updates::plan_delta(*index, sources);
    check(plan.from.size() == index->pieces.size(), "the plan does not cover every piece");
    check(plan.copied_bytes + plan.fetched_bytes == index->size, "the plan does not tile the artifact");
    std::uint64_t last_end = 0;
    for (const auto& range : plan.fetches) {
        check(range.first >= last_end && range.first < range.end && range.end <= index->size,
              "fetched ranges out of order or outside the artifact");
        last_end = range.end;
    }
    return 0;
}
