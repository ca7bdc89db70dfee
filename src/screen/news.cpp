// Signed in: the news card with "Play", the patch-notes overlay, and their input.
#include "screen/hub_input_rules.h"
#include "screen/palette.h"
#include "screen/panels.h"
#include "screen/preview_panel.h"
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

void draw_signed_in_panel(const LauncherView& view) {
    const ScreenResources& r = view.resources;
    const hub::HubState& hub = view.hub;
    const DesignPoint p = view.pointer;
    draw_logo(r, 34, 26);
    draw_panel_frame({30, 181, 340, 337});
    const hub::Story& story = hub.stories[hub.index];

    const bool on_previous = contains(280, 201, 30, 30, p);
    const bool on_next = contains(314, 201, 30, 30, p);
    const shell::Color link = contains(48, 197, 304, 196, p) && !on_previous && !on_next ? CREAM : GOLD;

    draw_star(62, 216, 7, 1.4f);
    draw_crisp_text("LATEST NEWS", bold_font(r), 77, 221, 13, GOLD);
    const std::string counter = counter_text(hub);
    draw_crisp_text(counter, regular_font(r), 248 - text_width(regular_font(r), counter, 13) / 2, 221, 13, LILAC);
    draw_arrow_button({280, 201, 30, 30}, -1, on_previous);
    draw_arrow_button({314, 201, 30, 30}, +1, on_next);
    shell::draw_line({56, 242}, {344, 242}, 1, shell::rgb(0x745452));
    draw_fitted_text(story.title, display_font(r), 42, 288, TextAnchor::Left, 56, 271, CREAM);
    draw_wrapped_text(regular_font(r), story.summary, 56, 303, 288);

    const std::string_view read = "Read patch notes";
    draw_crisp_text(read, bold_font(r), 56, 380, 14, link);
    const float l = 56 + text_width(bold_font(r), read, 14) + 10;
    shell::draw_line({l, 375}, {l + 14, 375}, 1.5f, link);
    shell::draw_line({l + 10, 371}, {l + 14, 375}, 1.5f, link);
    shell::draw_line({l + 10, 379}, {l + 14, 375}, 1.5f, link);

    draw_button(display_font(r), {56, 412, 288, 48}, "Play", ButtonRole::Primary, contains(56, 412, 288, 48, p));
    if (!view.message.empty()) {
        draw_message_line(regular_font(r), view.message, 492);
    } else {
        const std::string version = "Game v" + (view.account ? view.account->version : std::string());
        draw_crisp_text(version, regular_font(r), 200 - text_width(regular_font(r), version, 13) / 2, 492, 13, LILAC);
    }
}

void draw_patch_notes(const LauncherView& view) {
    const ScreenResources& r = view.resources;
    const hub::HubState& hub = view.hub;
    const ScreenLayout& layout = view.layout;
    shell::set_default_camera();
    shell::draw_rect({0, 0, layout.width, layout.height}, shell::color_from_floats(0.035f, 0.016f, 0.087f, 0.77f));

    set_frame_camera(layout, layout.centre);
    const DesignPoint p = to_design(layout.centre, view.pointer_pixels.x, view.pointer_pixels.y);
    const hub::Story& story = hub.stories[hub.index];
    draw_panel_frame({187, 91, 626, 418});
    draw_star(229, 134, 8, 1.6f);
    draw_crisp_text(story.tag, bold_font(r), 245, 139, 14, GOLD);
    const shell::Color cross = contains(756, 104, 43, 43, p) ? GOLD : CREAM;
    shell::draw_line({771.5f, 119.5f}, {783.5f, 131.5f}, 2, cross);
    shell::draw_line({771.5f, 131.5f}, {783.5f, 119.5f}, 2, cross);
    draw_fitted_text(story.title, display_font(r), 50, 554, TextAnchor::Left, 223, 176, CREAM);
    float y = 219;
    for (const std::string& note : story.notes) y = draw_wrapped_text(regular_font(r), note, 223, y, 554) + 12;
    shell::draw_line({223, 431}, {777, 431}, 1, shell::rgb(0x715153));
    shell::draw_polygon({500, 431}, 4, 4, 0, GOLD);
    draw_button(display_font(r), {216, 449, 136, 39}, "Previous", ButtonRole::Secondary, contains(213, 446, 142, 45, p));
    draw_button(display_font(r), {648, 449, 136, 39}, "Next", ButtonRole::Secondary, contains(645, 446, 142, 45, p));
    const std::string counter = counter_text(hub);
    draw_crisp_text(counter, regular_font(r), 500 - text_width(regular_font(r), counter, 14) / 2, 474, 14, LILAC);
}

bool handle_hub_input(hub::HubState& hub, DesignPoint panel, DesignPoint centre, DesignPoint figure, bool clicked,
                      const shell::FrameInput& input) {
    const HubKeys keys{input.left, input.right, input.escape, input.n};
    const StoryCursor cursor{hub.index, hub.stories.size(), hub.notes_open};
    const HubInputOutcome out = apply_hub_input(cursor, panel, centre, clicked, keys);
    hub.index = out.cursor.index;
    hub.notes_open = out.cursor.notes_open;
    if (out.end_drag) hub.preview.dragging = false;
    if (out.preview_drag) handle_preview_drag(hub.preview, figure.x, figure.y, clicked, input.primary_held);
    return out.consumed;
}

}  // namespace qlm::screen
