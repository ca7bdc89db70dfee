// Updating an artifact from its chunk index: the pieces the player already has (in the
// installed files of older releases, and in what the partial file already holds) are
// copied, the rest is fetched as byte ranges of the artifact itself, and the new file is
// written into its partial file in order, one checked chunk at a time. Anything unexpected
// leaves the partial file holding only checked chunks, for the whole download to continue.
#pragma once

#include "common/artifact.h"
#include "net/http_client.h"
#include "updates/chunk_index.h"
#include "updates/install.h"
#include "updates/release.h"
#include "updates/update_report.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::updates {

// A chunk index and the player's files to take pieces from.
struct DeltaSource {
    Artifact index;
    std::vector<std::filesystem::path> local;
};

// Which artifact of a release an update is for; game pieces come from games, launcher
// pieces from launchers.
enum class ArtifactRole { game, launcher };

// The chunk index of `release`'s artifact in that role and the installed files of that role
// of every stored release in `folder`; nothing when the release names no index.
std::optional<DeltaSource> delta_source_for(const Release& release, ArtifactRole role,
                                            const std::filesystem::path& folder);

// A stored piece of a local file.
struct SourcePiece {
    std::uint32_t source = 0;  // index into the sources given to the planner
    std::uint64_t offset = 0;
};

// A byte range of the artifact to fetch, [first, end).
struct FetchRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;

    bool operator==(const FetchRange&) const = default;
};

// Where each piece of the new file comes from, from piece `first_piece` on: a local copy,
// or nothing (fetched). Fetched pieces are joined into ranges; a short copied stretch
// between two of them is fetched too when another request would cost more.
struct DeltaPlan {
    std::size_t first_piece = 0;
    std::vector<std::optional<SourcePiece>> from;  // one per piece from first_piece
    std::vector<FetchRange> fetches;
    std::uint64_t copied_bytes = 0;
    std::uint64_t fetched_bytes = 0;
};

// Copied stretches up to this long between two fetched ones are fetched with them: about
// what one more request and its response head cost.
inline constexpr std::uint64_t COALESCE_GAP = 1024;

// The pieces of a local file, cut as the index was; nothing when it cannot be read.
std::optional<std::vector<CutPiece>> cut_file(const std::filesystem::path& path);

// The plan for `index` given the pieces of each local source.
DeltaPlan plan_delta(const ChunkIndex& index, std::span<const std::vector<CutPiece>> sources,
                     std::size_t first_piece = 0);

// A request asks for as many ranges, in order, as fit this many bytes of
// "bytes=a-b,c-d,...": within the header limits of common servers (nginx takes 8 KiB a
// line), about 200 ranges.
inline constexpr std::size_t MAX_RANGE_HEADER = 4000;

// The Range header of the request for the first of `ranges` (not empty), and how many of
// them it asks for.
struct RangeRequest {
    std::string header;
    std::size_t count = 0;
};
RangeRequest range_request(std::span<const FetchRange> ranges);

// How update_by_index talks to the server.
struct DeltaFetch {
    const Artifact& artifact;
    const DeltaSource& delta;
    net::Client& client;
    std::string_view base_url;
    std::string_view ticket;
    UpdateReport& report;
    std::string_view stage;
    net::StallRule stall;
};

// Extends `partial` towards the whole artifact by its chunk index. Afterwards the partial
// file holds a prefix of whole checked chunks (all of them when nothing went wrong); the
// caller checks and installs the file as after any download.
void update_by_index(const DeltaFetch& fetch, PartialFile& partial);

}  // namespace qlm::updates
