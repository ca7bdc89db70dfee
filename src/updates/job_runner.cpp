#include "updates/job_runner.h"

#include "build_settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "signin/service_calls.h"
#include "updates/install.h"
#include "updates/launch.h"
#include "updates/release.h"
#include "updates/self_update.h"

#include <filesystem>

namespace qlm::updates {

namespace fs = std::filesystem;

namespace {

Failed fail(std::string_view message) { return Failed{Message(message)}; }

void progress(const EventSender& events, std::string_view text) { events.send(Progress{std::string(text), 0.0f}); }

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

std::expected<net::Client, Message> make_client(bool local_sign_in_test, const JobOptions& options) {
    if (local_sign_in_test) return net::make_test_client();
    if (options.service_ca_pem) return net::make_service_client(*options.service_ca_pem);
    return net::make_service_client();
}

}  // namespace

JobOutcome run_update(net::Client& client, const GameTicket& ticket, const EventSender& events,
                      const JobOptions& options) {
    auto checked_at = MonotonicClock::now();
    std::string base = options.game_server_url.value_or(std::string(build::GAME_SERVER_URL));

    auto folder = install_dir();
    if (!folder) return fail(CHECK_PERMISSIONS);
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return fail(CHECK_PERMISSIONS);

    if (!is_hex_ticket(ticket.ticket)) return fail(RELEASE_VERIFICATION_FAILED);
    progress(events, CHECKING_FOR_UPDATES);

    auto envelope = fetch_release_envelope(client, base, ticket.ticket);
    if (!envelope) return Failed{envelope.error()};
    auto release = verify_release_envelope(std::string_view(*envelope));
    if (!release) return Failed{release.error()};

    auto installed = find_installed_release(*folder);
    if (installed && is_rollback(*release, *installed)) return fail(RELEASE_VERIFICATION_FAILED);
    remove_stale_files(*folder, *release);

    fs::path manifest_path = *folder / (std::to_string(release->revision) + ".json");
    fs::path launcher_path = *folder / (release->launcher.sha256 + ".exe");

    if (release->launcher_build == LAUNCHER_BUILD && running_from(launcher_path) &&
        artifact_file_matches(release->launcher, launcher_path)) {
        progress(events, INSTALLING_LAUNCHER);
        auto player_file = install_launcher_copy(*folder, release->launcher);
        if (player_file) {
            auto started = spawn_with_ticket(*player_file, RESUME_ARGUMENTS, ticket);
            if (started) return HandedOver{};
            events.send(Notice{started.error()});
        } else {
            events.send(Notice{player_file.error()});
        }
    } else if (release->launcher_build > LAUNCHER_BUILD) {
        auto launcher = fetch_artifact(release->launcher, *folder, client, base, ticket.ticket, events,
                                       UPDATING_LAUNCHER, options.download);
        if (!launcher) return Failed{launcher.error()};
        if (!write_file_atomically(manifest_path, std::string_view(*envelope))) return fail(CHECK_PERMISSIONS);
        progress(events, RESTARTING_LAUNCHER);
        // A launcher that is itself the newer build (a mislabelled release) goes on instead
        // of restarting into itself forever.
        if (!running_from(*launcher)) {
            auto started = spawn_with_ticket(*launcher, RESUME_ARGUMENTS, ticket);
            if (!started) return Failed{started.error()};
            return HandedOver{};
        }
    }

    progress(events, VERIFYING_GAME_FILES);
    auto game = fetch_artifact(release->game, *folder, client, base, ticket.ticket, events, DOWNLOADING_GAME,
                               options.download);
    if (!game) return Failed{game.error()};

    auto stored = platform::read_regular_file(manifest_path, MAX_MANIFEST_BYTES);
    if (!stored || *stored != *envelope) {
        if (!write_file_atomically(manifest_path, std::string_view(*envelope))) return fail(CHECK_PERMISSIONS);
    }
    return ReadyGame{ticket, release->version, *game, release->game, checked_at};
}

JobOutcome run_job(WorkerJob job, const EventSender& events, const JobOptions& options) {
    bool local_test = false;
    if (auto* sign_in = std::get_if<SignIn>(&job)) local_test = sign_in->local_sign_in_test;
    if (auto* log_out = std::get_if<LogOut>(&job)) local_test = log_out->local_sign_in_test;

    auto client = make_client(local_test, options);
    if (!client) return fail(RELEASE_VERIFICATION_FAILED);

    if (auto* sign_in = std::get_if<SignIn>(&job)) {
        auto ticket = signin::browser_sign_in(*client, sign_in->register_account, local_test, sign_in->cancel,
                                              options.sign_in);
        if (!ticket) return Failed{ticket.error()};
        events.send(SignInAccepted{});
        if (local_test) return SignedIn{*ticket};
        return run_update(*client, *ticket, events, options);
    }
    if (auto* log_out = std::get_if<LogOut>(&job)) {
        std::string base = options.game_server_url.value_or(signin::service_base_url(local_test));
        auto revoked = signin::revoke_ticket(*client, log_out->ticket, base);
        if (!revoked) return Failed{revoked.error()};
        return LoggedOut{};
    }
    return run_update(*client, std::get<Update>(job).ticket, events, options);
}

}  // namespace qlm::updates
