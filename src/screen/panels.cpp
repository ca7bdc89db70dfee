// The left panel while signed out: sign-in, local-test and progress panels.
#include "screen/panels.h"

#include "common/controls.h"
#include "screen/palette.h"
#include "screen/text.h"
#include "screen/text_layout.h"
#include "screen/widgets.h"
#include "shell/draw.h"

#include <algorithm>
#include <cmath>

namespace qlm::screen {

namespace {

// The pointer in the panel frame, where every control of these panels lives.
DesignPoint panel_pointer(const LauncherView& view) {
    return to_design(view.layout.panel, view.pointer.x, view.pointer.y);
}

}  // namespace

void draw_logo(const ScreenResources& resources, float x, float y) {
    shell::draw_texture(resources.logo, shell::Rect{x, y, 332, 132.8f}, shell::Flip::None, shell::rgb(0xFFFFFF));
}

void draw_sign_in_panel(const LauncherView& view, const ScreenResources& r) {
    draw_logo(r, 34, 58);
    draw_panel_frame({30, 214, 340, 242});
    draw_fitted_text("Welcome, wizard", display_font(r), 46, 288, TextAnchor::Centre, 200, 252, GOLD);
    const std::string_view hint = "Continue in your web browser";
    draw_crisp_text(hint, regular_font(r), 200 - text_width(regular_font(r), hint, 14) / 2, 280, 14, CREAM);
    const DesignPoint p = panel_pointer(view);
    const bool log_in_lit = view.focus == SignInFocus::log_in || over(ControlId::log_in, p);
    draw_button(display_font(r), control(ControlId::log_in).box, "Log in to Quellmoor", ButtonRole::Primary,
                log_in_lit);
    const bool create_lit = view.focus == SignInFocus::create_account || over(ControlId::create_account, p);
    draw_button(display_font(r), control(ControlId::create_account).box, "Create an account", ButtonRole::Secondary,
                create_lit);
    draw_message_line(regular_font(r), view.message, 435);
}

void draw_local_test_panel(const LauncherView& view, const ScreenResources& r) {
    draw_logo(r, 34, 58);
    draw_panel_frame({30, 214, 340, 242});
    draw_fitted_text(view.session_user.value_or(""), display_font(r), 48, 288, TextAnchor::Centre, 200, 258, GOLD);
    // Always lit: it is the only choice on this screen.
    draw_button(display_font(r), control(ControlId::local_log_out).box, "Log out", ButtonRole::Primary, true);
    const std::string_view done = "Local sign-in complete";
    draw_crisp_text(done, regular_font(r), 200 - text_width(regular_font(r), done, 16) / 2, 394, 16, CREAM);
}

void draw_progress_panel(const LauncherView& view, const ScreenResources& r) {
    const float seconds = view.seconds;
    const StatusView status = view.status.value_or(StatusView{});
    draw_logo(r, 34, 118);
    draw_panel_frame({30, 277, 340, 115});
    const bool measurable = status.progress > 0;  // NaN is not measurable either
    float limit = 288;
    if (measurable) {
        const std::string percent = percent_text(status.progress);
        const float pw = text_width(bold_font(r), percent, 14);
        draw_crisp_text(percent, bold_font(r), 344 - pw, 324, 14, GOLD);
        limit = 288 - (pw + 10);
    }
    draw_fitted_text(status.text, display_font(r), 34, limit, TextAnchor::Left, 56, 318, CREAM);
    draw_cut_rect({56, 345, 288, 13}, 5, shell::rgb(0xAF8152), shell::rgb(0xAF8152));
    draw_cut_rect({57, 346, 286, 11}, 4.5f, shell::rgb(0x130E20), shell::rgb(0x090617));
    float x0 = 58, length = 64;
    if (measurable) {
        length = std::min(status.progress, 1.0f) * 284;
    } else {
        x0 = 58 + 220 * (0.5f + 0.5f * std::sin(2 * seconds));
    }
    draw_cut_rect({x0, 347, length, 9}, std::min(length / 2, 3.0f), shell::rgb(0xFFE89C), shell::rgb(0xD88035));
    draw_star(x0 + length, 351.5f, 7, 1.4f);
}

}  // namespace qlm::screen
