#include "main/launch_mode.h"

#include <array>
#include <utility>

namespace qlm::main {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> CAPTURES{{
    {"--preview", "target/launcher.png"},
    {"--preview-news", "target/news.png"},
    {"--preview-ready", "target/ready.png"},
    {"--preview-error", "target/login-error.png"},
    {"--preview-update", "target/updating.png"},
}};

}  // namespace

bool is_preview_argument(std::string_view argument) {
    return argument.size() >= 9 && argument.starts_with("--preview");
}

std::optional<std::string_view> preview_capture_path(std::string_view argument) {
    for (const auto& [name, path] : CAPTURES)
        if (argument == name) return path;
    return std::nullopt;
}

LaunchMode launch_mode(std::string_view argument) {
    if (argument == "--resume") return LaunchMode::resume;
    if (argument == "--preview-studio") return LaunchMode::studio_preview;
    if (preview_capture_path(argument)) return LaunchMode::screen_preview;
    if (is_preview_argument(argument)) return LaunchMode::preview_flag;
    return LaunchMode::normal;
}

}  // namespace qlm::main
