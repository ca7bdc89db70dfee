// What an update of one artifact can be built from besides a whole download: a patch from
// the player's artifact of an older release, the artifact packed, or its chunk index and
// the player's files to take pieces from.
#pragma once

#include "common/artifact.h"
#include "updates/delta.h"
#include "updates/release.h"

#include <filesystem>
#include <optional>

namespace qlm::updates {

// A patch or packed file to fetch, and the installed artifact a patch applies to.
struct PatchRoute {
    Artifact patch;
    std::optional<Artifact> base;  // nothing: a packed file, which needs no base
};

struct UpdateSources {
    UpdateSources(std::optional<DeltaSource> delta = {}, std::optional<PatchRoute> patch = {})
        : delta(std::move(delta)), patch(std::move(patch)) {}
    UpdateSources(DeltaSource delta) : delta(std::move(delta)) {}

    std::optional<DeltaSource> delta;
    std::optional<PatchRoute> patch;
};

// The sources for `release`'s artifact in `role` given what `folder` holds. A patch is taken
// when its base is installed there (the artifact of a stored release whose file is in
// place); the packed file when there is nothing local to take pieces from.
UpdateSources update_sources_for(const Release& release, ArtifactRole role, const std::filesystem::path& folder);

}  // namespace qlm::updates
