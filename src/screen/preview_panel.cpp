// The preview panel: the rendered figure drawn flipped (the target's rows run bottom-up)
// in a 388-unit square over a stage shadow, with its name plate and turn controls.
#include "screen/preview_panel.h"

#include "screen/character_render.h"
#include "screen/palette.h"
#include "screen/resources.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screen/widgets.h"
#include "settings/load_appearance.h"
#include "shell/window.h"

#include <algorithm>

namespace qlm::screen {

namespace {

bool inside(const shell::Rect& r, DesignPoint p) { return contains(r.x, r.y, r.width, r.height, p); }

constexpr const char* DRAG_HINT = "Drag to rotate";

void draw_stage_shadow() {
    shell::Color colour = shell::color_from_floats(0.05f, 0.01f, 0.115f, 0.12f);
    for (int k = 1; k <= 14; ++k) shell::draw_ellipse({0, 0}, 83.0f * k / 14, 15.0f * k / 14, 0, colour);
}

}  // namespace

bool refresh_preview_appearance(hub::PreviewState& preview, MonotonicClock::time_point now,
                                const std::function<appearance::Appearance()>& load) {
    if (!(now - preview.appearance_read_at > APPEARANCE_REREAD_AFTER)) return false;
    preview.appearance = load();
    preview.appearance_read_at = now;
    return true;
}

void advance_preview_motion(hub::PreviewState& preview, float frame_time) {
    model::MotionInput input;
    input.facing = preview.facing;
    model::update_motion(preview.motion, input, {0, 0, 0}, std::min(frame_time, MAX_PREVIEW_STEP));
}

const shell::Texture* update_preview(hub::HubState& hub, float seconds, MonotonicClock::time_point now) {
    hub::PreviewState& preview = hub.preview;
    refresh_preview_appearance(preview, now, [] { return settings::load_appearance(); });
    advance_preview_motion(preview, shell::frame_time());
    const shell::RenderTarget* target =
        render_character_preview(preview.target, preview.appearance, preview.motion, false, seconds);
    return target ? &target->texture() : nullptr;
}

bool preview_hint_shown(DesignPoint p) {
    return inside(PREVIEW_DRAG_AREA, p) || inside(TURN_LEFT_BUTTON, p) || inside(TURN_RIGHT_BUTTON, p);
}

void draw_preview_panel(const LauncherView& view) {
    const shell::Texture* texture = update_preview(view.hub, view.seconds, view.now);
    // Rendering the target leaves the window with the default camera.
    set_frame_camera(view.layout, view.layout.figure);

    draw_stage_shadow();
    if (texture) shell::draw_texture(*texture, {-194, -353, 388, 388}, shell::Flip::Vertical, shell::rgb(0xFFFFFF));

    if (view.account)
        draw_fitted_text(view.account->user, display_font(view.resources), 44, 178, TextAnchor::Centre, 0, 47, GOLD);

    DesignPoint p = to_design(view.layout.figure, view.pointer_pixels.x, view.pointer_pixels.y);
    bool left_hovered = inside(TURN_LEFT_BUTTON, p);
    bool right_hovered = inside(TURN_RIGHT_BUTTON, p);
    draw_arrow_button(TURN_LEFT_BUTTON, -1, left_hovered);
    draw_arrow_button(TURN_RIGHT_BUTTON, +1, right_hovered);

    if (preview_hint_shown(p)) {
        const shell::Font& font = regular_font(view.resources);
        float width = text_width(font, DRAG_HINT, 13);
        draw_crisp_text(DRAG_HINT, font, -width / 2, 79, 13, CREAM);
    }
}

void handle_preview_drag(hub::PreviewState& preview, float x, float y, bool clicked, bool held) {
    DesignPoint p{x, y};
    if (clicked) {
        if (inside(TURN_LEFT_BUTTON, p)) {
            preview.facing -= TURN_STEP;
        } else if (inside(TURN_RIGHT_BUTTON, p)) {
            preview.facing += TURN_STEP;
        } else if (inside(PREVIEW_DRAG_AREA, p)) {
            preview.dragging = true;
            preview.last_x = x;
        }
    }
    if (!held) {
        preview.dragging = false;
        return;
    }
    if (!preview.dragging) return;
    preview.facing += (x - preview.last_x) * DRAG_TURN_PER_UNIT;
    preview.last_x = x;
}

}  // namespace qlm::screen
