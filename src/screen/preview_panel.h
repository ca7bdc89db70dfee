// The character preview panel in the figure frame (design point (0, 0) is the figure's
// foot point): the figure on its stage shadow, the player's name, two turn buttons and
// the hint "Drag to rotate"; and the turning rule for clicks and drags.
#pragma once

#include "appearance/appearance.h"
#include "common/screen_layout.h"
#include "hub/hub.h"
#include "hub/preview_state.h"
#include "platform/clock.h"
#include "shell/draw.h"
#include "shell/types.h"

#include <functional>

namespace qlm::screen {

struct LauncherView;

// Fixed areas of the figure frame (x, y, width, height); edges count as inside.
inline constexpr shell::Rect PREVIEW_DRAG_AREA{-168, -357, 336, 380};
inline constexpr shell::Rect TURN_LEFT_BUTTON{-131, 29, 36, 36};
inline constexpr shell::Rect TURN_RIGHT_BUTTON{95, 29, 36, 36};

// Turn per click of a turn button, and per design unit dragged, in radians.
inline constexpr float TURN_STEP = 0.65f;
inline constexpr float DRAG_TURN_PER_UNIT = 0.014f;

// The appearance is read again once strictly more than this has passed since the last read.
inline constexpr MonotonicClock::duration APPEARANCE_REREAD_AFTER = std::chrono::seconds(2);

// Longest time step fed to the figure's motion, so a stalled frame does not make it jump.
inline constexpr float MAX_PREVIEW_STEP = 0.05f;

// Re-reads the appearance with `load` when more than 2 s have passed since the last read;
// true when it did.
bool refresh_preview_appearance(hub::PreviewState& preview, MonotonicClock::time_point now,
                                const std::function<appearance::Appearance()>& load);

// Advances the figure's motion toward the facing angle by min(frame_time, 0.05) s.
void advance_preview_motion(hub::PreviewState& preview, float frame_time);

// One frame of the preview at the frame's `seconds` since start and monotonic `now`:
// appearance re-read, motion, render. Returns the preview target's colour texture, or
// null when no target could be created.
const shell::Texture* update_preview(hub::HubState& hub, float seconds, MonotonicClock::time_point now);

// Step 3 of draw_launcher: the whole preview panel for the signed-in account `user`.
void draw_preview_panel(const LauncherView& view);

// The turning rule: p is the pointer in figure-frame units, `clicked` the primary button
// went down this frame, `held` it is down now.
void handle_preview_drag(hub::PreviewState& preview, float x, float y, bool clicked, bool held);

// True when the hint "Drag to rotate" shows for a pointer at p.
bool preview_hint_shown(DesignPoint p);

}  // namespace qlm::screen
