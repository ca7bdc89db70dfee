#include "updates/self_update.h"

#include "build_settings.h"
#include "codec/hex.h"
#include "platform/env.h"
#include "platform/file_names.h"
#include "platform/random.h"
#include "platform/shell_notify.h"
#include "updates/install.h"
#include "updates/release.h"

#include <algorithm>
#include <array>

namespace qlm::updates {

namespace fs = std::filesystem;

namespace {

bool is_launcher_file_name(const fs::path& path) {
    auto name = platform::utf8_from_path(path.filename());
    return name == LAUNCHER_FILE_NAME || name == EARLIER_LAUNCHER_FILE_NAME;
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    auto ca = fs::canonical(a, ec1);
    auto cb = fs::canonical(b, ec2);
    return !ec1 && !ec2 && ca == cb;
}

bool is_ordinary_file(const fs::path& path) {
    auto info = platform::lstat_file(path);
    return info && info->kind == platform::FileKind::Regular;
}

// The folders the player's launcher file may be in: the one named by the hint, then the
// working directory.
std::vector<fs::path> candidate_folders() {
    std::vector<fs::path> folders;
    if (auto hint = platform::env_value(std::string(LAUNCHER_PATH_VARIABLE).c_str())) {
        fs::path path = platform::path_from_utf8(*hint);
        if (path.is_absolute() && is_launcher_file_name(path) && path.has_parent_path())
            folders.push_back(path.parent_path());
    }
    std::error_code ec;
    if (auto cwd = fs::current_path(ec); !ec) folders.push_back(cwd);
    return folders;
}

bool is_recognised_launcher(std::string_view digest, const fs::path& install_folder) {
    for (auto known : build::KNOWN_LAUNCHER_DIGESTS)
        if (!known.empty() && known == digest) return true;
    return std::ranges::any_of(stored_releases(install_folder), [&](const Release& r) {
        return r.launcher_build <= LAUNCHER_BUILD && r.launcher.sha256 == digest;
    });
}

fs::path temporary_launcher_path(const fs::path& folder) {
    std::array<std::byte, 4> random{};
    (void)platform::random_bytes(random);
    return folder / platform::path_from_utf8(".quellmoor-launcher-" + std::to_string(platform::process_id()) + "-" +
                                             codec::hex_encode(random) + ".tmp");
}

// Whether `path` exists: true, false, or nothing when the system cannot tell.
std::optional<bool> exists_without_following(const fs::path& path) {
    auto info = platform::lstat_file(path);
    if (info) return true;
    if (info.error() == std::errc::no_such_file_or_directory) return false;
    return std::nullopt;
}

}  // namespace

std::vector<platform::EnvironmentEntry> set_launcher_path_hint() {
    auto self = platform::current_executable();
    if (!self || !is_launcher_file_name(*self)) return {};
    return {platform::EnvironmentEntry{std::string(LAUNCHER_PATH_VARIABLE), platform::utf8_from_path(*self)}};
}

bool hand_off_to_installed_launcher() {
    auto folder = install_dir();
    if (!folder) return false;
    auto installed = find_installed_release(*folder);
    if (!installed || installed->launcher_build <= LAUNCHER_BUILD) return false;
    fs::path launcher = *folder / platform::path_from_utf8(installed->launcher.sha256 + ".exe");
    // One open for the check and the start, so what starts is what was checked.
    auto held = platform::HeldFile::open(launcher);
    if (!held || !artifact_file_matches(installed->launcher, *held)) return false;
    // A mislabelled release must not make a launcher restart itself forever.
    if (auto self = platform::current_executable(); self && same_file(*self, launcher)) return false;
    auto hint = set_launcher_path_hint();
    return platform::start_process(*held, {}, hint, platform::ChildInput::Inherit).has_value();
}

void notify_shell_of_launcher(const fs::path& existing, const fs::path& target) {
    if (existing != target)
        platform::notify_shell({platform::ShellChange::Renamed, existing, target});
    platform::notify_shell({platform::ShellChange::Updated, target, {}});
}

std::expected<fs::path, Message> replace_launcher_file(const fs::path& target, std::string_view bytes,
                                                       const Artifact& launcher, const fs::path& temporary,
                                                       platform::File temporary_file, const fs::path& existing,
                                                       ReplaceOptions options) {
    auto data = std::as_bytes(std::span(bytes.data(), bytes.size()));
    if (!temporary_file.write_all(data) || !temporary_file.sync() || !temporary_file.close())
        return std::unexpected(Message(SHORTCUT_NOT_UPDATED));
    if (!artifact_file_matches(launcher, temporary)) return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));

    bool renaming_earlier_name = existing != target;
    for (int attempt = 0; attempt < options.attempts; ++attempt) {
        if (renaming_earlier_name) {
            auto target_exists = exists_without_following(target);
            if (!target_exists || *target_exists) break;
            if (!platform::rename_no_replace(existing, target)) {
                options.sleep(options.pause);
                continue;
            }
        }
        if (platform::rename_replace(temporary, target)) {
            notify_shell_of_launcher(existing, target);
            return target;
        }
        if (renaming_earlier_name && !platform::rename_no_replace(target, existing)) break;
        options.sleep(options.pause);
    }
    return std::unexpected(Message(SHORTCUT_NOT_UPDATED));
}

std::expected<fs::path, Message> install_launcher_copy(const fs::path& install_folder, const Artifact& launcher) {
    auto installed =
        platform::read_regular_file(install_folder / platform::path_from_utf8(launcher.sha256 + ".exe"), MAX_ARTIFACT_SIZE);
    if (!installed) return std::unexpected(Message(CHECK_PERMISSIONS));
    bool installed_matches = installed->size() == launcher.size && sha256_hex(*installed) == launcher.sha256;

    for (const auto& folder : candidate_folders()) {
        fs::path current = folder / platform::path_from_utf8(LAUNCHER_FILE_NAME);
        fs::path earlier = folder / platform::path_from_utf8(EARLIER_LAUNCHER_FILE_NAME);
        if (!is_ordinary_file(current) && !is_ordinary_file(earlier)) continue;
        if (!installed_matches) continue;

        auto current_exists = exists_without_following(current);
        if (!current_exists) continue;
        const fs::path& target = current;
        fs::path existing = *current_exists ? current : earlier;

        auto info = platform::lstat_file(existing);
        if (!info || info->kind != platform::FileKind::Regular || info->size > MAX_ARTIFACT_SIZE) continue;
        auto existing_bytes = platform::read_regular_file(existing, MAX_ARTIFACT_SIZE);
        if (!existing_bytes || !is_recognised_launcher(sha256_hex(*existing_bytes), install_folder)) continue;

        if (existing != target || !artifact_file_matches(launcher, target)) {
            fs::path temporary = temporary_launcher_path(folder);
            auto file = platform::File::create_new(temporary, 0755);
            if (!file) continue;
            auto replaced =
                replace_launcher_file(target, *installed, launcher, temporary, std::move(*file), existing);
            if (!replaced) {
                (void)platform::remove_file(temporary);
                continue;
            }
        }
        if (artifact_file_matches(launcher, target)) return target;
        return std::unexpected(Message(RELEASE_VERIFICATION_FAILED));
    }
    return std::unexpected(Message(SHORTCUT_NOT_UPDATED));
}

}  // namespace qlm::updates
