// One frame of the launcher window, composed in a fixed order: backdrop, character,
// left panel, bottom strip, patch-notes overlay.
#include "build_settings.h"
#include "common/controls.h"
#include "screen/background.h"
#include "screen/news.h"
#include "screen/palette.h"
#include "screen/panels.h"
#include "screen/preview_panel.h"
#include "screen/text.h"
#include "screen/widgets.h"
#include "shell/draw.h"

#include <string>

namespace qlm::screen {

void set_frame_camera(const ScreenLayout& layout, const Anchor& anchor) {
    const float w = layout.width, h = layout.height, s = anchor.s;
    shell::Camera2D camera;
    camera.zoom = {2 * s / w, 2 * s / h};
    camera.target = {(w / 2 - anchor.x) / s, (h / 2 - anchor.y) / s};
    shell::set_camera(camera);
}

namespace {

// World status, launcher version and, with an account, "Log out" (corner frame).
void draw_bottom_strip(const LauncherView& view, const hub::WorldStatus& world, const ScreenResources& r) {
    const ScreenLayout& layout = view.layout;
    const float x0 = 40 - layout.corner.x / layout.corner.s;
    const shell::Color colour = shell::rgb(hub::world_status_colour(world));

    shell::draw_circle({x0, 564}, 6.5f, shell::rgb(0x170F20));
    shell::draw_circle({x0, 564}, 4, colour);
    const std::string_view label = hub::world_status_text(world);
    draw_crisp_text(label, bold_font(r), x0 + 13, 569, 14, colour);
    if (world.kind == hub::WorldStatus::Kind::online) {
        float x = x0 + 13 + text_width(bold_font(r), label, 14);
        const std::string figures[] = {
            std::to_string(world.players) + "/" + std::to_string(world.capacity) + " players",
            std::to_string(world.latency_ms) + " ms",
        };
        for (const std::string& text : figures) {
            shell::draw_polygon({x + 13, 564}, 4, 2.2f, 0, shell::rgb(0xB59068));
            draw_crisp_text(text, regular_font(r), x + 26, 569, 14, CREAM);
            x += 26 + text_width(regular_font(r), text, 14);
        }
    }

    const std::string version = "Launcher v" + std::string(build::LAUNCHER_VERSION);
    const float right = view.account ? 826.0f : 966.0f;
    draw_crisp_text(version, regular_font(r), right - text_width(regular_font(r), version, 12), 568, 12, LILAC);
    if (view.account) {
        const DesignPoint p = to_design(layout.corner, view.pointer.x, view.pointer.y);
        draw_button(display_font(r), control(ControlId::log_out).box, "Log out", ButtonRole::Secondary,
                    over(ControlId::log_out, p));
    }
}

}  // namespace

void draw_launcher(const LauncherView& view, const hub::HubState& news, const PreviewState& preview,
                   ScreenResources& resources) {
    const ScreenLayout& layout = view.layout;
    // A minimised window reports no area; its cameras would divide by zero.
    if (!(layout.width >= 1 && layout.height >= 1)) return;

    // A software renderer draws its off-screen targets first, so that the window's own
    // drawing goes to the renderer in one piece instead of being flushed at each switch.
    const bool software = shell::renderer_kind() == shell::RendererKind::software;
    const bool kept = software && update_kept_backdrop(resources.kept_backdrop, resources, layout, view.seconds);
    const shell::RenderTarget* figure = software && view.account ? preview_figure(view, preview, resources) : nullptr;

    shell::set_default_camera();
    shell::clear(shell::rgb(0x140F24));
    if (kept)
        show_kept_backdrop(resources.kept_backdrop, layout);
    else
        draw_backdrop_picture(resources, layout, view.seconds);
    draw_embers_and_stars(layout, view.seconds);

    // Sets the figure frame itself, after its render.
    if (view.account) {
        if (software)
            draw_preview_around(view, figure, resources);
        else
            draw_preview_panel(view, preview, resources);
    }

    set_frame_camera(layout, layout.panel);
    if (view.account) {
        draw_signed_in_panel(view, news, resources);
    } else if (view.status) {
        draw_progress_panel(view, resources);
    } else if (view.session_user) {
        draw_local_test_panel(view, resources);
    } else {
        draw_sign_in_panel(view, resources);
    }

    set_frame_camera(layout, layout.corner);
    draw_bottom_strip(view, news.status, resources);

    if (news.notes_open) draw_patch_notes(view, news, resources);
    shell::set_default_camera();
}

}  // namespace qlm::screen
