// The preview panel: the rendered figure drawn flipped (the target's rows run bottom-up)
// in a 388-unit square over a stage shadow, with its name plate and turn controls.
#include "screen/preview_panel.h"

#include "common/controls.h"
#include "screen/character_render.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screen/widgets.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <algorithm>

namespace qlm::screen {

namespace {

constexpr const char* DRAG_HINT = "Drag to rotate";
// Side of the square the figure's picture fills, in figure-frame units.
constexpr float PREVIEW_SHOWN_SIZE = 388;

void draw_stage_shadow() {
    shell::Color colour = shell::color_from_floats(0.05f, 0.01f, 0.115f, 0.12f);
    for (int k = 1; k <= 14; ++k) shell::draw_ellipse({0, 0}, 83.0f * k / 14, 15.0f * k / 14, 0, colour);
}

}  // namespace

bool appearance_due(const PreviewState& preview, MonotonicClock::time_point now) {
    return now - preview.appearance_read_at > APPEARANCE_REREAD_AFTER;
}

void advance_preview_motion(PreviewState& preview, float frame_time) {
    model::MotionInput input;
    input.facing = preview.facing;
    model::update_motion(preview.motion, input, {0, 0, 0}, std::min(frame_time, MAX_PREVIEW_STEP));
}

bool preview_hint_shown(DesignPoint p) {
    return over(ControlId::preview_drag, p) || over(ControlId::turn_left, p) || over(ControlId::turn_right, p);
}

const shell::RenderTarget* preview_figure(const LauncherView& view, const PreviewState& preview,
                                          ScreenResources& resources) {
    const shell::RendererKind renderer = shell::renderer_kind();
    const float shown = PREVIEW_SHOWN_SIZE * view.layout.figure.s * shell::display_scale();
    PreviewPicture wanted{.appearance = preview.appearance, .motion = preview.motion, .framing = Framing::full_figure,
                          .time = view.seconds, .side = preview_target_side(renderer, shown)};
    if (renderer == shell::RendererKind::software && resources.preview_target &&
        !preview_render_due(resources.preview_shown, wanted))
        return &*resources.preview_target;
    resources.preview_shown.reset();
    const shell::RenderTarget* target = render_character_preview(
        resources.preview_target, wanted.appearance, wanted.motion, wanted.framing, wanted.time, wanted.side);
    if (target) resources.preview_shown = std::move(wanted);
    return target;
}

void draw_preview_panel(const LauncherView& view, const PreviewState& preview, ScreenResources& resources) {
    const shell::RenderTarget* target = preview_figure(view, preview, resources);
    draw_preview_around(view, target, resources);
}

void draw_preview_around(const LauncherView& view, const shell::RenderTarget* target, const ScreenResources& resources) {
    // Rendering the target leaves the window with the default camera.
    set_frame_camera(view.layout, view.layout.figure);

    draw_stage_shadow();
    if (target)
        shell::draw_texture(target->texture(), {-PREVIEW_SHOWN_SIZE / 2, -353, PREVIEW_SHOWN_SIZE, PREVIEW_SHOWN_SIZE}, shell::Flip::Vertical, shell::rgb(0xFFFFFF));

    if (view.account)
        draw_fitted_text(view.account->user, display_font(resources), 44, 178, TextAnchor::Centre, 0, 47, GOLD);

    const DesignPoint p = to_design(view.layout.figure, view.pointer.x, view.pointer.y);
    draw_arrow_button(control(ControlId::turn_left).box, -1, over(ControlId::turn_left, p));
    draw_arrow_button(control(ControlId::turn_right).box, +1, over(ControlId::turn_right, p));

    if (preview_hint_shown(p)) {
        const shell::Font& font = regular_font(resources);
        float width = text_width(font, DRAG_HINT, 13);
        draw_crisp_text(DRAG_HINT, font, -width / 2, 79, 13, CREAM);
    }
}

void handle_preview_drag(PreviewState& preview, float x, float y, bool clicked, bool held) {
    const DesignPoint p{x, y};
    if (clicked) {
        if (over(ControlId::turn_left, p)) {
            preview.facing -= TURN_STEP;
        } else if (over(ControlId::turn_right, p)) {
            preview.facing += TURN_STEP;
        } else if (over(ControlId::preview_drag, p)) {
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
