#include "main/launch_mode.h"

#include <array>

namespace qlm::main {

namespace {

struct NamedPreview {
    std::string_view argument;
    LaunchMode mode;
    std::string_view picture;
};

constexpr std::array<NamedPreview, 5> SCREEN_PREVIEWS{{
    {"--preview", LaunchMode::sign_in_preview, "target/launcher.png"},
    {"--preview-news", LaunchMode::news_preview, "target/news.png"},
    {"--preview-ready", LaunchMode::ready_preview, "target/ready.png"},
    {"--preview-error", LaunchMode::error_preview, "target/login-error.png"},
    {"--preview-update", LaunchMode::update_preview, "target/updating.png"},
}};

}  // namespace

LaunchMode launch_mode(std::string_view argument) {
    if (argument == "--resume") return LaunchMode::resume;
    if (argument == "--preview-studio") return LaunchMode::studio_preview;
    for (const auto& preview : SCREEN_PREVIEWS)
        if (argument == preview.argument) return preview.mode;
    if (argument.size() >= 9 && argument.starts_with("--preview")) return LaunchMode::other_preview;
    return LaunchMode::normal;
}

bool is_preview(LaunchMode mode) { return mode != LaunchMode::normal && mode != LaunchMode::resume; }

std::optional<std::string_view> preview_capture_path(LaunchMode mode) {
    for (const auto& preview : SCREEN_PREVIEWS)
        if (mode == preview.mode) return preview.picture;
    return std::nullopt;
}

}  // namespace qlm::main
