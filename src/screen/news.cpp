// Signed in: the news card with "Play", and the patch-notes overlay.
#include "screen/news.h"

#include "common/controls.h"
#include "screen/palette.h"
#include "screen/panels.h"
#include "screen/text.h"
#include "screen/widgets.h"
#include "shell/draw.h"

#include <string>

namespace qlm::screen {

namespace {

std::string counter_text(const hub::HubState& hub) {
    return std::to_string(hub.index + 1) + " / " + std::to_string(hub.stories.size());
}

}  // namespace

void draw_signed_in_panel(const LauncherView& view, const hub::HubState& hub, const ScreenResources& r) {
    const DesignPoint p = to_design(view.layout.panel, view.pointer.x, view.pointer.y);
    draw_logo(r, 34, 26);
    draw_panel_frame({30, 181, 340, 337});
    const hub::Story& story = hub.stories[hub.index];

    const bool on_previous = over(ControlId::story_previous, p);
    const bool on_next = over(ControlId::story_next, p);
    const shell::Color link = over(ControlId::news_card, p) && !on_previous && !on_next ? CREAM : GOLD;

    draw_star(62, 216, 7, 1.4f);
    draw_crisp_text("LATEST NEWS", bold_font(r), 77, 221, 13, GOLD);
    const std::string counter = counter_text(hub);
    draw_crisp_text(counter, regular_font(r), 248 - text_width(regular_font(r), counter, 13) / 2, 221, 13, LILAC);
    draw_arrow_button(control(ControlId::story_previous).box, -1, on_previous);
    draw_arrow_button(control(ControlId::story_next).box, +1, on_next);
    shell::draw_line({56, 242}, {344, 242}, 1, shell::rgb(0x745452));
    draw_fitted_text(story.title, display_font(r), 42, 288, TextAnchor::Left, 56, 271, CREAM);
    draw_wrapped_text(regular_font(r), story.summary, 56, 303, 288);

    const std::string_view read = "Read patch notes";
    draw_crisp_text(read, bold_font(r), 56, 380, 14, link);
    const float l = 56 + text_width(bold_font(r), read, 14) + 10;
    shell::draw_line({l, 375}, {l + 14, 375}, 1.5f, link);
    shell::draw_line({l + 10, 371}, {l + 14, 375}, 1.5f, link);
    shell::draw_line({l + 10, 379}, {l + 14, 375}, 1.5f, link);

    draw_button(display_font(r), control(ControlId::play).box, "Play", ButtonRole::Primary, over(ControlId::play, p));
    if (!view.message.empty()) {
        draw_message_line(regular_font(r), view.message, 492);
    } else {
        const std::string version = "Game v" + (view.account ? view.account->version : std::string());
        draw_crisp_text(version, regular_font(r), 200 - text_width(regular_font(r), version, 13) / 2, 492, 13, LILAC);
    }
}

void draw_patch_notes(const LauncherView& view, const hub::HubState& hub, const ScreenResources& r) {
    const ScreenLayout& layout = view.layout;
    shell::set_default_camera();
    shell::draw_rect({0, 0, layout.width, layout.height}, shell::color_from_floats(0.035f, 0.016f, 0.087f, 0.77f));

    set_frame_camera(layout, layout.centre);
    const DesignPoint p = to_design(layout.centre, view.pointer.x, view.pointer.y);
    const hub::Story& story = hub.stories[hub.index];
    draw_panel_frame(control(ControlId::notes_dialog).box);
    draw_star(229, 134, 8, 1.6f);
    draw_crisp_text(story.tag, bold_font(r), 245, 139, 14, GOLD);
    const shell::Color cross = over(ControlId::notes_close, p) ? GOLD : CREAM;
    const Rect c = control(ControlId::notes_close).box;
    shell::draw_line({c.x, c.y}, {c.x + c.width, c.y + c.height}, 2, cross);
    shell::draw_line({c.x, c.y + c.height}, {c.x + c.width, c.y}, 2, cross);
    draw_fitted_text(story.title, display_font(r), 50, 554, TextAnchor::Left, 223, 176, CREAM);
    float y = 219;
    for (const std::string& note : story.notes) y = draw_wrapped_text(regular_font(r), note, 223, y, 554) + 12;
    shell::draw_line({223, 431}, {777, 431}, 1, shell::rgb(0x715153));
    shell::draw_polygon({500, 431}, 4, 4, 0, GOLD);
    draw_button(display_font(r), control(ControlId::notes_previous).box, "Previous", ButtonRole::Secondary,
                over(ControlId::notes_previous, p));
    draw_button(display_font(r), control(ControlId::notes_next).box, "Next", ButtonRole::Secondary,
                over(ControlId::notes_next, p));
    const std::string counter = counter_text(hub);
    draw_crisp_text(counter, regular_font(r), 500 - text_width(regular_font(r), counter, 14) / 2, 474, 14, LILAC);
}

}  // namespace qlm::screen
