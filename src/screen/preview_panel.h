// The character preview panel in the figure frame (design point (0, 0) is the figure's
// foot point): the figure on its stage shadow, the player's name, two turn buttons and
// the hint "Drag to rotate"; the turning rule for clicks and drags; and the per-frame rules
// of the preview's motion and of re-reading the appearance.
#pragma once

#include "common/screen_layout.h"
#include "platform/clock.h"
#include "screen/preview_state.h"
#include "screen/resources.h"

namespace qlm::screen {

struct LauncherView;

// Turn per click of a turn button, and per design unit dragged, in radians.
inline constexpr float TURN_STEP = 0.65f;
inline constexpr float DRAG_TURN_PER_UNIT = 0.014f;

// The appearance is read again once strictly more than this has passed since the last read.
inline constexpr MonotonicClock::duration APPEARANCE_REREAD_AFTER = std::chrono::seconds(2);

// Longest time step fed to the figure's motion, so a stalled frame does not make it jump.
inline constexpr float MAX_PREVIEW_STEP = 0.05f;

// True when the appearance shown is due to be read again at `now`.
bool appearance_due(const PreviewState& preview, MonotonicClock::time_point now);

// Advances the figure's motion toward the facing angle by min(frame_time, 0.05) s.
void advance_preview_motion(PreviewState& preview, float frame_time);

// Step 3 of draw_launcher: renders the figure into the resources' preview target at the
// view's time, then draws the whole preview panel for the view's account.
void draw_preview_panel(const LauncherView& view, const PreviewState& preview, ScreenResources& resources);

// The figure's picture for this frame: rendered into the resources' preview target, or on a
// software renderer the kept target again while preview_render_due says it still shows the
// figure; null when no target could be created.
const shell::RenderTarget* preview_figure(const LauncherView& view, const PreviewState& preview,
                                          ScreenResources& resources);

// The panel around a rendered figure: shadow, the figure's picture (none: left out), name
// plate, turn buttons and hint, in the figure frame.
void draw_preview_around(const LauncherView& view, const shell::RenderTarget* target, const ScreenResources& resources);

// The turning rule: (x, y) is the pointer in figure-frame units, `clicked` the primary
// button went down this frame, `held` it is down now.
void handle_preview_drag(PreviewState& preview, float x, float y, bool clicked, bool held);

// True when the hint "Drag to rotate" shows for a pointer at p.
bool preview_hint_shown(DesignPoint p);

}  // namespace qlm::screen
