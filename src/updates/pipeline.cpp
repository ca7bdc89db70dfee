#include "updates/pipeline.h"

#include "platform/clock.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/process.h"
#include "updates/install.h"
#include "updates/launch.h"
#include "updates/release.h"
#include "updates/self_update.h"

#include <filesystem>

namespace qlm::updates {

namespace fs = std::filesystem;

namespace {

std::unexpected<Message> fail(std::string_view message) { return std::unexpected(Message(message)); }

// True when this process runs from `path` (both made canonical). Unknown counts as false.
bool running_from(const fs::path& path) {
    auto self = platform::current_executable();
    if (!self) return false;
    std::error_code ec1, ec2;
    auto a = fs::canonical(*self, ec1);
    auto b = fs::canonical(path, ec2);
    return !ec1 && !ec2 && a == b;
}

const std::string RESUME_ARGUMENTS[] = {"--resume"};

}  // namespace

std::expected<UpdateOutcome, Message> run_update(net::Client& client, const GameTicket& ticket,
                                                 std::string_view game_server_url, UpdateReport& report,
                                                 DownloadOptions download) {
    auto checked_at = MonotonicClock::now();

    auto folder = install_dir();
    if (!folder) return fail(CHECK_PERMISSIONS);
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return fail(CHECK_PERMISSIONS);

    if (!is_hex_ticket(ticket.ticket)) return fail(RELEASE_VERIFICATION_FAILED);
    report.progress(CHECKING_FOR_UPDATES, 0.0f);

    auto envelope = fetch_release_envelope(client, game_server_url, ticket.ticket);
    if (!envelope) return std::unexpected(envelope.error());
    auto release = verify_release_envelope(std::string_view(*envelope));
    if (!release) return std::unexpected(release.error());

    auto installed = find_installed_release(*folder);
    if (installed && is_rollback(*release, *installed)) return fail(RELEASE_VERIFICATION_FAILED);
    remove_stale_files(*folder, *release);

    fs::path manifest_path = *folder / platform::path_from_utf8(std::to_string(release->revision) + ".json");
    fs::path launcher_path = *folder / platform::path_from_utf8(release->launcher.sha256 + ".exe");

    if (release->launcher_build == LAUNCHER_BUILD && running_from(launcher_path) &&
        artifact_file_matches(release->launcher, launcher_path)) {
        report.progress(INSTALLING_LAUNCHER, 0.0f);
        auto player_file = install_launcher_copy(*folder, release->launcher);
        if (player_file) {
            auto started = spawn_checked_with_ticket(release->launcher, *player_file, RESUME_ARGUMENTS, ticket);
            if (started) return HandedOver{};
            report.notice(started.error());
        } else {
            report.notice(player_file.error());
        }
    } else if (release->launcher_build > LAUNCHER_BUILD) {
        auto launcher = fetch_artifact(release->launcher, *folder, client, game_server_url, ticket.ticket, report,
                                       UPDATING_LAUNCHER, download,
                                       update_sources_for(*release, ArtifactRole::launcher, *folder));
        if (!launcher) return std::unexpected(launcher.error());
        if (!write_file_atomically(manifest_path, std::string_view(*envelope))) return fail(CHECK_PERMISSIONS);
        report.progress(RESTARTING_LAUNCHER, 0.0f);
        // A launcher that is itself the newer build (a mislabelled release) goes on instead
        // of restarting into itself forever.
        if (!running_from(*launcher)) {
            auto started = spawn_checked_with_ticket(release->launcher, *launcher, RESUME_ARGUMENTS, ticket);
            if (!started) return std::unexpected(started.error());
            return HandedOver{};
        }
    }

    report.progress(VERIFYING_GAME_FILES, 0.0f);
    auto game = fetch_artifact(release->game, *folder, client, game_server_url, ticket.ticket, report,
                               DOWNLOADING_GAME, download, update_sources_for(*release, ArtifactRole::game, *folder));
    if (!game) return std::unexpected(game.error());

    auto stored = platform::read_regular_file(manifest_path, MAX_MANIFEST_BYTES);
    if (!stored || *stored != *envelope) {
        if (!write_file_atomically(manifest_path, std::string_view(*envelope))) return fail(CHECK_PERMISSIONS);
    }
    return ReadyGame{ticket, release->version, *game, release->game, checked_at};
}

}  // namespace qlm::updates
