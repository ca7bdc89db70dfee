// Loading the screen's fonts, pictures and the backdrop material once at start-up.
#include "screen/resources.h"

#include "build_settings.h"
#include "common/embed.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "screen/background.h"

#include <array>
#include <filesystem>
#include <span>
#include <vector>

QLM_EMBEDDED_DECLARE(background_png);
QLM_EMBEDDED_DECLARE(logo_png);
QLM_EMBEDDED_DECLARE(icon_16_rgba);
QLM_EMBEDDED_DECLARE(icon_32_rgba);
QLM_EMBEDDED_DECLARE(icon_64_rgba);

namespace qlm::screen {

namespace {

constexpr std::array<int, 9> TEXT_SIZES = {12, 13, 14, 15, 16, 17, 18, 20, 24};

// Font files are large but bounded; anything bigger is not a font we want to parse.
constexpr std::uintmax_t MAX_FONT_BYTES = 64u << 20;

std::optional<std::vector<unsigned char>> read_whole_file(std::string_view path) {
    // Only a regular file: a folder cannot be read, a FIFO or device would hang the window.
    auto file = platform::File::open_read(platform::path_from_utf8(path), platform::FinalLink::follow);
    if (!file) return std::nullopt;
    auto info = file->info();
    if (!info || info->kind != platform::FileKind::Regular || info->size > MAX_FONT_BYTES) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info->size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto got = file->read(std::as_writable_bytes(std::span(bytes).subspan(filled)));
        if (!got || *got == 0) return std::nullopt;
        filled += *got;
    }
    return bytes;
}

}  // namespace

std::optional<shell::Font> load_windows_font(std::string_view path, std::span<const int> prerender_sizes) {
    auto bytes = read_whole_file(path);
    if (!bytes) return std::nullopt;
    auto font = shell::load_font(*bytes);
    if (!font) return std::nullopt;
    for (int size : prerender_sizes) shell::prefill_glyphs(*font, shell::raster_size(size), shell::PRINTABLE_ASCII);
    return std::move(*font);
}

std::expected<ScreenResources, Message> load_screen_resources() {
    ScreenResources resources;
    resources.display = load_windows_font(build::FONT_DISPLAY, {});
    auto material = load_background_material(background_vertex_source(), background_fragment_source());
    if (!material) return std::unexpected(material.error());
    resources.background_material = std::move(*material);
    resources.regular = load_windows_font(build::FONT_REGULAR, TEXT_SIZES);
    resources.bold = load_windows_font(build::FONT_BOLD, TEXT_SIZES);
    // The pictures are part of the program; one that does not decode is a broken build.
    auto background = shell::load_texture_png(QLM_EMBEDDED(background_png));
    if (!background) return std::unexpected("background picture: " + background.error());
    resources.background = std::move(*background);
    auto logo = shell::load_texture_png(QLM_EMBEDDED(logo_png));
    if (!logo) return std::unexpected("logo picture: " + logo.error());
    resources.logo = std::move(*logo);
    return resources;
}

const shell::Font& regular_font(const ScreenResources& resources) {
    return resources.regular ? *resources.regular : shell::builtin_font();
}

const shell::Font& bold_font(const ScreenResources& resources) {
    return resources.bold ? *resources.bold : shell::builtin_font();
}

const shell::Font& display_font(const ScreenResources& resources) {
    if (resources.display) return *resources.display;
    return bold_font(resources);
}

std::vector<shell::IconImage> launcher_icons() {
    return {
        {16, 16, QLM_EMBEDDED(icon_16_rgba)},
        {32, 32, QLM_EMBEDDED(icon_32_rgba)},
        {64, 64, QLM_EMBEDDED(icon_64_rgba)},
    };
}

}  // namespace qlm::screen
