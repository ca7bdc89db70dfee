#include "updates/update_sources.h"

#include "platform/file_names.h"
#include "platform/files.h"
#include "updates/install.h"

namespace qlm::updates {

UpdateSources update_sources_for(const Release& release, ArtifactRole role, const std::filesystem::path& folder) {
    const bool game = role == ArtifactRole::game;
    UpdateSources sources(delta_source_for(release, role, folder));
    const std::optional<Patch>& patch = game ? release.game_patch : release.launcher_patch;
    if (patch) {
        for (const Release& stored : stored_releases(folder)) {
            const Artifact& old = game ? stored.game : stored.launcher;
            if (old.sha256 != patch->from) continue;
            auto info = platform::lstat_file(folder / platform::path_from_utf8(old.sha256 + ".exe"));
            if (!info || info->kind != platform::FileKind::Regular || info->size != old.size) continue;
            sources.patch = PatchRoute{patch->file, old};
            return sources;
        }
    }
    const std::optional<Artifact>& packed = game ? release.game_packed : release.launcher_packed;
    if (packed && (!sources.delta || sources.delta->local.empty())) sources.patch = PatchRoute{*packed, std::nullopt};
    return sources;
}

}  // namespace qlm::updates
