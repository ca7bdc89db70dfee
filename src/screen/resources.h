// What the launcher screen loads once at start-up and keeps for the window's life: the
// three fonts (each may be missing), the painted backdrop and the logo, the backdrop's
// lighting material, the character preview's render target, and the window icons.
#pragma once

#include "common/message.h"
#include "common/screen_layout.h"
#include "screen/character_render.h"
#include "shell/draw.h"
#include "shell/text.h"
#include "shell/window.h"

#include <expected>
#include <span>
#include <optional>
#include <string_view>
#include <vector>

namespace qlm::screen {

// The lit backdrop kept between frames on a software renderer, window-sized: its regions
// that light together (lit tiles that touch) and the moment each region shows.
struct KeptBackdrop {
    std::optional<shell::RenderTarget> target;
    ScreenLayout layout;  // the size and crop it was drawn for
    std::vector<std::vector<shell::Rect>> regions;
    std::vector<float> lit_at;
};

struct ScreenResources {
    std::optional<shell::Font> regular;   // sans-serif; absent: the built-in font
    std::optional<shell::Font> bold;      // bold sans-serif; absent: the built-in font
    std::optional<shell::Font> display;   // bold serif for titles; absent: bold, then built-in
    shell::Texture background;            // the 1586 x 992 painted terrace
    shell::Texture logo;                  // the 1100 x 440 word-mark
    // "observatory lighting": the backdrop's shader; mutable because each frame sets its
    // uniforms while the rest of the resources stay read-only.
    mutable shell::Material background_material;
    // The character preview's off-screen target: drawing writes it, so it is a resource the
    // frame draws into rather than state it reads.
    PreviewTarget preview_target;
    // What the target holds, so a software renderer can show it again while the figure
    // stands still; none when its content is unknown.
    std::optional<PreviewPicture> preview_shown;
    KeptBackdrop kept_backdrop;
};

// Loads display font, material, regular and bold fonts, backdrop and logo, in that order.
// A material that does not build fails with "observatory lighting" and the driver's text.
std::expected<ScreenResources, Message> load_screen_resources();

// A font file read whole and parsed, glyphs of `prerender_sizes` rendered ahead; any
// failure gives none, silently.
std::optional<shell::Font> load_windows_font(std::string_view path, std::span<const int> prerender_sizes);

// The font each text role uses, after the fall-backs.
const shell::Font& regular_font(const ScreenResources& resources);
const shell::Font& bold_font(const ScreenResources& resources);
const shell::Font& display_font(const ScreenResources& resources);

// The window icons at 16, 32 and 64 pixels, raw RGBA embedded in the program.
std::vector<shell::IconImage> launcher_icons();

}  // namespace qlm::screen
