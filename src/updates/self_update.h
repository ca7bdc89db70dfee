// The launcher replacing itself: handing over at start-up to a newer installed build, and
// an installed build copying itself over the player's own launcher file.
#pragma once

#include "common/artifact.h"
#include "common/message.h"
#include "platform/files.h"
#include "platform/process.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace qlm::updates {

inline constexpr std::string_view LAUNCHER_FILE_NAME = "Quellmoor Launcher.exe";
inline constexpr std::string_view EARLIER_LAUNCHER_FILE_NAME = "Brindle Launcher.exe";
inline constexpr std::string_view LAUNCHER_PATH_VARIABLE = "QLM_LAUNCHER_PATH";
inline constexpr std::string_view SHORTCUT_NOT_UPDATED = "Couldn't update the shortcut. Check folder permissions.";

// True when a newer installed launcher has been started and this process must end.
bool hand_off_to_installed_launcher();

// The environment a started launcher copy gets: "QLM_LAUNCHER_PATH" = the running
// executable when it runs under one of the two launcher file names; otherwise nothing.
std::vector<platform::EnvironmentEntry> set_launcher_path_hint();

// Copies the installed launcher over the player's launcher file (recognised builds only);
// the player's file path on success.
std::expected<std::filesystem::path, Message> install_launcher_copy(const std::filesystem::path& install_folder,
                                                                    const Artifact& launcher);

// How long replace_launcher_file keeps trying a rename that fails: 50 attempts, each
// followed by a pause of 100 ms. Tests pass their own `sleep` to look between attempts.
struct ReplaceOptions {
    int attempts = 50;
    std::chrono::milliseconds pause{100};
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

// Writes `bytes` into the open temporary file, then renames it over `target` (renaming an
// older-named `existing` file first, and back when that rename fails).
std::expected<std::filesystem::path, Message> replace_launcher_file(const std::filesystem::path& target,
                                                                    std::string_view bytes, const Artifact& launcher,
                                                                    const std::filesystem::path& temporary,
                                                                    platform::File temporary_file,
                                                                    const std::filesystem::path& existing,
                                                                    ReplaceOptions options = {});

// Tells the desktop shell that `existing` became `target` (when they differ) and that
// `target` changed.
void notify_shell_of_launcher(const std::filesystem::path& existing, const std::filesystem::path& target);

}  // namespace qlm::updates
